// Files dropped on the window from another program, with a real drag on a private X display
// (a small GTK drag source, tests/e2e/helpers/drag-source.py, dragged with xdotool). WebKitGTK
// shows the page the drag and the drop but hands it no DataTransfer.files, so the host keeps
// the first file of the drop for drop|take_file, once; the web view never leaves its page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, truncateSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { dragIn } from './outside.js';
import { eventually } from './desktop.js';

function invoke(app, name, args = {}) {
  return app.evaluate(
    async (name, args) => window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );
}

test('a real drop reaches the page as drag events and its first file through drop|take_file, once', { timeout: 120000 }, async () => {
  const display = await startDisplay();
  const app = await startApp({ env: display.env });
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-drop-'));
  try {
    // The page's side as the panel has it: drag events for its overlay, and the drop handled.
    await app.evaluate(async () => {
      window.__seen = [];
      for (const type of ['dragenter', 'dragover', 'drop']) {
        document.addEventListener(type, (event) => {
          event.preventDefault();
          if (!window.__seen.includes(type)) window.__seen.push(type);
          if (type === 'drop') {
            window.__filesAtDrop = event.dataTransfer.files.length;
            window.__taken = window.__QUORVANE__.invoke('drop|take_file').then((ok) => ({ ok }), (err) => ({ err }));
          }
        });
      }
    });
    // What the page's drop handler got.
    const taken = async () => {
      await eventually(() => app.evaluate(async () => !!window.__taken), Boolean);
      const result = await app.evaluate(async () => {
        const answer = await window.__taken;
        const seen = window.__seen;
        window.__taken = undefined;
        window.__seen = [];
        return { answer, seen, filesAtDrop: window.__filesAtDrop };
      });
      assert.deepEqual(result.seen, ['dragenter', 'dragover', 'drop'], 'the page saw the drag for its overlay');
      return result;
    };
    assert.deepEqual(await invoke(app, 'drop|take_file'), { ok: null }, 'nothing dropped yet');

    const links = join(folder, 'links été.txt');
    const text = 'otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example\n';
    writeFileSync(links, text);
    const other = join(folder, 'second.png');
    writeFileSync(other, 'not first');
    await dragIn(app, display, [links, other]);
    const first = await taken();
    assert.deepEqual(first.answer, { ok: { name: 'links été.txt', type: 'text/plain', base64: Buffer.from(text).toString('base64') } });
    assert.equal(first.filesAtDrop, 0, 'the engine itself hands the page no files');
    assert.deepEqual(await invoke(app, 'drop|take_file'), { ok: null }, 'handed over once');
    assert.equal(await app.evaluate(async () => location.href), 'quorvane://localhost/index.html', 'the drop did not navigate');

    const refusals = [
      [folder, 'Only a file can be dropped, not a folder.'],
      [join(folder, 'big.quorvane'), 'The file is too large.'],
    ];
    writeFileSync(refusals[1][0], '');
    truncateSync(refusals[1][0], 32 * 1024 * 1024 + 1);
    for (const [path, error] of refusals) {
      await dragIn(app, display, [path]);
      assert.deepEqual((await taken()).answer, { err: error }, path);
    }
    // Binary bytes arrive unchanged (every byte value, 1 MiB).
    const binary = join(folder, 'picture.png');
    const bytes = Buffer.alloc(1024 * 1024, 0).map((_, i) => (i * 7 + (i >> 8)) & 255);
    bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    writeFileSync(binary, bytes);
    await dragIn(app, display, [binary]);
    const picture = (await taken()).answer.ok;
    assert.deepEqual([picture.name, picture.type], ['picture.png', 'image/png']);
    assert.ok(Buffer.from(picture.base64, 'base64').equals(bytes), 'the bytes as they were');
  } finally {
    await app.close();
    display.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
