// Installing and updating as a person meets it: releases made by scripts/make-release (test
// builds, signed with a throw-away key) are installed into a throw-away home, show in the menu,
// update through the real updater and a local feed, and come back as the new version with the
// vault still open; a replacement that fails leaves the old version running; --uninstall
// leaves the person's data alone.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawnSync } from 'node:child_process';
import {
  chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync,
} from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { attachApp, dirsEnv, freshDirs, startApp } from './harness.js';
import { eventually } from './desktop.js';
import { startSecretService } from './private-session.js';
import { startUpdateServer, updaterEnv } from './update-server/server.js';
import { makeKeyPair } from './update-server/minisign.js';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const ENTRY = 'tests/e2e/pages/core-entry.js';
const OLD = '2.4.0';
const NEW = '2.5.0';
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256];
const ENTRY_NAME = 'dev.quorvane.desktop.desktop';

let server;
let key;
let out;
const releases = {}; // version → { run, feed, path }

// One build folder, kept between runs: the second version recompiles only the configuration.
// The builds run at a lower priority than the tests that run beside them.
before(async () => {
  server = await startUpdateServer();
  key = makeKeyPair();
  out = join(tmpdir(), `quorvane-releases-${process.pid}`);
  for (const version of [OLD, NEW]) {
    const folder = join(out, version);
    await promisify(execFile)('nice', ['-n', '10', join(ROOT, 'scripts/make-release'),
      '--test', '--build-dir', join(ROOT, 'build-release-test'), '--jobs', String(Math.max(2, Math.floor(availableParallelism() / 2))),
      '--key', key.sec, '--pubkey', join(key.dir, 'key.pub'), '--out', folder,
      '--url', server.url(`/Quorvane/${version}/`), version,
    ], { maxBuffer: 64 * 1024 * 1024 });
    const name = `quorvane-${version}-linux-x86_64.run`;
    releases[version] = {
      run: join(folder, name),
      feed: JSON.parse(readFileSync(join(folder, 'latest.json'), 'utf8')),
      path: `/Quorvane/${version}/${name}`,
    };
  }
}, { timeout: 900000 });

after(async () => {
  await server?.close();
  if (key) rmSync(key.dir, { recursive: true, force: true });
  if (out) rmSync(out, { recursive: true, force: true });
});

/** Runs an installer as the person of `dirs` would: { status, stdout, stderr }. */
function runInstaller(run, args, dirs, env = {}) {
  const result = spawnSync(run, args, {
    env: { PATH: process.env.PATH, ...dirsEnv(dirs), TMPDIR: tmpdir(), ...env },
    encoding: 'utf8',
    timeout: 60000,
  });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

/** Where the installer puts things for the person of `dirs` (no prefix given). */
function layout(dirs) {
  const prefix = join(dirs.home, '.local');
  return {
    program: join(prefix, 'lib/quorvane/quorvane'),
    link: join(prefix, 'bin/quorvane'),
    entry: join(dirs.data, 'applications', ENTRY_NAME),
    icons: ICON_SIZES.map((size) => join(dirs.data, `icons/hicolor/${size}x${size}/apps/dev.quorvane.desktop.png`)),
  };
}

function installed(run, dirs) {
  const result = runInstaller(run, [], dirs);
  assert.equal(result.status, 0, result.stderr);
  return layout(dirs);
}

function validate(entry) {
  const result = spawnSync('desktop-file-validate', [entry], { encoding: 'utf8' });
  assert.deepEqual([result.status, result.stdout + result.stderr], [0, ''], entry);
}

function entryValue(entry, key) {
  return readFileSync(entry, 'utf8').split('\n').find((line) => line.startsWith(`${key}=`))?.slice(key.length + 1);
}

/** Each call's answer in the page as { ok } or { err }. */
function call(app, name, args = {}) {
  return app.evaluate(
    async (command, values) => window.__QUORVANE__.invoke(command, values).then((ok) => ({ ok }), (err) => ({ err: String(err) })),
    name, args,
  );
}

/** The pid of a running process, other than `not`, whose program file is `program`. */
function runningProgram(program, not) {
  for (const entry of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry) || Number(entry) === not) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === program) return Number(entry);
    } catch {
      /* not ours to read, or gone */
    }
  }
  return undefined;
}

