// QR reading in the real program: pictures made in the test, turned into PNG
// files and decoded by the web view's own image decoder and canvas.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.js';

const ENTRY = 'tests/e2e/pages/qr-entry.js';
const LINK = 'otpauth://totp/ACME:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME';
const OTHER = 'otpauth://totp/Other:you?secret=GEZDGNBVGY3TQOJQ';

const page = (app, name, ...args) => app.evaluate(async (n, a) => __test__[n](...a), name, args);

test('readQr in the real page', { timeout: 240000 }, async (t) => {
  const app = await startApp();
  try {
    await app.loadModule(ENTRY);

    await t.test('reads a plain, a light-on-dark and a turned code', async () => {
      for (const name of ['plain', 'inverted', 'turned']) assert.equal((await page(app, 'readPicture', name)).text, LINK, name);
    });

    await t.test('finds a small code in a corner of a 4K screenshot, answering the window between looks', async () => {
      const read = await page(app, 'readPicture', 'small4k');
      assert.equal(read.text, LINK);
      // One look holds the thread for one decode; the whole read takes many of them.
      assert.ok(read.longest < read.ms, JSON.stringify(read));
    });

    await t.test('reads one of two codes in one screenshot and gives null for none', async () => {
      assert.ok([LINK, OTHER].includes((await page(app, 'readPicture', 'two')).text));
      assert.equal((await page(app, 'readPicture', 'empty4k')).text, null);
    });

    await t.test('fails on a file that is no picture, and closes a bitmap it was given', async () => {
      assert.ok((await page(app, 'readBroken')).failed, 'a broken picture fails');
      assert.deepEqual(await page(app, 'readBitmap'), { text: LINK, closed: true });
    });
  } finally {
    await app.close();
  }
});
