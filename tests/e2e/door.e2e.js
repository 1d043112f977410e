// The page's start and the door in the real program: the sign-in door at first start, an
// empty vault without an account, the vault opening by itself at the next start, the PIN
// screen and its waits, a vault from another profile that survives until "delete" is typed,
// another window's change to the vault, the text size; and pictures of each door screen at
// full and minimum size, light and dark (in build/screens; the ones looked at and found right
// are kept in tests/e2e/reference).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp, freshDirs } from './harness.js';
import { managedWindowOf } from './desktop.js';
import { KEY, keys, type, press, until } from './input.js';
import { registerBrowser } from './sign-in/register.js';
import { pinDigest } from '../../windows/panel/core/pin.js';
import { toBase64 } from '../../shared/vault/src/base64.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
// No Secret Service: the vault key is kept under the device key, as on a desktop without a keyring.
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/** What the page shows: which screen, the door's form and lines, the dialogs. */
function shown(app) {
  return app.evaluate(async () => {
    const visible = (node) => !!node && node.getClientRects().length > 0;
    const texts = (css) => [...document.querySelectorAll(css)].filter(visible).map((n) => n.textContent.trim());
    return {
      app: visible(document.getElementById('app')),
      lock: visible(document.getElementById('lock')),
      headings: texts('#lock h1, #lock h2'),
      lines: texts('#lock .said'),
      buttons: [...document.querySelectorAll('#lock button')].filter(visible).map((n) => n.lastChild?.textContent.trim() ?? ''),
      dialogs: texts('dialog[open] h2'),
      toasts: texts('#toasts .toast'),
      stored: localStorage.getItem('quorvane.vault.v1'),
    };
  });
}

const onDoor = (heading) => (s) => s.lock && s.headings.includes(heading);
const inVault = (s) => s.app && !s.lock;

async function withApps(body) {
  const made = [];
  const dirsMade = [];
  const start = async (dirs, env = {}) => {
    const app = await startApp({ dirs, env: { ...NO_KEYRING, ...env } });
    made.push(app);
    return app;
  };
  const dirs = () => {
    const d = freshDirs();
    dirsMade.push(d);
    return d;
  };
  try {
    await body(start, dirs);
  } finally {
    for (const app of made) await app.close({ keepDirs: true });
    for (const d of dirsMade) rmSync(d.base, { recursive: true, force: true });
  }
}

async function resize(app, width, height) {
  const id = await managedWindowOf(app.pid());
  execFileSync('wmctrl', ['-i', '-r', id, '-e', `0,-1,-1,${width},${height}`]);
  await until(() => app.evaluate(async () => [innerWidth, innerHeight]), ([w, h]) => w === width && h === height, `a ${width}×${height} window`);
}

test('first start: the sign-in door, then an empty vault without an account, opened by itself at the next start', { timeout: 180000 }, () =>
  withApps(async (start, dirs) => {
    const profile = dirs();
    const app = await start(profile);
    const door = await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    assert.deepEqual(door.buttons.slice(0, 3), ['Continue with GitHub', 'Continue with Google', 'Use without an account']);
    assert.equal(door.app, false);

    await press(app, '#lock-local');
    const opened = await until(() => shown(app), inVault, 'the vault');
    assert.ok(opened.stored, 'the new vault is stored');
    await app.close({ keepDirs: true });

    const next = await start(profile);
    const again = await until(() => shown(next), inVault, 'the vault at the next start');
    assert.equal(again.stored, opened.stored);
  }));

