// The test command's desktop session is its own: its keyring lives in a scratch folder that
// goes with the run, never in the invoking user's home, where it would create (or unlock) the
// user's login keyring and leave a master key item in it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));

/** Every path below `dir`, relative to it. */
function tree(dir) {
  return readdirSync(dir, { recursive: true }).map(String).sort();
}

test("the test command run with a fresh HOME leaves that home without a keyring and keeps no scratch folder", { timeout: 240000 }, async () => {
  const base = mkdtempSync(join(tmpdir(), 'quorvane-caller-'));
  const home = join(base, 'home');
  const temp = join(base, 'tmp');
  try {
    for (const dir of [home, temp]) mkdirSync(dir, { mode: 0o700 });
    // A caller outside any test run and session, with a HOME and TMPDIR of its own.
    const env = { ...process.env, HOME: home, TMPDIR: temp };
    for (const name of ['NODE_TEST_CONTEXT', 'XDG_DATA_HOME', 'XDG_RUNTIME_DIR', 'DBUS_SESSION_BUS_ADDRESS', 'GNOME_KEYRING_CONTROL', 'DISPLAY']) delete env[name];
    const run = spawn(join(ROOT, 'scripts/run-e2e-tests'), ['tests/e2e/session-seal.js'], { cwd: ROOT, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    run.stdout.on('data', (chunk) => (output += chunk));
    run.stderr.on('data', (chunk) => (output += chunk));
    const code = await new Promise((resolve) => run.on('exit', (exitCode) => resolve(exitCode)));
    assert.equal(code, 0, output);
    assert.match(output, /# pass 1/);
    // No keyring, nor anything else of the run, in the caller's home.
    assert.deepEqual(tree(home), []);
    assert.deepEqual(tree(temp), [], 'the run left its scratch folders');
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
});
