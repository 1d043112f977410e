// The main screen's paste and drops in the real program, on a private X display with real
// input from another program: a pasted setup link opens the found dialog (but not one pasted
// into the search box), a pasted QR picture is read into the found dialog, and dropped files
// reach the right dialog (a picture the found dialog, a backup the restore dialog, a text file
// of links the import dialog, anything else a toast), with the drop overlay while they hover.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withOpenVault, toasts } from './main-screen.js';
import { offer, dragIn } from './outside.js';
import { press, until } from './input.js';
import { encodePng } from '../../scripts/lib/png.js';
import { qrPicture } from '../panel/import/pictures.js';
import { FIXTURES } from '../fixtures/vault/index.js';
import { dialogText } from './adding.js';

const LINK = 'otpauth://totp/Example:ann?secret=JBSWY3DPEHPK3PXP&issuer=Example';
const qrPng = () => {
  const pic = qrPicture(LINK);
  return encodePng(pic.width, pic.height, pic.data);
};
const closeAll = (app) => app.evaluate(async () => document.querySelectorAll('dialog').forEach((d) => d.shut?.(true)));
test('a pasted setup link is taken over on the main screen, but not when pasted into the search box', { timeout: 120000 }, () =>
  withOpenVault(async ({ app, display, xdotool }) => {
    const link = LINK;
    const source = await offer(display, 'UTF8_STRING', link);
    try {
      await press(app, '#q');
      xdotool('key', 'ctrl+v');
      await until(() => app.evaluate(async () => document.getElementById('q').value), (v) => v === link, 'the link in the search box');
      assert.deepEqual(await toasts(app), []);

      await app.evaluate(async () => document.activeElement.blur());
      xdotool('key', 'ctrl+v');
      const found = await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the link taken over');
      assert.deepEqual([found.heading, found.subs], ['Add Example?', ['ann']]);
    } finally {
      source.stop();
    }
  }));

test('a pasted QR picture opens the found dialog, only through the person’s paste', { timeout: 120000 }, () =>
  withOpenVault(async ({ app, display, xdotool }) => {
    const source = await offer(display, 'image/png', qrPng());
    try {
      // A paste the page did not get from the person's keystroke finds no picture.
      await app.evaluate(async () => document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: new DataTransfer() })));
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await toasts(app), []);

      xdotool('key', 'ctrl+v');
      const found = await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the picture read', 15000);
      assert.equal(found.heading, 'Add Example?');
    } finally {
      source.stop();
    }
  }));

test('files dragged in from another program show the drop overlay and reach the right dialog', { timeout: 240000 }, () =>
  withOpenVault(async ({ app, display }) => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-drop-'));
    const links = 'otpauth://totp/A?secret=JBSWY3DPEHPK3PXP\n';
    const files = [
      ['links.txt', links, async () => (await until(() => app.evaluate(async () => document.querySelector('dialog.import[open] textarea')?.value), Boolean, 'the import dialog')) === links],
      ['code.png', qrPng(), async () => (await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the found dialog', 15000)).heading === 'Add Example?'],
      ['Backup.QUORVANE', FIXTURES['backup.quorvane'], async () => (await until(() => dialogText(app, 'dialog.backup-sheet'), Boolean, 'the restore dialog')).title === 'Restore backup'],
      ['notes.md', 'nothing to add', async () => (await until(() => toasts(app), (t) => t.length > 0, 'the toast'))[0] === 'Quorvane can’t read that file.'],
    ];
    try {
      await app.evaluate(async () => {
        window.__overlay = 0;
        new MutationObserver(() => {
          if (document.querySelector('.drop')) window.__overlay += 1;
        }).observe(document.body, { childList: true });
      });
      for (const [name, content, reached] of files) {
        const file = join(folder, name);
        writeFileSync(file, content);
        await dragIn(app, display, [file]);
        assert.ok(await reached(), name);
        await closeAll(app);
      }
      assert.ok(await app.evaluate(async () => window.__overlay) >= files.length, 'the overlay showed while each hovered');
      assert.equal(await app.evaluate(async () => !!document.querySelector('.drop')), false, 'and went with the drop');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }));
