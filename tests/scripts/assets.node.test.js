// The page's generated assets: the glyphs the sources name, the drawn symbols, the subset fonts
// and the brand table as the page receives it.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { glyphSymbol, glyphSymbols } from '../../scripts/lib/glyphs.js';
import { fullMarkSymbols } from '../../scripts/lib/marks.js';
import { symbolsIn } from '../../scripts/lib/sprite.js';
import { mappedCodePoints, pageCharacters, subsetFaces, fontFaces } from '../../scripts/lib/fonts.js';
import { buildDataSource } from '../../scripts/lib/build-data.js';
import * as nodeData from '../../windows/panel/theme/build-data.js';
import subsetFont from 'subset-font';

describe('glyphs', () => {
  it('come from the icon set in their weight, as symbols named "i-" and the name', () => {
    const [bold, solid] = glyphSymbols(new Set(['f-sun', 'b-x'])).map((symbol) => symbol.markup);
    assert.match(bold, /^<symbol id="i-b-x" viewBox="0 0 256 256"><path d="M[^"]+"\/><\/symbol>$/);
    assert.match(solid, /^<symbol id="i-f-sun" viewBox="0 0 256 256"><path d="M[^"]+"\/><\/symbol>$/);
    const drawing = (name) => glyphSymbol(name).replace(/id="[^"]+"/, '');
    assert.notEqual(drawing('f-star'), drawing('b-star'), 'the two weights are different drawings');
  });

  it('refuse a name the icon set lacks, so a misspelt icon stops the build', () => {
    assert.throws(() => glyphSymbol('f-no-such-glyph'), /"f-no-such-glyph", which Phosphor does not have/);
    assert.throws(() => glyphSymbols(new Set(['b-sunn'])), /b-sunn/);
  });
});

describe('drawn symbols', () => {
  const art = symbolsIn(readFileSync(new URL('../../windows/panel/theme/art.svg', import.meta.url), 'utf8'));
  const byId = new Map([...fullMarkSymbols(), ...art].map(({ id, markup }) => [id, markup]));

  it('are the three full-colour marks, the logo and the five sketches', () => {
    assert.deepEqual([...byId.keys()], ['g-google', 'g-microsoft', 'g-cloudflare', 'logo', 'sk-arrow', 'sk-qr', 'sk-backup', 'sk-signature', 'sk-spark']);
    const boxes = { 'sk-arrow': '0 0 192 80', 'sk-qr': '0 0 120 120', 'sk-backup': '0 0 120 120', 'sk-signature': '0 0 280 88', 'sk-spark': '0 0 56 56', logo: '0 0 48 48', 'g-google': '0 0 48 48', 'g-microsoft': '0 0 23 23', 'g-cloudflare': '0 0 24 24' };
    for (const [id, box] of Object.entries(boxes)) assert.ok(byId.get(id).includes(`viewBox="${box}"`), id);
    assert.ok(byId.get('g-microsoft').includes('#7FBA00'));
  });

  it('draw every stroked path of a sketch with a path length of 1, round caps and joins', () => {
    for (const [id, symbol] of byId) {
      if (!id.startsWith('sk-')) continue;
      assert.match(symbol, /stroke="currentColor"[^>]*stroke-linecap="round" stroke-linejoin="round"/, id);
      const paths = symbol.match(/<path\b[^>]*>/g);
      for (const path of paths) {
        const filled = /stroke="none"/.test(path);
        assert.equal(/pathLength="1"/.test(path), !filled, `${id}: ${path.slice(0, 60)}`);
      }
      assert.ok(symbol.includes('sk-') && paths.length >= 2, id);
    }
    assert.match(byId.get('sk-backup'), /class="sk-s"/, 'the shackle can drop');
  });
});

describe('fonts', () => {
  it('take every character of the sources and printable ASCII, never control characters', () => {
    const chars = pageCharacters(['“Copied” — 2 × 3\t\n\u0007']);
    for (const c of ['“', '”', '—', '×', 'A', '~', ' ']) assert.ok(chars.includes(c), c);
    for (const c of ['\t', '\n', '\u0007']) assert.ok(!chars.includes(c), JSON.stringify(c));
  });

  it('are cut down to the characters asked for, with the range they cover', async () => {
    const file = new URL('../../node_modules/@fontsource/gabarito/files/gabarito-latin-500-normal.woff2', import.meta.url).pathname;
    const [face, ...more] = await subsetFaces([file], '0123456789 Q“');
    assert.equal(more.length, 0);
    assert.equal(face.range, 'U+20, U+30-39, U+51, U+201C');
    const held = mappedCodePoints(await subsetFont(face.woff2, '', { keepAllGlyphs: true, targetFormat: 'truetype' }));
    assert.deepEqual([...held].sort((a, b) => a - b), [0x20, ...Array.from({ length: 10 }, (_, i) => 0x30 + i), 0x51, 0x201c]);
    assert.equal(face.woff2.subarray(0, 4).toString('latin1'), 'wOF2');
    assert.ok(face.woff2.length < 6000, `${face.woff2.length} bytes`);
  });

  it('embed both typefaces as blocking WOFF2 data', async () => {
    const css = await fontFaces(['Quorvane 482 913 “hand”']);
    assert.match(css, /font-family:"Gabarito";font-style:normal;font-weight:500;font-display:block;src:url\(data:font\/woff2;base64,/);
    assert.match(css, /font-family:"Excalifont";font-style:normal;font-weight:400;font-display:block;src:url\(data:font\/woff2;base64,/);
    assert.equal(css.match(/@font-face/g).length, 2);
  });
});

describe('build data', () => {
  it('reaches the page with the same table that the sources read in Node', async () => {
    const config = JSON.parse(readFileSync(new URL('../../config/page.json', import.meta.url), 'utf8'));
    const source = buildDataSource(config);
    assert.ok(!/import|require/.test(source), 'the page module imports nothing');
    const pageData = await import('data:text/javascript,' + encodeURIComponent(source));
    assert.deepEqual([...pageData.BRANDS], [...nodeData.BRANDS]);
    assert.deepEqual([...pageData.BRAND_INDEX], [...nodeData.BRAND_INDEX]);
    assert.equal(pageData.FAVICON_HOST, config.faviconHost);
  });
});
