// The program with an empty vault open, under a window manager (openbox) on a private X display
// of the test's own, so that real pointer input from xdotool reaches only this window.
import { execFileSync, spawn } from 'node:child_process';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { press, until } from './input.js';

// No Secret Service: the vault key is kept under the device key.
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/**
 * A vault just made here asks for a picture and a name once, 900 ms after it shows: waits for
 * that sheet and answers "Not now", as a person would.
 */
export async function notNow(app) {
  await until(() => app.evaluate(async () => !!document.querySelector('dialog.mine[open]')), Boolean, 'the picture and name sheet', 15000);
  await press(app, 'dialog.mine .quiet');
  await until(() => app.evaluate(async () => !document.querySelector('dialog')), Boolean, 'the sheet closed');
}

/**
 * The program with an empty vault open under openbox on a display of its own; keepSheet leaves
 * the "Make it yours" sheet of the new vault open.
 */
export async function withWindow(run, { env = {}, dirs, keepSheet = false } = {}) {
  const display = await startDisplay();
  const xenv = { ...process.env, ...display.env };
  const openbox = () => spawn('openbox', [], { env: xenv, stdio: 'ignore' });
  let wm = openbox();
  const x = (tool, ...args) => execFileSync(tool, args.map(String), { env: xenv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
  const managed = () => {
    if (wm.exitCode !== null || wm.signalCode !== null) wm = openbox(); // one that gave up on start-up is started again
    try {
      return !!x('wmctrl', '-m');
    } catch {
      return false;
    }
  };
  let app;
  try {
    await until(async () => managed(), Boolean, 'the window manager', 30000);
    app = await startApp({ dirs, env: { ...display.env, ...NO_KEYRING, ...env } });
    await until(() => app.evaluate(async () => !!document.getElementById('lock-local')), Boolean, 'the door', 15000);
    await press(app, '#lock-local');
    await until(() => app.evaluate(async () => !document.getElementById('app').hidden), Boolean, 'the vault');
    if (keepSheet) await until(() => app.evaluate(async () => !!document.querySelector('dialog.mine[open]')), Boolean, 'the picture and name sheet');
    else await notNow(app);
    const id = await until(async () => x('wmctrl', '-l', '-p').split('\n').map((l) => l.trim().split(/\s+/)).find((f) => Number(f[2]) === app.pid())?.[0], Boolean, 'the managed window');
    const state = () => x('xprop', '-id', id, '_NET_WM_STATE');
    const geometry = () => Object.fromEntries(x('xdotool', 'getwindowgeometry', '--shell', Number(id)).split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    await run({ app, id, x, state, geometry });
  } finally {
    await app?.close();
    wm.kill('SIGTERM');
    display.stop();
  }
}

