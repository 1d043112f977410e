// Desktop services of a test's own, so that what a test does to them (locking the keyring,
// taking the clipboard) never reaches tests running beside it: a private session bus with a
// gnome-keyring whose login collection is the default one, and a private X display.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const SERVICE = ['--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets'];
export const MASTER_KEY_SCHEMA = 'dev.quorvane.desktop.MasterKey';

/** Resolves to the first line the child writes to `stream`. */
function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on('end', () => reject(new Error(`${what} ended without saying where it is`)));
  });
}

function stop(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
}

/**
 * A session bus with an unlocked login keyring (empty password) as the default collection.
 * `env` points a program at it; `secretService(...)` calls the service's methods; `lock()`
 * locks the default collection as a screen lock would; `masterKeys()` lists the program's
 * master-key items; `stop()` ends both daemons.
 */
export async function startSecretService() {
  const base = mkdtempSync(join(tmpdir(), 'quorvane-keyring-'));
  const runtime = join(base, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await firstLine(bus.stdout, 'dbus-daemon');
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: { ...process.env, ...env, HOME: base, XDG_DATA_HOME: join(base, 'data'), XDG_RUNTIME_DIR: runtime },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  keyring.stdin.end('\n'); // the empty password: creates and unlocks the login keyring

  const call = (method, ...args) => {
    const result = spawnSync('gdbus', ['call', '--session', ...SERVICE, '--method', `org.freedesktop.Secret.Service.${method}`, ...args], {
      env: { ...process.env, ...env },
      encoding: 'utf8',
      timeout: 5000,
    });
    if (result.status !== 0) throw new Error(`${method}: ${result.stderr}`);
    return result.stdout.trim();
  };
  const defaultCollection = () => /'([^']+)'/.exec(call('ReadAlias', 'default'))[1];
  const end = Date.now() + 10000;
  while (!(await Promise.resolve().then(defaultCollection).catch(() => '/')).includes('/collection/')) {
    if (Date.now() > end) throw new Error('the keyring did not start');
    await sleep(50);
  }
  return {
    env,
    lock: () => call('Lock', `['${defaultCollection()}']`),
    // SearchItems answers (unlocked, locked) object paths.
    masterKeys: () => (call('SearchItems', `{'xdg:schema': '${MASTER_KEY_SCHEMA}'}`).match(/\/org\/freedesktop\/secrets\/collection\/[^',\]]+/g) || []),
    stop() {
      stop(keyring);
      stop(bus);
      rmSync(base, { recursive: true, force: true });
    },
  };
}

/** A private X display (no window manager). `env` points a program at it. */
export async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await firstLine(server.stdio[3], 'Xvfb');
  return { env: { DISPLAY: `:${number}` }, stop: () => stop(server) };
}