test('a provider button without the cloud says so on the door; the passphrase door of a damaged vault keeps it until "delete"', { timeout: 180000 }, () =>
  withApps(async (start, dirs) => {
    // The browser hands a token back, but the cloud cannot be reached.
    const profile = dirs();
    registerBrowser(profile);
    writeFileSync(join(profile.base, 'rt'), 'a refresh token');
    const app = await start(profile, {
      QUORVANE_TEST_CLOUD_URL: 'http://127.0.0.1:9',
      QUORVANE_TEST_BROWSER_RT_FILE: join(profile.base, 'rt'),
      QUORVANE_TEST_BROWSER_LOG: join(profile.base, 'browser.log'),
      no_proxy: '127.0.0.1',
    });
    await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    await press(app, 'button[data-provider="github"]');
    const offline = await until(() => shown(app), (s) => s.lines.length > 0, 'the error line');
    assert.deepEqual(offline.lines, ['You’re offline. Sync will try again.']);

    await app.evaluate(async () => {
      localStorage.setItem('quorvane.vault.v1', '{"not a vault"');
      location.reload();
    });
    const damaged = await until(() => shown(app), onDoor('Passphrase'), 'the passphrase door');
    assert.deepEqual(damaged.lines, ['This PC’s stored vault is damaged, so no passphrase can open it.']);
    await press(app, '#lock button[type="submit"]');
    const empty = await until(() => shown(app), (s) => s.lines[0] === 'Enter your passphrase.', 'the missing passphrase');
    assert.equal(empty.stored, '{"not a vault"');

    await press(app, '#lock form button:not([type="submit"])');
    await until(() => shown(app), (s) => s.dialogs.includes('Start over?'), 'the question');
    await type(app, 'delet');
    const short = await app.evaluate(async () => document.querySelector('dialog[open] .btn.red').disabled);
    assert.equal(short, true, 'one letter short keeps the red button disabled');
    await keys(app, KEY.Escape);
    const kept = await until(() => shown(app), (s) => s.dialogs.length === 0, 'the question closed');
    assert.equal(kept.stored, '{"not a vault"');

    await press(app, '#lock form button:not([type="submit"])');
    await until(() => shown(app), (s) => s.dialogs.includes('Start over?'), 'the question');
    await type(app, ' DELETE ');
    await press(app, 'dialog[open] .btn.red');
    const erased = await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    assert.equal(erased.stored, null);
  }));

test('a vault from another profile shows its own door and survives every way in until "delete" is typed', { timeout: 180000 }, () =>
  withApps(async (start, dirs) => {
    const other = await start(dirs());
    await until(() => shown(other), onDoor('Sign in'), 'the sign-in door');
    await press(other, '#lock-local');
    const made = await until(() => shown(other), inVault, 'the other vault');

    const app = await start(dirs());
    await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    await app.evaluate(async (text) => {
      localStorage.setItem('quorvane.vault.v1', text);
      location.reload();
    }, made.stored);
    const door = await until(() => shown(app), (s) => s.lines.length > 0, 'the door of a vault that did not open');
    assert.deepEqual(door.lines, ['This PC’s vault couldn’t be opened.']);

    await press(app, '#lock-local');
    await until(() => shown(app), (s) => s.dialogs.includes('Start over?'), 'the question');
    await press(app, 'dialog[open] .dlg-acts .btn:not(.red)');
    const declined = await until(() => shown(app), (s) => s.dialogs.length === 0, 'the question closed');
    assert.equal(declined.stored, made.stored);
    assert.equal(declined.lock, true);

    await press(app, '#lock-local');
    await until(() => shown(app), (s) => s.dialogs.includes('Start over?'), 'the question');
    await type(app, 'delete');
    await press(app, 'dialog[open] .btn.red');
    const replaced = await until(() => shown(app), inVault, 'a new vault');
    assert.notEqual(replaced.stored, made.stored);
  }));

/** A PIN record for a PIN, as the PIN screen checks it. */
async function pinRecord(pin) {
  const salt = toBase64(new Uint8Array(16).fill(7));
  return JSON.stringify({ salt, hash: await pinDigest(pin, salt), fails: 0, until: 0 });
}

test('with a PIN a restart shows the PIN screen; wrong PINs are told and then wait', { timeout: 180000 }, () =>
  withApps(async (start, dirs) => {
    const profile = dirs();
    const app = await start(profile);
    await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    await press(app, '#lock-local');
    await until(() => shown(app), inVault, 'the vault');
    await app.evaluate(async (text) => localStorage.setItem('quorvane.pin.v1', text), await pinRecord('2468'));
    await app.close({ keepDirs: true });

    const next = await start(profile);
    await until(() => shown(next), onDoor('Enter PIN'), 'the PIN screen');
    const tries = [];
    for (let i = 0; i < 5; i++) {
      await type(next, '1111');
      const said = await until(
        () => next.evaluate(async () => document.querySelector('#lock .said')?.textContent ?? ''),
        (text) => text !== '',
        `the answer to try ${i + 1}`,
      );
      tries.push(said);
      await next.evaluate(async () => {
        document.querySelector('#lock .said').textContent = '';
      });
    }
    assert.deepEqual(tries.slice(0, 4), ['Wrong PIN', 'Wrong PIN', 'Wrong PIN', 'Wrong PIN']);
    assert.match(tries[4], /^Try again in \d+ s$/);
    await type(next, '2468');
    const still = await shown(next);
    assert.equal(still.lock, true, 'digits typed during the wait are not taken');
  }));