/** The update folders left under `tmp`. */
const updateFolders = (tmp) => readdirSync(tmp).filter((name) => name.startsWith('quorvane-update-'));

/**
 * Starts `program` on `dirs` pointed at the local feed; stages version NEW; installs it and
 * returns the program the installer started again, taken over by a new driver.
 */
async function updateAndReattach(app, { program, dirs, tmp }) {
  const release = releases[NEW];
  server.serve(release.path, readFileSync(release.run));
  server.setFeed(release.feed);
  assert.deepEqual(await call(app, 'update_check'), { ok: NEW });

  const pid = app.pid();
  const address = app.inspectorAddress();
  assert.equal(await app.invokeToEnd('update_install'), 0);
  await app.close({ keepDirs: true });

  const next = await eventually(async () => runningProgram(program, pid), Boolean, 30000);
  assert.ok(next, 'the installer started the program again');
  let back;
  try {
    back = await attachApp({ address, pid: next, dirs });
    // The installer's private folder goes once it has started the program.
    assert.deepEqual(await eventually(async () => updateFolders(tmp), (left) => left.length === 0, 10000), []);
    return back;
  } catch (error) {
    // No program outlives its test.
    if (back) await back.close({ keepDirs: true });
    else process.kill(next, 'SIGKILL');
    throw error;
  }
}

/** Starts the installed `program` as the updater's end-to-end setting wants it. */
function startInstalled({ program, dirs, tmp, env = {}, launcher = program }) {
  return startApp({
    dirs,
    program: launcher,
    env: { ...updaterEnv(server, key.publicKey, tmp), ...env },
  }).then((app) => {
    assert.equal(readlinkSync(`/proc/${app.pid()}/exe`), program);
    return app;
  });
}

function profile() {
  const dirs = freshDirs();
  const tmp = join(dirs.base, 'tmp');
  mkdirSync(tmp, { mode: 0o700 });
  return { dirs, tmp };
}

