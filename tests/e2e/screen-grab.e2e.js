// screen|can_grab and screen|grab on a private X display: the whole screen as PNG, with the
// program's own window out of the picture while it is taken (another program's window of a
// known colour lies beneath it), and the window back where it was afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';

const HELPER = new URL('./helpers/colour-window.py', import.meta.url).pathname;

function invoke(app, name, args = {}) {
  return app.evaluate(
    async (name, args) => window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );
}

test('a grab shows the screen beneath the hidden window, which then comes back', { timeout: 90000 }, async () => {
  const display = await startDisplay(); // 1280×800, no window manager: windows stack as mapped
  const beneath = spawn('/usr/bin/python3', [HELPER, '0', '0', '1280', '800', '#ff00ff'], {
    env: { ...process.env, ...display.env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((resolve) => beneath.stdout.once('data', resolve));
  const app = await startApp({ env: display.env });
  try {
    assert.deepEqual(await invoke(app, 'screen|can_grab'), { ok: true });
    const before = (await invoke(app, 'window|inner_position')).ok;
    const size = (await invoke(app, 'window|inner_size')).ok;
    // The page decodes the picture and reads the colour in the middle of its own window's place,
    // and at the screen's corner, as the QR reader will read it.
    const seen = await app.evaluate(async (at) => {
      const base64 = await window.__QUORVANE__.invoke('screen|grab');
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const pixel = (x, y) => [...context.getImageData(x, y, 1, 1).data];
      return { width: bitmap.width, height: bitmap.height, middle: pixel(at.x, at.y), corner: pixel(2, 2) };
    }, { x: before.x + size.width / 2, y: before.y + size.height / 2 });
    assert.deepEqual(seen, { width: 1280, height: 800, middle: [255, 0, 255, 255], corner: [255, 0, 255, 255] });
    assert.equal((await invoke(app, 'window|is_visible')).ok, true);
    assert.deepEqual((await invoke(app, 'window|inner_position')).ok, before);
    // One grab at a time.
    const both = await app.evaluate(async () => {
      const grab = () => window.__QUORVANE__.invoke('screen|grab').then((ok) => typeof ok, (err) => err);
      return Promise.all([grab(), grab()]);
    });
    assert.deepEqual(both, ['string', 'A screen grab is running.']);
  } finally {
    await app.close();
    beneath.kill('SIGTERM');
    display.stop();
  }
});