test('another window’s change to the vault closes this one and opens the stored vault again', { timeout: 180000 }, () =>
  withApps(async (start, dirs) => {
    const app = await start(dirs());
    await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    await press(app, '#lock-local');
    await until(() => shown(app), inVault, 'the vault');
    // A second document of the page's origin writes the vault key, as another window would.
    await app.evaluate(async () => {
      const frame = document.createElement('iframe');
      document.body.append(frame);
      const envelope = JSON.parse(localStorage.getItem('quorvane.vault.v1'));
      envelope.updatedAt = new Date(Date.now() + 1000).toISOString();
      frame.contentWindow.localStorage.setItem('quorvane.vault.v1', JSON.stringify(envelope));
      frame.remove();
    });
    const after = await until(() => shown(app), (s) => s.toasts.length > 0, 'the toast');
    assert.deepEqual(after.toasts, ['The vault changed in another window.']);
    await until(() => shown(app), inVault, 'the vault opened again');
  }));

test('Ctrl and the plus and minus keys zoom the whole view, and Ctrl 0 goes back', { timeout: 120000 }, () =>
  withApps(async (start, dirs) => {
    const app = await start(dirs());
    await until(() => shown(app), onDoor('Sign in'), 'the sign-in door');
    await press(app, '#lock-local');
    await until(() => shown(app), inVault, 'the vault');
    // Zooming the view makes its CSS pixels larger: the same window holds fewer of them.
    const ratio = async () => base / (await app.evaluate(async () => innerWidth));
    const base = await app.evaluate(async () => innerWidth);
    await keys(app, [KEY.Control, '=']);
    await until(ratio, (r) => Math.abs(r - 1.1) < 0.01, 'the view at 110%');
    await keys(app, [KEY.Control, '-'], [KEY.Control, '-']);
    await until(ratio, (r) => Math.abs(r - 0.9) < 0.01, 'the view at 90%');
    const toasts = await shown(app);
    assert.equal(toasts.toasts.at(-1), 'Size 90%');
    await keys(app, [KEY.Control, '0']);
    await until(ratio, (r) => Math.abs(r - 1) < 0.01, 'the view at 100%');
    const stored = await app.evaluate(async () => JSON.parse(localStorage.getItem('quorvane.ui.v1')).scale);
    assert.equal(stored, 100);
  }));

test('reference pictures of the door screens', { timeout: 300000 }, () =>
  withApps(async (start, dirs) => {
    mkdirSync(PICTURES, { recursive: true });
    const app = await start(dirs());
    const pin = await pinRecord('2468');
    const shoot = async (screen, heading) => {
      for (const [width, height, size] of [[1120, 700, 'full'], [620, 560, 'min']]) {
        await resize(app, width, height);
        await until(() => shown(app), onDoor(heading), `the ${screen} door`);
        await sleep(1500); // the scene's entrance and the sketch settle
        await app.screenshot(`${PICTURES}door-${screen}-${size}-${theme}.png`);
      }
    };
    let theme;
    for (theme of ['light', 'github']) {
      await app.evaluate(async (id) => {
        localStorage.clear();
        localStorage.setItem('quorvane.ui.v1', JSON.stringify({ theme: id }));
        location.reload();
      }, theme);
      await shoot('signin', 'Sign in');
      await press(app, '#lock-local');
      await until(() => shown(app), inVault, 'the vault');
      await app.evaluate(async (text) => {
        localStorage.setItem('quorvane.pin.v1', text);
        location.reload();
      }, pin);
      await shoot('pin', 'Enter PIN');
      await app.evaluate(async () => {
        localStorage.setItem('quorvane.vault.v1', '{}');
        localStorage.removeItem('quorvane.pin.v1');
        location.reload();
      });
      await shoot('passphrase', 'Passphrase');
    }
  }));