test('the installer puts Quorvane in the menu for one person and upgrades it in place', { timeout: 120000 }, () => {
  const dirs = freshDirs();
  try {
    const paths = installed(releases[OLD].run, dirs);
    for (const file of [paths.program, paths.entry, ...paths.icons]) assert.ok(existsSync(file), file);
    assert.equal(readlinkSync(paths.link), '../lib/quorvane/quorvane');
    validate(paths.entry);
    assert.equal(entryValue(paths.entry, 'Exec'), paths.program);
    assert.equal(entryValue(paths.entry, 'Icon'), 'dev.quorvane.desktop');
    assert.deepEqual(readFileSync(paths.icons[6]), readFileSync(join(ROOT, 'icons/256x256.png')));
    const first = readFileSync(paths.program);

    // Run again, a newer one: the same places, the new program, nothing left over.
    assert.deepEqual(installed(releases[NEW].run, dirs), paths);
    assert.notDeepEqual(readFileSync(paths.program), first);
    assert.deepEqual(readdirSync(join(dirs.home, '.local/lib/quorvane')).sort(), ['data-folder', 'quorvane']);
    validate(paths.entry);

    // A prefix with a space: the entry's Exec is quoted as desktop entries want it.
    const prefix = join(dirs.base, 'my apps');
    const result = runInstaller(releases[OLD].run, ['--prefix', prefix], dirs);
    assert.equal(result.status, 0, result.stderr);
    const entry = join(prefix, 'share/applications', ENTRY_NAME);
    validate(entry);
    assert.equal(entryValue(entry, 'Exec'), `"${prefix}/lib/quorvane/quorvane"`);
    assert.ok(existsSync(join(prefix, 'share/icons/hicolor/48x48/apps/dev.quorvane.desktop.png')));
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('the installer refuses a system without the libraries Quorvane needs, and a damaged installer', { timeout: 60000 }, () => {
  const dirs = freshDirs();
  try {
    // This system has every library, so the loader's report is the one part stood in for: an
    // ldd that finds no WebKitGTK.
    const bin = join(dirs.base, 'bin');
    mkdirSync(bin);
    writeFileSync(join(bin, 'ldd'), '#!/bin/sh\necho "\tlibwebkit2gtk-4.1.so.0 => not found"\necho "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x1)"\n', { mode: 0o755 });
    const refused = runInstaller(releases[OLD].run, [], dirs, { PATH: `${bin}:${process.env.PATH}` });
    assert.equal(refused.status, 1);
    assert.match(refused.stderr, /this system lacks libraries Quorvane needs: libwebkit2gtk-4\.1\.so\.0\./);
    assert.match(refused.stderr, /^ {2}sudo apt-get install libwebkit2gtk-4\.1-0$/m);

    const damaged = readFileSync(releases[OLD].run);
    damaged[damaged.length - 100] ^= 0x01;
    const run = join(dirs.base, 'damaged.run');
    writeFileSync(run, damaged, { mode: 0o755 });
    const result = runInstaller(run, [], dirs);
    assert.equal(result.status, 1);
    assert.match(result.stderr, /this installer is damaged/);

    assert.equal(existsSync(join(dirs.home, '.local')), false);
    assert.equal(existsSync(join(dirs.data, 'applications')), false);
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('an update comes back as the new version with the vault open; --uninstall leaves the profile', { timeout: 300000 }, async () => {
  const ring = await startSecretService();
  const { dirs, tmp } = profile();
  const { program, ...paths } = installed(releases[OLD].run, dirs);
  const autostart = join(dirs.config, 'autostart', ENTRY_NAME);
  let app;
  try {
    app = await startInstalled({ program, dirs, tmp, env: ring.env });
    assert.deepEqual(await call(app, 'app|version'), { ok: OLD });
    await app.loadModule(ENTRY);
    assert.equal((await app.evaluate(async () => __test__.boot())).screen, 'lock');
    assert.equal((await app.evaluate(async () => __test__.useOffline())).screen, 'main');
    assert.deepEqual((await app.evaluate(async () => __test__.add('Example'))).accounts, ['Example']);
    assert.deepEqual(await call(app, 'autostart|enable'), { ok: null });

    app = await updateAndReattach(app, { program, dirs, tmp });
    assert.deepEqual(await call(app, 'app|version'), { ok: NEW });
    await app.loadModule(ENTRY);
    const booted = await app.evaluate(async () => __test__.boot());
    assert.equal(booted.screen, 'main', JSON.stringify(booted));
    assert.deepEqual(booted.accounts, ['Example']);
    // Start at login still names the program, now the new version.
    assert.deepEqual(await call(app, 'autostart|is_enabled'), { ok: true });
    assert.equal(entryValue(autostart, 'Exec'), program);
    validate(paths.entry);
    await app.close({ keepDirs: true });
    app = undefined;

    const result = runInstaller(releases[NEW].run, ['--uninstall'], dirs);
    assert.equal(result.status, 0, result.stderr);
    for (const file of [program, paths.link, paths.entry, ...paths.icons]) assert.equal(existsSync(file), false, file);
    assert.equal(existsSync(join(dirs.home, '.local/lib/quorvane')), false);
    // The vault, the keyring item and the start-at-login entry are the person's.
    assert.ok(readdirSync(join(dirs.data, 'dev.quorvane.desktop')).length > 0);
    assert.equal(entryValue(autostart, 'Exec'), program);
    assert.equal(ring.masterKeys().length, 1);
  } finally {
    await app?.close();
    ring.stop();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('a replacement that fails leaves the old version in place and starts it again', { timeout: 300000 }, async () => {
  const { dirs, tmp } = profile();
  const { program } = installed(releases[OLD].run, dirs);
  const folder = join(dirs.home, '.local/lib/quorvane');
  const before = readFileSync(program);
  // The program's folder made read-only. Root writes anywhere, so as root the program (and the
  // installer it starts) runs without the capabilities that override file permissions.
  let launcher = program;
  if (process.getuid() === 0) {
    launcher = join(dirs.base, 'without-override');
    writeFileSync(launcher, `#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search,-fowner '${program}' "$@"\n`, { mode: 0o755 });
  }
  chmodSync(folder, 0o555);
  let app;
  try {
    app = await startInstalled({ program, dirs, tmp, launcher });
    app = await updateAndReattach(app, { program, dirs, tmp });
    assert.deepEqual(await call(app, 'app|version'), { ok: OLD });
    assert.deepEqual(readFileSync(program), before);
    assert.deepEqual(readdirSync(folder).sort(), ['data-folder', 'quorvane']);
  } finally {
    await app?.close();
    chmodSync(folder, 0o755);
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
