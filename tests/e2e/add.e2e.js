// Adding one account in the real program: every way of the add sheet. The setup key typed in
// with its live code (checked against node:crypto) and its settings; the found dialog of a
// pasted link and of a transfer code; "Scan my screen" reading a code that another program's
// window shows; a QR picture chosen in the engine's own file chooser; the camera with WebKit's
// stand-in device (the stream starts, stops with the dialog, and a stream that arrives for a
// dialog already closed is stopped at once) and with no camera at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { withOpenVault } from './main-screen.js';
import { KEY, keys, press, type, until } from './input.js';
import { codeAt, storedAccounts, RFC_SEEDS } from './seed-vault.js';
import { pasteText, dialogOpen, dialogText, toasts, FIVE_WITH_MD5 } from './adding.js';
import { encodePng } from '../../scripts/lib/png.js';
import { qrPicture } from '../panel/import/pictures.js';

const PICTURE_WINDOW = new URL('./helpers/colour-window.py', import.meta.url).pathname;
const SHA1 = { algorithm: 'SHA1', digits: 6, period: 30 };
/** The RFC 6238 SHA-1 seed as a link; its codes are worked out here with node:crypto. */
const LINK = `otpauth://totp/ACME:ann@example.com?secret=${RFC_SEEDS.SHA1[1]}&issuer=ACME`;

/** The codes an account can show around now (the step may turn while the test reads). */
const codesNow = (account) => [-1, 0, 1].map((step) => codeAt(account, Date.now() + step * account.period * 1000));

async function openAdd(app) {
  await keys(app, [KEY.Control, 'n']);
  return until(() => dialogText(app, 'dialog.add'), Boolean, 'the add sheet');
}
const FOUR = ['Camera', 'QR picture', 'Setup key', 'Import'];
/** Presses one of the add sheet's four small choices. */
const choose = (app, label) => press(app, `dialog.add .four button:nth-child(${FOUR.indexOf(label) + 1})`);
const qrPng = (text) => {
  const pic = qrPicture(text);
  return encodePng(pic.width, pic.height, pic.data);
};

test('the setup key: cleaned as typed, a live code that matches, its settings, and the account added', { timeout: 180000 }, () =>
  withOpenVault(async ({ app }) => {
    const first = await openAdd(app);
    assert.deepEqual(first.caps.at(-1), 'A screenshot works too: Print Screen, then Ctrl V here.');
    await choose(app, 'Setup key');
    const empty = await until(() => dialogText(app, 'dialog.key-sheet'), Boolean, 'the setup-key sheet');
    assert.equal(await dialogOpen(app, 'dialog.add'), false, 'the add sheet closed at once');
    const preview = () => app.evaluate(async () => {
      const who = document.querySelector('dialog.key-sheet .who');
      return { title: who.querySelector('b').textContent, dim: who.querySelector('b').classList.contains('dim'), badge: !!who.querySelector('.key-badge') };
    });
    assert.deepEqual([empty.buttons, empty.masked, empty.code], [[['Add account', false]], true, '••••••']);
    assert.deepEqual(await preview(), { title: 'Service', dim: true, badge: true });

    await type(app, 'ACME');
    await press(app, 'dialog.key-sheet input[aria-label="Key"]');
    await type(app, '====');
    const bad = await dialogText(app, 'dialog.key-sheet');
    assert.deepEqual([bad.note, bad.bad, bad.buttons[0][1]], ['A setup key uses the letters A–Z and the digits 2–7.', true, false]);
    assert.deepEqual(await preview(), { title: 'ACME', dim: false, badge: false });

    await keys(app, KEY.Backspace, KEY.Backspace, KEY.Backspace, KEY.Backspace);
    await type(app, 'gezd-gnbv gy3t-qojq gezd gnbv gy3t qojq==');
    const good = await until(() => dialogText(app, 'dialog.key-sheet'), (d) => !d.masked, 'the live code');
    assert.deepEqual([good.note, good.buttons[0][1]], ['', true]);
    assert.ok(codesNow(SHA1).includes(good.code.replace(' ', '')) || codesNow(SHA1).includes(good.code), good.code);

    // Eight digits every 60 seconds, chosen under "More settings".
    await press(app, 'dialog.key-sheet summary');
    await app.evaluate(async () => {
      for (const [label, value] of [['Digits', '8'], ['Period', '60']]) {
        const select = document.querySelector(`dialog.key-sheet select[aria-label="${label}"]`);
        select.value = value;
        select.dispatchEvent(new Event('input', { bubbles: true }));
        select.dispatchEvent(new Event('change', { bubbles: true }));
      }
    });
    const eight = await until(() => dialogText(app, 'dialog.key-sheet'), (d) => d.code.length === 8, 'eight digits');
    assert.ok(codesNow({ ...SHA1, digits: 8, period: 60 }).includes(eight.code), eight.code);

    await press(app, 'dialog.key-sheet input[aria-label="Key"]');
    await keys(app, KEY.Enter);
    assert.deepEqual(await until(() => toasts(app), (t) => t.includes('Account added'), 'the toast'), ['Account added']);
    assert.equal(await dialogOpen(app, 'dialog.key-sheet'), false);
    const added = (await storedAccounts(app)).find((a) => a.issuer === 'ACME');
    assert.deepEqual([added.secret, added.accountName, added.digits, added.period, added.algorithm], [RFC_SEEDS.SHA1[1], '', 8, 60, 'SHA1']);
  }));

