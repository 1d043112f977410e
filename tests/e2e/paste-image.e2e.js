// clipboard|read_image on a private X display: the picture another program put on the
// clipboard reaches the page only right after the person's own paste keystroke in the window
// (real key presses through the X server's test extension, made with xdotool), once per
// keystroke; never without one (WebDriver's synthesized keys are none), never a second after,
// and never anything but a picture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { encodePng } from '../../scripts/lib/png.js';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { offer } from './outside.js';
import { eventually } from './desktop.js';

function invoke(app, name, args = {}) {
  return app.evaluate(
    async (name, args) => window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );
}

/** The page decodes the PNG (as a picture from the clipboard would be) and reads its pixels. */
function pixels(app, base64) {
  return app.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, rgba: [...context.getImageData(0, 0, bitmap.width, bitmap.height).data] };
  }, base64);
}

// A 3×2 picture: red, green, blue over white, black, half-transparent grey.
const RGBA = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255];
const PICTURE = encodePng(3, 2, new Uint8Array(RGBA));

test('a pasted picture reaches the page only right after the paste keystroke, once', { timeout: 90000 }, async () => {
  const display = await startDisplay();
  const app = await startApp({ env: display.env });
  const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, ...display.env }, encoding: 'utf8' }).trim();
  let source;
  try {
    // The page reads as the panel will: from its own handler of the keystroke, at once.
    await app.evaluate(async () => {
      window.__reads = [];
      window.__readOnKey = true;
      document.addEventListener('keydown', (event) => {
        if (!window.__readOnKey) return;
        const paste = (event.ctrlKey && event.key.toLowerCase() === 'v') || (event.shiftKey && event.key === 'Insert');
        if (paste) window.__reads.push(window.__QUORVANE__.invoke('clipboard|read_image').then((ok) => ({ ok }), (err) => ({ err })));
      });
    });
    const reads = () => app.evaluate(async () => Promise.all(window.__reads));
    const [id] = xdotool('search', '--onlyvisible', '--name', '^Quorvane$').split('\n');
    xdotool('windowfocus', '--sync', id);

    source = await offer(display, 'image/png', PICTURE);
    assert.deepEqual(await invoke(app, 'clipboard|read_image'), { ok: null }, 'no keystroke, no read');
    // WebDriver's key actions reach the page (its keydown handler reads) but not the window, so
    // they are no keystroke of the person's.
    const ctrlV = ['\uE009', 'v'];
    await app.request('POST', '/actions', {
      actions: [{ type: 'key', id: 'keys', actions: [...ctrlV.map((value) => ({ type: 'keyDown', value })), ...ctrlV.reverse().map((value) => ({ type: 'keyUp', value }))] }],
    });
    assert.deepEqual(await eventually(reads, (list) => list.length === 1), [{ ok: null }], "WebDriver's keys");
    await app.evaluate(async () => void (window.__reads = []));

    for (const keys of ['ctrl+v', 'shift+Insert']) {
      xdotool('key', keys);
      const [answer] = await eventually(reads, (list) => list.length === 1);
      assert.equal(typeof answer.ok, 'string', `${keys}: ${JSON.stringify(answer)}`);
      assert.deepEqual(await pixels(app, answer.ok), { width: 3, height: 2, rgba: RGBA }, keys);
      // The keystroke is used up by that read.
      assert.deepEqual(await invoke(app, 'clipboard|read_image'), { ok: null }, `${keys}: a second read`);
      await app.evaluate(async () => void (window.__reads = []));
    }

    // Asked right after a keystroke, the read answers; asked more than a second later, not.
    await app.evaluate(async () => void (window.__readOnKey = false));
    xdotool('key', 'ctrl+v');
    assert.equal(typeof (await invoke(app, 'clipboard|read_image')).ok, 'string', 'asked at once');
    xdotool('key', 'ctrl+v');
    await sleep(1300);
    assert.deepEqual(await invoke(app, 'clipboard|read_image'), { ok: null }, 'a stale keystroke');

    // Text on the clipboard is not a picture.
    source.stop();
    source = await offer(display, 'UTF8_STRING', 'otpauth://totp/x?secret=JBSWY3DPEHPK3PXP');
    await app.evaluate(async () => void (window.__reads = [], window.__readOnKey = true));
    xdotool('key', 'ctrl+v');
    assert.deepEqual(await eventually(reads, (list) => list.length === 1), [{ ok: null }], 'text is not a picture');
  } finally {
    source?.stop();
    await app.close();
    display.stop();
  }
});
