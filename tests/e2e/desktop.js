// What the window manager sees, through wmctrl (Debian's wmctrl package): the mapped windows
// of a process, and a close request the way a title bar's close button or Alt+F4 makes one.
import { execFileSync, spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { PROGRAM, dirsEnv } from './harness.js';

/**
 * wmctrl's listing of the managed windows. A window that goes between wmctrl's list and its
 * queries about that window fails the run with BadWindow or BadDrawable (other tests' windows
 * come and go), so that failure is tried again.
 */
function listWindows() {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('wmctrl', ['-l', '-p'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      if (attempt === 5 || !/\bBad(Window|Drawable)\b/.test(String(error.stderr))) throw error;
    }
  }
}

/** Ids of the windows the window manager manages for process `pid`. */
export function windowsOf(pid) {
  return listWindows()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length >= 3 && Number(fields[2]) === pid)
    .map((fields) => fields[0]);
}

/** The window of process `pid` once the window manager manages it; it may map it late under load. */
export async function managedWindowOf(pid) {
  const [id] = await eventually(async () => windowsOf(pid), (ids) => ids.length > 0);
  if (!id) throw new Error(`the window manager shows no window of process ${pid}`);
  return id;
}

/** Asks the window manager to close the window (_NET_CLOSE_WINDOW). */
export function closeThroughWindowManager(id) {
  execFileSync('wmctrl', ['-i', '-c', id]);
}

/**
 * Starts the program directly (no driver) on `dirs` with `args` in `cwd` (and `env` over the
 * folders' variables; an undefined value unsets one), and follows it until
 * it ends, or `limitMs` passes, or (with `stopOnWindow`) it shows a window; then it is killed.
 * Resolves to its exit code (null when killed), the windows it showed, and its standard error.
 */
export async function launch(dirs, args = [], { cwd, env = {}, limitMs = 15000, stopOnWindow = false } = {}) {
  const child = spawn(PROGRAM, args, {
    cwd,
    env: { ...process.env, ...dirsEnv(dirs), ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const shown = new Set();
  const end = Date.now() + limitMs;
  try {
    for (;;) {
      const result = await Promise.race([ended, sleep(50).then(() => undefined)]);
      if (result !== undefined) return { code: result, windows: [...shown], stderr };
      for (const id of windowsOf(child.pid)) shown.add(id);
      if (Date.now() > end || (stopOnWindow && shown.size > 0)) break;
    }
  } finally {
    // Never left running, also when following it failed.
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
  return { code: await ended, windows: [...shown], stderr };
}

/** Reads until `done(value)` holds or `timeoutMs` passes; returns the last value read. */
export async function eventually(read, done, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (done(value) || Date.now() > end) return value;
    await sleep(100);
  }
}
