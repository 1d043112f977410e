// The build's page assembly: the head in its order, exactly the two scripts, and hashes taken
// from the final page text so the served policy follows every change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { assemblePage, policyText, scriptHashes } from '../../scripts/lib/page.js';
import { decodePng, encodePng } from '../../scripts/lib/png.js';

const config = JSON.parse(readFileSync(new URL('../../config/page.json', import.meta.url)));
const parts = {
  config,
  prepaint: 'document.documentElement.dataset.theme = "light";',
  bundle: 'console.log("panel");',
  css: 'body { margin: 0 }',
  body: '<main></main>\n',
  iconPng: Buffer.from([1, 2, 3]),
};
const sha256 = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

test('the head holds its parts in order, with the style nonce placeholder and the page policy', () => {
  const page = assemblePage(parts);
  const order = ['<meta charset="utf-8">', '<meta name="viewport"', 'http-equiv="Content-Security-Policy"',
    'name="color-scheme" content="light dark"', 'href="data:image/png;base64,AQID"', '<title>Quorvane</title>',
    `<script>${parts.prepaint}</script>`, `<style nonce="${config.styleNoncePlaceholder}">`, '</head>',
    '<main></main>', `<script>${parts.bundle}</script>`];
  const positions = order.map((marker) => page.indexOf(marker));
  assert.ok(positions.every((p) => p >= 0), JSON.stringify(positions));
  assert.deepEqual([...positions].sort((a, b) => a - b), positions);
  assert.equal(page.split(config.styleNoncePlaceholder).length, 2, 'one nonce placeholder');
});

test('the page policy drops only self from img-src; the configured one keeps it', () => {
  assert.equal(policyText(config, { withSelfImages: true }),
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'self' data: https://icons.duckduckgo.com; font-src data:; connect-src 'none'; form-action 'none'; base-uri 'none'");
  assert.match(policyText(config, { withSelfImages: false }), /; img-src data: https:\/\/icons\.duckduckgo\.com;/);
});

test('script hashes are those of the exact script texts, and follow a changed byte', () => {
  const page = assemblePage(parts);
  assert.deepEqual(scriptHashes(page), [sha256(parts.prepaint), sha256(parts.bundle)]);
  const changed = scriptHashes(assemblePage({ ...parts, bundle: 'console.log("panel!");' }));
  assert.equal(changed[0], sha256(parts.prepaint));
  assert.notEqual(changed[1], sha256(parts.bundle));
  assert.equal(changed[1], sha256('console.log("panel!");'));
});

test('a script or style that would close its own element is refused', () => {
  assert.throws(() => assemblePage({ ...parts, bundle: 'x = "</script>"' }), /contains "<\/script"/);
  assert.throws(() => assemblePage({ ...parts, prepaint: '</SCRIPT >' }), /contains "<\/script"/);
  assert.throws(() => assemblePage({ ...parts, css: '</style>' }), /<\/style/);
});

test('icons round-trip through the PNG writer and reader, and the committed ones decode', () => {
  const rgba = new Uint8Array(3 * 2 * 4).map((_, i) => (i * 37) & 0xff);
  assert.deepEqual(decodePng(encodePng(3, 2, rgba)), { width: 3, height: 2, rgba });
  for (const size of [16, 24, 32, 48, 64, 128, 256]) {
    const icon = decodePng(readFileSync(new URL(`../../icons/${size}x${size}.png`, import.meta.url)));
    assert.equal(icon.width, size);
    assert.equal(icon.rgba.length, size * size * 4);
  }
});

test('the sprite opens the body, before the skeleton, and may hold no script', () => {
  const sprite = '<svg class="sprite"><defs></defs></svg>\n';
  const page = assemblePage({ ...parts, sprite });
  assert.ok(page.indexOf('<body>\n' + sprite + parts.body) > 0);
  assert.throws(() => assemblePage({ ...parts, sprite: '<svg><script>x()</script></svg>' }), /sprite contains/);
});
