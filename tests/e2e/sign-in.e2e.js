// Browser sign-in in the real program: sign_in_web hands the desktop's default browser (here a
// stand-in registered in the test's own XDG folders) a private redirect file, never the
// hosted page's address itself; the stand-in follows it and posts the hand-back, which is the
// command's answer. Afterwards the file is gone and the port is closed, though the "browser"
// still runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { freshDirs, startApp } from './harness.js';
import { eventually } from './desktop.js';
import { registerBrowser } from './sign-in/register.js';

function refuses(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.on('connect', () => { socket.destroy(); resolve(false); });
    socket.on('error', (error) => resolve(error.code === 'ECONNREFUSED'));
  });
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test('sign_in_web opens a private redirect in the default browser and answers the hand-back', { timeout: 180000 }, async () => {
  const dirs = freshDirs();
  registerBrowser(dirs);
  const log = join(dirs.base, 'browser.log');
  const app = await startApp({
    dirs,
    env: {
      QUORVANE_TEST_BROWSER_LOG: log,
      QUORVANE_TEST_BROWSER_RT: 'e2e refresh/token',
      QUORVANE_TEST_BROWSER_STAY_MS: '20000',
      QUORVANE_TEST_BROWSER_SILENT_PROVIDER: 'google',
      QUORVANE_TEST_SIGN_IN_WAIT_MS: '8000',
    },
  });
  const browsers = [];
  const signIn = (provider) => app.evaluate((provider) => window.__QUORVANE__.invoke('sign_in_web', { provider })
    .then((ok) => ({ ok }), (err) => ({ err })), provider);
  // What the stand-in saw on its `count`th start.
  const seenBy = async (count) => {
    const lines = await eventually(() => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []), (all) => all.length >= count);
    const seen = JSON.parse(lines[count - 1]);
    browsers.push(seen.pid);
    return seen;
  };
  try {
    assert.deepEqual(await signIn('GitHub'), { err: 'bad provider' });
    assert.deepEqual(await signIn('github'), { ok: 'e2e refresh/token' });

    const seen = await seenBy(1);
    assert.equal(seen.error, undefined);
    // The browser's command line names a file in the user's runtime folder, nothing else.
    assert.ok(seen.path.startsWith(`${dirs.runtime}/`), seen.path);
    assert.deepEqual(seen.args, [seen.path]);
    const state = new URL(seen.target).searchParams.get('state');
    assert.match(state, /^[A-Za-z0-9_-]{22}$/);
    assert.ok(!seen.args[0].includes(state));
    // Readable by its owner alone.
    assert.equal(seen.regular, true);
    assert.equal(seen.mode, 0o600);
    assert.equal(seen.uid, process.getuid());
    // The hosted page's address, its four fields in order.
    assert.match(seen.target, /^https:\/\/[^/]+\/auth\.html\?port=[1-9][0-9]*&state=[A-Za-z0-9_-]{22}&provider=github&post=1$/);
    assert.deepEqual(seen.keys, ['port', 'state', 'provider', 'post']);
    assert.equal(seen.reply.status, 200);
    assert.match(seen.reply.body, /<p>You're signed in\. Go back to Quorvane\.<\/p>$/);
    // Nothing is left behind, though the browser still runs.
    assert.equal(existsSync(seen.path), false);
    assert.ok(isRunning(seen.pid));
    assert.equal(await refuses(Number(new URL(seen.target).searchParams.get('port'))), true);

    // A page that never hands back: "cancelled" once the wait is over, and nothing left.
    assert.deepEqual(await signIn('google'), { err: 'cancelled' });
    const silent = await seenBy(2);
    assert.equal(silent.reply, undefined);
    assert.match(silent.target, /&provider=google&post=1$/);
    assert.equal(existsSync(silent.path), false);
    assert.equal(await refuses(Number(new URL(silent.target).searchParams.get('port'))), true);
    assert.ok(readFileSync(log, 'utf8').split('\n').filter(Boolean).length === 2, 'the bad provider opened no browser');
  } finally {
    for (const pid of browsers) if (isRunning(pid)) process.kill(pid, 'SIGKILL');
    await app.close();
    rmSync(dirs.base, { recursive: true, force: true, maxRetries: 5 });
  }
});
