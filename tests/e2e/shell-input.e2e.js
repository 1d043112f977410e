// The main screen's paste and drops in the real program, on a private X display with real
// input from another program: a pasted setup link is taken over (but not one pasted into the
// search box), a pasted picture and a dropped file reach the importers, and a drop shows the
// overlay while it hovers. Until the importers land, what reaches them says it cannot be added
// yet: that toast is what these tests watch for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { withOpenVault, toasts } from './main-screen.js';
import { offer, dragIn } from './outside.js';
import { press, until } from './input.js';
import { encodePng } from '../../scripts/lib/png.js';

const NOT_YET = 'Adding accounts isn’t available in this version.';
test('a pasted setup link is taken over on the main screen, but not when pasted into the search box', { timeout: 120000 }, () =>
  withOpenVault(async ({ app, display, xdotool }) => {
    const link = 'otpauth://totp/Example:ann?secret=JBSWY3DPEHPK3PXP&issuer=Example';
    const source = await offer(display, 'UTF8_STRING', link);
    try {
      await press(app, '#q');
      xdotool('key', 'ctrl+v');
      await until(() => app.evaluate(async () => document.getElementById('q').value), (v) => v === link, 'the link in the search box');
      assert.deepEqual(await toasts(app), []);

      await app.evaluate(async () => document.activeElement.blur());
      xdotool('key', 'ctrl+v');
      assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the link taken over'), [NOT_YET]);
    } finally {
      source.stop();
    }
  }));

test('a pasted picture reaches the importers only through the person’s paste', { timeout: 120000 }, () =>
  withOpenVault(async ({ app, display, xdotool }) => {
    const source = await offer(display, 'image/png', encodePng(2, 2, new Uint8Array(16).fill(255)));
    try {
      // A paste the page did not get from the person's keystroke finds no picture.
      await app.evaluate(async () => document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: new DataTransfer() })));
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await toasts(app), []);

      xdotool('key', 'ctrl+v');
      assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the picture taken'), [NOT_YET]);
    } finally {
      source.stop();
    }
  }));

test('a file dragged in from another program shows the drop overlay and reaches the importers', { timeout: 120000 }, () =>
  withOpenVault(async ({ app, display }) => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-drop-'));
    try {
      const file = join(folder, 'links.txt');
      writeFileSync(file, 'otpauth://totp/A?secret=JBSWY3DPEHPK3PXP\n');
      await app.evaluate(async () => {
        window.__overlay = false;
        new MutationObserver(() => {
          if (document.querySelector('.drop')) window.__overlay = true;
        }).observe(document.body, { childList: true });
      });
      await dragIn(app, display, [file]);
      assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the dropped file taken'), [NOT_YET]);
      assert.equal(await app.evaluate(async () => window.__overlay), true, 'the overlay showed while it hovered');
      assert.equal(await app.evaluate(async () => !!document.querySelector('.drop')), false, 'and went with the drop');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }));
