// The profile through the real sign-in, against the cloud stand-in and the stand-in browser: a
// name and picture chosen in the new account's "Make it yours" sheet reach a second device that
// signs in to the same account.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshDirs, startApp } from './harness.js';
import { press, type, until } from './input.js';
import { registerBrowser } from './sign-in/register.js';
import { startStandIn } from '../cloud-standin/server.js';

/** The profile button of the sidebar, the open sheet's title and the toasts. */
const profileShown = (app) =>
  app.evaluate(async () => ({
    name: document.querySelector('#me .me-name')?.textContent ?? '',
    art: document.querySelector('#me .disc img')?.getAttribute('src') ?? '',
    sheet: document.querySelector('dialog[open] h2')?.textContent ?? '',
    toasts: [...document.querySelectorAll('#toasts .toast')].map((n) => n.textContent.trim()),
  }));

test('a name and picture chosen after signing in reach the account’s second device', { timeout: 240000 }, async () => {
  const standIn = await startStandIn();
  const apps = [];
  /** A device signed in from the door by the stand-in browser, which hands back rt. */
  const signedIn = async (rt) => {
    const dirs = freshDirs();
    registerBrowser(dirs);
    const rtFile = join(dirs.base, 'rt');
    writeFileSync(rtFile, rt);
    const env = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent', ...standIn.env, QUORVANE_TEST_BROWSER_RT_FILE: rtFile };
    const app = await startApp({ dirs, env });
    apps.push({ app, dirs });
    await until(() => app.evaluate(async () => !!document.querySelector('#lock [data-provider="github"]')), Boolean, 'the door', 15000);
    await press(app, '#lock [data-provider="github"]');
    await until(() => app.evaluate(async () => !document.getElementById('app').hidden), Boolean, 'the vault', 30000);
    return app;
  };
  try {
    const user = standIn.mintUser({ email: 'zoe@example.com' });
    const one = await signedIn(user.refreshToken);
    // A new account's vault, made on this device: the sheet asks once.
    await until(() => profileShown(one), (s) => s.sheet === 'Make it yours', 'the picture and name sheet', 15000);
    await press(one, 'dialog.mine [aria-label="Avatar 6"]');
    await press(one, 'dialog.mine input');
    await type(one, 'zoe');
    await press(one, 'dialog.mine button[type="submit"]');
    const chosen = await until(() => profileShown(one), (s) => !s.sheet && s.name === 'zoe', 'the name saved', 20000);
    assert.ok(chosen.toasts.includes('Hi, zoe'), chosen.toasts.join('|'));
    assert.equal(standIn.document('usernames/zoe').fields.uid.stringValue, user.uid);
    await until(async () => standIn.document(`avatars/${user.uid}`)?.fields?.username?.stringValue, (n) => n === 'zoe', 'the picture with the name', 20000);

    const two = await signedIn(user.refreshToken);
    const seen = await until(() => profileShown(two), (s) => s.name === 'zoe' && s.art === chosen.art, 'the account’s name and picture', 30000);
    assert.equal(seen.art, chosen.art);
  } finally {
    for (const { app, dirs } of apps) {
      await app.close({ keepDirs: true });
      rmSync(dirs.base, { recursive: true, force: true, maxRetries: 5 });
    }
    await standIn.close();
  }
});
