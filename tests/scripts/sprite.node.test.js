// The page build's sprite and style order: symbols read from our SVG files, the first holder
// of an id wins, glyphs only when the sources name them, and every listed sheet in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { assembleSprite, glyphNamesIn, symbolsIn } from '../../scripts/lib/sprite.js';
import { SPRITE_FILES, STYLE_SHEETS } from '../../scripts/lib/panel-assets.js';

const root = new URL('../../', import.meta.url);

test('symbols are read in order with their ids, and nothing else of the file', () => {
  const text = '<!-- note --><svg><symbol id="i-b-x" viewBox="0 0 256 256"><path d="M0 0"/></symbol>\n' +
    '<symbol viewBox="0 0 8 8" id="sk-spark"><path pathLength="1" d="M1 1"/></symbol></svg>';
  assert.deepEqual(symbolsIn(text).map((s) => s.id), ['i-b-x', 'sk-spark']);
  assert.equal(symbolsIn(text)[1].markup, '<symbol viewBox="0 0 8 8" id="sk-spark"><path pathLength="1" d="M1 1"/></symbol>');
});

test('glyph names are those written out as strings; other words are not', () => {
  const names = glyphNamesIn([
    "icon('b-caret-right', 'chev'); row({ icon: \"f-moon-stars\" });",
    'const x = `f-sun`; const notAGlyph = "b-"; const word = "before-x"; tileIcon(f-bad);',
  ]);
  assert.deepEqual([...names].sort(), ['b-caret-right', 'f-moon-stars', 'f-sun']);
});

test('the sprite keeps named glyphs and every other symbol; the first holder of an id wins', () => {
  const first = [{ id: 'i-b-x', markup: '<symbol id="i-b-x">first</symbol>' }];
  const second = [
    { id: 'i-b-x', markup: '<symbol id="i-b-x">second</symbol>' },
    { id: 'i-f-unused', markup: '<symbol id="i-f-unused"></symbol>' },
    { id: 'logo', markup: '<symbol id="logo"></symbol>' },
  ];
  const sprite = assembleSprite([first, second], new Set(['b-x']));
  assert.match(sprite, /^<svg [^>]*class="sprite"[^>]*aria-hidden="true"/);
  assert.ok(sprite.includes('first') && !sprite.includes('second'));
  assert.ok(!sprite.includes('i-f-unused'));
  assert.ok(sprite.includes('<symbol id="logo">'));
});

test('every listed style sheet and sprite file exists, each listed once, the kit first', () => {
  for (const path of [...STYLE_SHEETS, ...SPRITE_FILES]) assert.ok(existsSync(new URL(path, root)), path);
  assert.equal(new Set(STYLE_SHEETS).size, STYLE_SHEETS.length);
  assert.match(STYLE_SHEETS[0], /^windows\/panel\/kit\//);
  for (const path of STYLE_SHEETS) assert.doesNotMatch(readFileSync(new URL(path, root), 'utf8'), /<\/style/i, path);
});
