// The import dialog in the real program: several links pasted on the main
// screen open it holding them, its button counts what it holds as the
// person types, Import adds them and sums it up, and an import that adds
// nothing stays open with its reason. Pictures in both looks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { mkdirSync } from 'node:fs';
import { withOpenVault, toasts } from './main-screen.js';
import { offer } from './outside.js';
import { KEY, keys, press, type, until } from './input.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const link = (issuer) => `otpauth://totp/${issuer}:ann?secret=JBSWY3DPEHPK3PXP&issuer=${issuer}`;

const sheet = (app) =>
  app.evaluate(async () => {
    const dialog = document.querySelector('dialog.import[open]');
    if (!dialog) return null;
    const go = [...dialog.querySelectorAll('button.btn.green')][0];
    return {
      text: dialog.querySelector('textarea').value,
      focused: document.activeElement === dialog.querySelector('textarea'),
      button: go.textContent,
      on: !go.disabled,
      said: dialog.querySelector('.err').textContent,
    };
  });

const setTheme = (app, [theme, variant]) =>
  app.evaluate(async (t, v) => {
    document.documentElement.setAttribute('data-theme', t);
    document.documentElement.setAttribute('data-variant', v);
  }, theme, variant);

test('several pasted links open the import dialog, which imports them and says how it went', { timeout: 180000 }, () =>
  withOpenVault(async ({ app, display, xdotool }) => {
    const pasted = `${link('Alpha')}\n${link('Beta')}`;
    const source = await offer(display, 'UTF8_STRING', pasted);
    try {
      xdotool('key', 'ctrl+v');
      const opened = await until(() => sheet(app), Boolean, 'the import dialog');
      assert.deepEqual(opened, { text: pasted, focused: true, button: 'Import 2', on: true, said: '' });
    } finally {
      source.stop();
    }

    await keys(app, [KEY.Control, KEY.End]);
    await type(app, ` words ${link('Gamma')}`);
    assert.equal((await sheet(app)).button, 'Import 3');
    mkdirSync(PICTURES, { recursive: true });
    for (const look of [['light', 'light'], ['dark', 'github']]) {
      await setTheme(app, look);
      await new Promise((resolve) => setTimeout(resolve, 400));
      await app.screenshot(`${PICTURES}import-${look[0]}.png`);
    }

    await press(app, 'dialog.import button.btn.green');
    assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the summary'), ['Added 3 accounts']);
    assert.equal(await until(() => sheet(app), (s) => s === null, 'the dialog closed'), null);

    // The same links again: nothing new, and the dialog stays with its reason.
    const again = await offer(display, 'UTF8_STRING', `${link('Alpha')} ${link('Beta')}`);
    try {
      xdotool('key', 'ctrl+v');
      await until(() => sheet(app), Boolean, 'the import dialog again');
    } finally {
      again.stop();
    }
    await press(app, 'dialog.import button.btn.green');
    const stays = await until(() => sheet(app), (s) => s?.said, 'the reason');
    assert.equal(stays.said, 'Nothing new to add: 2 already here.');
  }));
