// The kit's arithmetic: words for numbers, where a menu goes, how long a toast stays, the
// seconds left in a period and the wave's drawing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plural } from '../../../windows/panel/kit/words.js';
import { placeMenu } from '../../../windows/panel/kit/place.js';
import { toastLife } from '../../../windows/panel/kit/toast.js';
import { secondsLeft, wavePath } from '../../../windows/panel/kit/clocks.js';
import { setClock } from '../../../windows/panel/core/clock.js';

test('plural: the word as given for one, with an s or the many form otherwise', () => {
  for (const [args, expected] of [
    [[1, 'account'], '1 account'],
    [[0, 'account'], '0 accounts'],
    [[2, 'account'], '2 accounts'],
    [[2, 'copy', 'copies'], '2 copies'],
    [[1, 'copy', 'copies'], '1 copy'],
  ]) assert.equal(plural(...args), expected);
});

const VIEW = { width: 1120, height: 700 };
const MENU = { width: 220, height: 180 };
const button = (left, top, width = 40, height = 40) => ({ left, top, right: left + width, bottom: top + height });

test('a menu goes below its button, above it near the bottom, and never within 10 px of an edge', () => {
  const cases = [
    // [what, anchor, pointer, expected {left, top, up}]
    ['room below', button(100, 100), false, { left: 100, top: 148, up: false }],
    ['near the bottom: upwards', button(100, 600), false, { left: 100, top: 600 - 180 - 8, up: true }],
    ['near the right: right sides aligned', button(1060, 100), false, { left: 1100 - 220, top: 148, up: false }],
    ['near the left edge: kept 10 px in', button(2, 100), false, { left: 10, top: 148, up: false }],
    ['a pointer: two more pixels below', button(300, 200, 0, 0), true, { left: 300, top: 210, up: false }],
    ['no room above or below: held above the bottom edge', button(100, 150, 40, 420), false, { left: 100, top: 700 - 180 - 10, up: false }],
    ['near the top of a short window: never above 10', button(100, 0, 40, 10), false, { left: 100, top: 18, up: false }],
  ];
  for (const [what, anchor, pointer, expected] of cases) {
    const placed = placeMenu(anchor, MENU, VIEW, pointer);
    assert.deepEqual({ left: placed.left, top: placed.top, up: placed.up }, expected, what);
    assert.equal(placed.ox, anchor.left - placed.left, what);
  }
  const tiny = placeMenu(button(5, 5), MENU, { width: 200, height: 150 });
  assert.ok(tiny.left >= 10 && tiny.top >= 10, 'a window smaller than the menu still keeps it off the top left edge');
});

test('a toast stays 2.6 s plus 22 ms a character, at most 5 s', () => {
  assert.equal(toastLife('x'.repeat(60)), 3920);
  assert.equal(toastLife('x'.repeat(150)), 5000);
  assert.equal(toastLife(''), 2600);
});

test('seconds left: the whole period at its first second, 1 at its last', () => {
  try {
    for (const [ms, expected] of [[30000 * 1000, 30], [30000 * 1000 + 29999, 1], [30000 * 1000 + 10500, 20]]) {
      setClock({ now: () => ms });
      assert.equal(secondsLeft(30), expected, String(ms));
    }
  } finally {
    setClock({ now: () => Date.now() });
  }
});

test('the wave starts at (0, 7), steps 2 px to 1600 and repeats every 107 px', () => {
  const d = wavePath();
  assert.ok(d.startsWith('M0 7L2 '));
  const points = [...d.matchAll(/L(\d+) ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  assert.equal(points.length, 800);
  assert.equal(points.at(-1)[0], 1600);
  const at = new Map(points);
  const y = (x) => 7 + 4.2 * (0.8 * Math.sin(x / 8.515) + 0.2 * Math.sin(x / 17.03 + 1.3) - 0.2 * Math.sin(1.3));
  assert.ok(Math.abs(y(0 + 4 * Math.PI * 8.515) - y(0)) < 0.01, 'one repeat is 4π × 8.515 ≈ 107 px');
  assert.equal(at.get(2), Number(y(2).toFixed(2)));
});