test('the found dialog: a pasted link with its live code, added once; a transfer code of five, two of them MD5', { timeout: 180000 }, () =>
  withOpenVault(async ({ app }) => {
    await pasteText(app, LINK);
    const one = await until(() => dialogText(app, 'dialog.found-sheet'), (d) => d?.code && !d.masked, 'the found dialog');
    assert.deepEqual([one.title, one.heading, one.subs, one.logos, one.buttons], [' ', 'Add ACME?', ['ann@example.com'], 1, [['Add account', true]]]);
    assert.ok(codesNow(SHA1).includes(one.code), one.code);
    assert.equal(await app.evaluate(async () => document.activeElement?.textContent), 'Add account');
    await press(app, 'dialog.found-sheet .btn.green');
    await until(() => toasts(app), (t) => t.includes('Account added'), 'the toast');
    // The same link again: the dialog stays with the reason.
    await pasteText(app, LINK);
    await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the found dialog again');
    await press(app, 'dialog.found-sheet .btn.green');
    const stays = await until(() => dialogText(app, 'dialog.found-sheet'), (d) => d?.bad, 'the reason');
    assert.equal(stays.note, 'That account is already here.');
    await app.evaluate(async () => document.querySelector('dialog.found-sheet').shut(true));

    await pasteText(app, FIVE_WITH_MD5);
    const many = await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the found dialog of five');
    assert.deepEqual([many.heading, many.subs, many.logos, many.code, many.buttons], ['Add 3 accounts?', ['Dropbox, Proton, Steam'], 3, '', [['Add 3 accounts', true]]]);
    assert.deepEqual(many.caps, ['Skipped 2 accounts that use MD5 or another algorithm Quorvane can’t generate.']);
    await press(app, 'dialog.found-sheet .btn.green');
    const said = await until(() => toasts(app), (t) => t.some((x) => x.startsWith('Added')), 'the summary');
    assert.ok(said.includes('Added 3 accounts from Google Authenticator. Skipped 2 using MD5 or another unsupported algorithm.'), said);
  }));

