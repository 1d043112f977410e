// Updates end to end: the real program checks a local feed, downloads and verifies installers
// signed by minisign with a throw-away key, and hands over to a test installer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { spawn } from 'node:child_process';
import { PROGRAM, dirsEnv, freshDirs, startApp } from './harness.js';
import { startUpdateServer, updaterEnv } from './update-server/server.js';
import { makeKeyPair, sign, versionComment } from './update-server/minisign.js';

const NO_VERSION =
  'The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. ' +
  'Re-sign and re-publish this release, or disable `requireSignedVersion`.';

// Calls one of the program's commands from the page: { value } or { error } (the host's text).
function call(app, name) {
  return app.evaluate(
    async (command) =>
      window.__QUORVANE__.invoke(command, {}).then(
        (value) => ({ value }),
        (error) => ({ error: String(error) }),
      ),
    name,
  );
}

// A test installer: a script that records its arguments, its path and its folder's mode.
function recordingInstaller(record) {
  return Buffer.from(`#!/bin/sh
dir=$(dirname "$0")
{ printf '%s\\n' "$@"; echo "self=$0"; echo "folder-mode=$(stat -c %a "$dir")"; } > '${record}.tmp'
mv '${record}.tmp' '${record}'
`);
}

async function startWith(server, key) {
  const dirs = freshDirs();
  const tmp = join(dirs.base, 'tmp');
  mkdirSync(tmp, { mode: 0o700 });
  const app = await startApp({ dirs, env: updaterEnv(server, key.publicKey, tmp) });
  return { app, dirs, tmp };
}

// Puts a release in place: the installer at its own path and a feed announcing it.
function publish(server, { version, bytes, signature, path = `/files/${version}`, status = 200 }) {
  server.serve(path, bytes, status);
  server.setFeed({
    version,
    notes: 'Test release',
    pub_date: '2025-01-01T00:00:00Z',
    platforms: { 'linux-x86_64-run': { url: server.url(path), signature } },
  });
  return path;
}

test('a newer version is downloaded once, kept through failures, and installed with exit code 0', async () => {
  const server = await startUpdateServer();
  const key = makeKeyPair();
  const { app, dirs, tmp } = await startWith(server, key);
  try {
    // Nothing newer: the running version, an older one, or 204 from the host.
    for (const version of ['2.3.0', '2.2.9', 'v2.3.0']) {
      server.setFeed({ version, url: server.url('/never'), signature: 'unused' });
      assert.deepEqual(await call(app, 'update_check'), { value: null }, version);
    }
    server.setFeed('', 204);
    assert.deepEqual(await call(app, 'update_check'), { value: null });
    assert.equal(server.accept('/Quorvane/latest.json'), 'application/json');
    assert.equal(server.count('/never'), 0);

    const record = join(dirs.base, 'installer-record');
    const installer = recordingInstaller(record);
    const path = publish(server, { version: '2.4.0', bytes: installer, signature: sign(key, installer, versionComment('2.4.0')) });
    assert.deepEqual(await call(app, 'update_check'), { value: '2.4.0' });
    assert.equal(server.count(path), 1);
    assert.equal(server.accept(path), 'application/octet-stream');

    // The same version again: the feed is read, the installer is not downloaded again.
    const feedReads = server.count('/Quorvane/latest.json');
    const downloads = server.count(path);
    assert.deepEqual(await call(app, 'update_check'), { value: '2.4.0' });
    assert.ok(server.count('/Quorvane/latest.json') > feedReads);
    assert.equal(server.count(path), downloads);

    // A newer version whose download fails: the check fails, 2.4.0 stays staged.
    publish(server, { version: '2.5.0', bytes: 'gone', signature: 'unused', status: 404 });
    assert.deepEqual(await call(app, 'update_check'), { error: 'Download request failed with status: 404 Not Found' });
    server.setFeed({ version: '2.3.0', url: server.url('/never'), signature: 'unused' });
    assert.deepEqual(await call(app, 'update_check'), { value: '2.4.0' });

    // Install: the installer starts in quiet mode from a private folder, and the program ends.
    const pid = app.pid();
    assert.equal(await app.invokeToEnd('update_install'), 0);
    for (let i = 0; i < 200 && !existsSync(record); i++) await sleep(25);
    const lines = readFileSync(record, 'utf8').trim().split('\n');
    assert.deepEqual(lines.slice(0, 5), ['--quiet', '--wait-pid', String(pid), '--relaunch', realpathSync(PROGRAM)]);
    const self = lines.find((line) => line.startsWith('self=')).slice('self='.length);
    assert.match(self, new RegExp(`^${tmp}/quorvane-update-[^/]+/quorvane-installer\\.sh$`));
    assert.ok(lines.includes('folder-mode=700'), lines.join('\n'));
  } finally {
    await app.close();
    await server.close();
    rmSync(key.dir, { recursive: true, force: true });
  }
});

test('bad signatures, bad feeds and refused installers leave the slot as it was', async () => {
  const server = await startUpdateServer();
  const key = makeKeyPair();
  const otherKey = makeKeyPair();
  const { app } = await startWith(server, key);
  try {
    assert.deepEqual(await call(app, 'update_install'), { error: 'no update is waiting' });

    const installer = Buffer.from('#!/bin/sh\nexit 0\n');
    const tampered = Buffer.from(installer);
    tampered[12] ^= 0x01;
    const refusals = [
      { what: 'no version in the trusted comment', bytes: installer,
        signature: sign(key, installer, 'timestamp:1\tfile:quorvane-installer'), error: NO_VERSION },
      { what: 'signed for another version', bytes: installer, signature: sign(key, installer, versionComment('2.5.0')),
        error: 'The update was signed for version 2.5.0 but the update endpoint announced version 2.4.0. ' +
          'The endpoint response may have been tampered with to force installing a different release.' },
      { what: 'another key', bytes: installer, signature: sign(otherKey, installer, versionComment('2.4.0')),
        error: 'The signature was created with a different key than the one provided' },
      { what: 'a tampered byte', bytes: tampered, signature: sign(key, installer, versionComment('2.4.0')),
        error: 'The signature verification failed' },
      { what: 'a tampered byte, legacy signature', bytes: tampered,
        signature: sign(key, installer, versionComment('2.4.0'), { legacy: true }), error: 'The signature verification failed' },
      { what: 'a signature that is not base64', bytes: installer, signature: 'not base64!',
        error: 'The update signature is not valid base64' },
    ];
    for (const { what, bytes, signature, error } of refusals) {
      publish(server, { version: '2.4.0', bytes, signature });
      assert.deepEqual(await call(app, 'update_check'), { error }, what);
    }

    const feeds = [
      { feed: '<html>oops</html>', error: 'Could not read the update feed: it is not JSON' },
      { feed: '{"version":"2.4.0","url":', error: 'Could not read the update feed: it is not JSON' },
      { feed: { version: '2.4.0', platforms: { 'windows-x86_64': { url: 'https://x', signature: 's' } } },
        error: 'None of the fallback platforms `["linux-x86_64-run", "linux-x86_64"]` were found in the response `platforms` object' },
      { feed: { version: '2.4.0', url: 'https://updates.example/x' }, error: 'Could not read the update feed: the feed has no text `signature`' },
      { feed: 'x'.repeat(2 * 1024 * 1024), error: 'The update feed is larger than 1 MiB' },
    ];
    for (const { feed, error } of feeds) {
      server.setFeed(feed);
      assert.deepEqual(await call(app, 'update_check'), { error });
    }
    server.setFeed('', 404);
    assert.deepEqual(await call(app, 'update_check'), {
      error: 'Could not fetch a valid release JSON from the remote (status: 404 Not Found)',
    });
    // Nothing was staged by any of these.
    server.setFeed({ version: '2.3.0', url: server.url('/never'), signature: 'unused' });
    assert.deepEqual(await call(app, 'update_check'), { value: null });

    // A verified file that is no installer is staged, but refused at install; the program runs on.
    const text = Buffer.from('release notes, not a program\n');
    publish(server, { version: '2.6.0', bytes: text, signature: sign(key, text, versionComment('2.6.0')) });
    assert.deepEqual(await call(app, 'update_check'), { value: '2.6.0' });
    assert.deepEqual(await call(app, 'update_install'), { error: 'invalid updater binary format' });

    // An installer the system cannot start: its error text, and the slot keeps it.
    const broken = Buffer.from('#!/nonexistent/interpreter\n');
    publish(server, { version: '2.7.0', bytes: broken, signature: sign(key, broken, versionComment('2.7.0')) });
    assert.deepEqual(await call(app, 'update_check'), { value: '2.7.0' });
    assert.deepEqual(await call(app, 'update_install'), { error: 'No such file or directory' });
    assert.deepEqual(await call(app, 'update_install'), { error: 'No such file or directory' });
    assert.equal(app.hasEnded(), false);
  } finally {
    await app.close();
    await server.close();
    rmSync(key.dir, { recursive: true, force: true });
    rmSync(otherKey.dir, { recursive: true, force: true });
  }
});

test('unusable updater settings end the start before any window', async () => {
  const dirs = freshDirs();
  try {
    const child = spawn(PROGRAM, [], {
      env: { ...process.env, ...dirsEnv(dirs), QUORVANE_TEST_UPDATE_PUBKEY: 'not a key!' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    const [code, signal] = await new Promise((resolve) => child.on('exit', (...end) => resolve(end)));
    clearTimeout(timer);
    assert.match(stderr, /^failed to start Quorvane: invalid test update key: The updater public key is not valid base64$/m);
    assert.notEqual(signal, 'SIGKILL');
    assert.ok(code !== 0, `ended with ${code ?? signal}`);
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