test('“Scan my screen” reads the code another program’s window shows', { timeout: 180000 }, () =>
  withOpenVault(async ({ app, display }) => {
    const folder = mkdtempSync(join(tmpdir(), 'quorvane-screen-'));
    const file = join(folder, 'code.png');
    writeFileSync(file, qrPng(LINK));
    const shown = spawn('/usr/bin/python3', [PICTURE_WINDOW, '900', '450', '200', '200', file], { env: { ...process.env, ...display.env }, stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      await new Promise((resolve) => shown.stdout.once('data', resolve));
      const sheet = await openAdd(app);
      assert.equal(await app.evaluate(async () => document.querySelector('dialog.add .scan-way b').textContent), 'Scan my screen', JSON.stringify(sheet));
      await press(app, 'dialog.add .scan-way');
      const found = await until(() => dialogText(app, 'dialog.found-sheet'), Boolean, 'the found dialog', 20000);
      assert.deepEqual([found.heading, found.subs], ['Add ACME?', ['ann@example.com']]);
      assert.equal(await dialogOpen(app, 'dialog.add'), false, 'the add sheet closed');
    } finally {
      shown.kill('SIGTERM');
      rmSync(folder, { recursive: true, force: true });
    }
  }));

// WebKit's automation answers a page's file chooser itself while WebDriver drives the view (it
// offers the files sent to an input's element, else it dismisses the chooser), so the desktop's
// chooser cannot be shown here: the test sees the picker asked for pictures, and that a dismissed
// chooser leaves the add sheet as it was. A chosen picture takes the path of a dropped one.
test('“QR picture” asks the engine’s file chooser for a picture; a dismissed chooser does nothing', { timeout: 120000 }, () =>
  withOpenVault(async ({ app }) => {
    await app.evaluate(async () => {
      window.__asked = [];
      const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () {
        if (this.type === 'file') window.__asked.push(this.accept);
        return click.call(this);
      };
    });
    await openAdd(app);
    await choose(app, 'QR picture');
    assert.deepEqual(await until(() => app.evaluate(async () => window.__asked), (a) => a.length > 0, 'the chooser asked for'), ['image/*']);
    await sleep(1000);
    assert.equal(await dialogOpen(app, 'dialog.add'), true, 'the add sheet stays open');
    assert.deepEqual([await toasts(app), await dialogOpen(app, 'dialog.found-sheet')], [[], false]);
  }));

/** The camera dialog's video stream and status line. */
const camera = (app) =>
  app.evaluate(async () => {
    const dialog = document.querySelector('dialog.camera[open]');
    const stream = dialog?.querySelector('video').srcObject;
    const say = dialog?.querySelector('p[role="status"]');
    return dialog ? { live: stream ? stream.getTracks().map((t) => t.readyState) : [], say: say.textContent, err: say.classList.contains('err') } : null;
  });

test('the camera with a stand-in device: the stream starts with the dialog and stops with it, also when closed at once', { timeout: 180000 }, () =>
  withOpenVault(async ({ app }) => {
    // Every stream the page is given, to see each one end.
    await app.evaluate(async () => {
      const ask = MediaDevices.prototype.getUserMedia;
      window.__streams = [];
      window.__failed = [];
      MediaDevices.prototype.getUserMedia = async function (constraints) {
        try {
          const stream = await ask.call(this, constraints);
          window.__streams.push(stream);
          return stream;
        } catch (error) {
          window.__failed.push(error.name);
          throw error;
        }
      };
    });
    const ended = () => app.evaluate(async () => window.__streams.map((s) => s.getTracks().every((t) => t.readyState === 'ended')));
    await openAdd(app);
    await choose(app, 'Camera');
    const on = await until(() => camera(app), (c) => c?.live.length > 0, 'the stream', 20000);
    assert.deepEqual([on.live, on.say, on.err], [['live'], 'Hold the QR code up to the camera.', false]);
    await keys(app, KEY.Escape);
    assert.deepEqual(await until(ended, (e) => e.length === 1 && e[0], 'the stream stopped', 20000), [true]);

    // Closed at once, while the request is pending: whatever the engine then hands over is
    // stopped, nothing is shown, and a new dialog gets a stream of its own.
    await openAdd(app);
    await choose(app, 'Camera');
    await app.evaluate(async () => document.querySelector('dialog.camera').shut(true));
    await sleep(3000);
    assert.deepEqual([(await ended()).every(Boolean), await app.evaluate(async () => window.__failed), await camera(app)], [true, [], null]);
    await openAdd(app);
    await choose(app, 'Camera');
    await until(() => camera(app), (c) => c?.live[0] === 'live', 'a stream for the new dialog', 20000);
    await keys(app, KEY.Escape);
    assert.ok(await until(ended, (e) => e.every(Boolean), 'every stream stopped', 20000));
  }, { env: { QUORVANE_TEST_MOCK_CAMERA: '1' } }));

test('the camera with no device at all says so', { timeout: 120000 }, () =>
  withOpenVault(async ({ app }) => {
    await openAdd(app);
    await choose(app, 'Camera');
    const said = await until(() => camera(app), (c) => c?.err, 'the message', 20000);
    assert.deepEqual([said.say, said.live], ['No camera found. A QR picture works too.', []]);
  }));
