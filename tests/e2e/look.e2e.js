// The look in the real program: the pre-paint script's result for stored themes, the theme
// applied by the page after it, the system's dark preference; logos and chips, website icons,
// the theme switch and menu, and reference pictures of each theme.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { startApp } from './harness.js';

const PREPAINT = readFileSync(new URL('../../windows/panel/prepaint.js', import.meta.url), 'utf8').trim();

// Stores `stored` (a text, or null for nothing) under the preferences key, puts the markup's
// defaults back and runs the page's own pre-paint script; answers the root's two attributes.
async function prepaintFor(app, stored) {
  return app.request('POST', '/execute/sync', {
    script: `const stored = arguments[0];
      if (stored === null) localStorage.removeItem('quorvane.ui.v1'); else localStorage.setItem('quorvane.ui.v1', stored);
      const root = document.documentElement;
      root.setAttribute('data-theme', 'light');
      root.setAttribute('data-variant', 'light');
      ${PREPAINT}
      return [root.getAttribute('data-theme'), root.getAttribute('data-variant')];`,
    args: [stored],
  });
}

const CASES = [
  // [what is stored, attributes with a light system, attributes with a dark system]
  [null, ['light', 'light'], ['dark', 'oled']],
  ['{}', ['light', 'light'], ['dark', 'oled']],
  ['{"theme":"system"}', ['light', 'light'], ['dark', 'oled']],
  ['{"theme":"light"}', ['light', 'light'], ['light', 'light']],
  ['{"theme":"sakura"}', ['light', 'sakura'], ['light', 'sakura']],
  ['{"theme":"github"}', ['dark', 'github'], ['dark', 'github']],
  ['{"theme":"oled"}', ['dark', 'oled'], ['dark', 'oled']],
  ['{"theme":"nord"}', ['dark', 'github'], ['dark', 'github']],
  ['{"theme":"dark"}', ['dark', 'github'], ['dark', 'github']],
  ['{"theme":"snow"}', ['light', 'light'], ['light', 'light']],
  ['{"theme":7}', ['light', 'light'], ['dark', 'oled']],
  ['null', ['light', 'light'], ['dark', 'oled']],
  // A broken preference: the markup's defaults stay.
  ['{"theme":"github"', ['light', 'light'], ['light', 'light']],
];

for (const [system, env, column] of [['light', {}, 1], ['dark', { GTK_THEME: 'Adwaita:dark' }, 2]]) {
  test(`the pre-paint script sets the stored theme before the first frame (${system} system)`, async () => {
    const app = await startApp({ env });
    try {
      const page = await app.evaluate(async () => ({
        prepaint: document.scripts[0].textContent,
        dark: matchMedia('(prefers-color-scheme: dark)').matches,
      }));
      assert.equal(page.prepaint, PREPAINT, 'the page runs the pre-paint script of the sources');
      assert.equal(page.dark, system === 'dark');
      for (const row of CASES) assert.deepEqual(await prepaintFor(app, row[0]), row[column], String(row[0]));
    } finally {
      await app.close();
    }
  });
}

test('a stored old theme and an accent show once the page has loaded', async () => {
  const app = await startApp();
  try {
    await app.evaluate(async () => localStorage.setItem('quorvane.ui.v1', JSON.stringify({ theme: 'nord', accent: '#9ddfb4' })));
    await app.request('POST', '/refresh', {});
    const shown = await app.evaluate(async () => {
      const root = document.documentElement;
      const style = getComputedStyle(root);
      return {
        theme: root.dataset.theme, variant: root.dataset.variant, accented: root.classList.contains('accented'),
        pick: root.style.getPropertyValue('--pick'), acc: style.getPropertyValue('--acc').trim(),
        bg: style.getPropertyValue('--bg').trim(),
      };
    });
    assert.deepEqual(shown, {
      theme: 'dark', variant: 'github', accented: true, pick: '#1e6938', acc: '#3bc76b', bg: '#0d1117',
    });
  } finally {
    await app.close();
  }
});

// ---- Logos, chips, the theme switch and the menu, in the real page with the kit.

const ENTRY = 'tests/e2e/pages/look-entry.js';
// Pictures of a run go to build/screens; those looked at and found right are kept as the
// reference pictures in tests/e2e/reference/.
const SHOTS = new URL('../../build/screens/', import.meta.url);

async function lookPage() {
  const app = await startApp();
  await app.loadModule(ENTRY);
  return app;
}

test('logos show marks, full-colour marks, word marks and letters, each in its theme colours', async () => {
  const app = await lookPage();
  try {
    const hues = await app.evaluate(async () => __test__.showLogos('light'));
    const light = await app.evaluate(async () => __test__.describeLogos());
    // Each name's first logo (GitHub comes again below with picked colours).
    const by = (list) => new Map(list.map((each) => [each.name, each]).reverse());
    const shown = by(light);
    assert.equal(shown.get('Google').classes, 'full logo');
    assert.equal(shown.get('Google').use, '#g-google');
    assert.equal(shown.get('Microsoft').use, '#g-microsoft');
    assert.equal(shown.get('Cloudflare').use, '#g-cloudflare');
    assert.deepEqual([shown.get('Coinbase').classes, shown.get('Coinbase').text], ['logo mono', 'C']);
    assert.deepEqual([shown.get('Zoom').classes, shown.get('Zoom').text], ['logo mono', 'Z']);
    assert.deepEqual([shown.get('GitHub').c, shown.get('GitHub').cd], ['#181717', 'var(--ink)']);
    assert.equal(shown.get('GitHub').color, 'rgb(24, 23, 23)');
    assert.match(shown.get('Discord').viewBox, /^-?\d+\.\d{3} -?\d+\.\d{3} \d+\.\d{3} \d+\.\d{3}$/);
    assert.notEqual(shown.get('Discord').viewBox, '-3.384 -3.384 30.768 30.768', 'framed on the canvas, not the fallback');
    // Letters: names of object members are letters like any other; a picked hue 0 is orange.
    assert.deepEqual([shown.get('constructor').text, shown.get('__proto__').text, shown.get('(none)').text], ['C', 'P', '?']);
    const githubs = light.filter((each) => each.name === 'GitHub');
    assert.deepEqual(githubs.map((each) => each.classes), ['logo', 'hue-0 logo', 'hue-3 logo']);
    assert.equal(shown.get('My chat').viewBox, shown.get('Discord').viewBox, 'a picked mark');
    // The first five A names in order (Apple's mark counts among the names) have five hues.
    const aNames = ['Acme Bank', 'Alpha', 'Apex', 'Apple', 'Aqua'];
    assert.equal(new Set(aNames.map((name) => hues.hues[name])).size, 5, JSON.stringify(hues.hues));

    await app.evaluate(async () => __test__.showLogos('oled'));
    const dark = by(await app.evaluate(async () => __test__.describeLogos()));
    assert.equal(dark.get('GitHub').color, 'rgb(255, 255, 255)', 'a near-black mark takes the ink');
    assert.notEqual(dark.get('Discord').color, 'rgb(255, 255, 255)', 'a coloured mark keeps its colour');
    assert.notEqual(dark.get('Discord').color, shown.get('Discord').color, 'lightened for dark themes');
  } finally {
    await app.close();
  }
});

test('website icons: only with website logos on, for the host name, without a referrer; a late one never paints over a newer logo', async () => {
  const app = await lookPage();
  try {
    const asked = await app.evaluate(async () => ({
      byName: __test__.websiteIcon('Acme Bank', ''),
      bySite: __test__.websiteIcon('Acme Bank', 'https://Login.Example.org/account?next=/#top'),
      picked: __test__.websiteIcon('Acme Bank', 'example.org', { hue: 0 }),
      mark: __test__.websiteIcon('GitHub', 'github.com'),
      late: __test__.lateIcon(),
      wide: __test__.arrivingIcon(16),
      narrow: __test__.arrivingIcon(7),
    }));
    assert.deepEqual(asked.byName, { src: 'https://icons.duckduckgo.com/ip3/acme.com.ico', referrer: 'no-referrer', alt: '', text: 'A' });
    assert.equal(asked.bySite.src, 'https://icons.duckduckgo.com/ip3/login.example.org.ico');
    assert.equal(asked.picked.src, null, 'a picked colour asks for no icon');
    assert.equal(asked.mark.src, null, 'a known mark asks for no icon');
    assert.deepEqual(asked.late, {
      asked: 'https://icons.duckduckgo.com/ip3/acme.example.ico', classes: `hue-${asked.late.classes.match(/hue-(\d)/)?.[1]} logo`, text: 'B', shows: null,
    });
    assert.match(asked.late.classes, /^hue-\d logo$/, 'the newer name keeps its letter');
    assert.deepEqual(asked.wide, { classes: 'logo web', text: '', image: true });
    assert.deepEqual(asked.narrow.image, false, 'narrower than 8 pixels is the blank stand-in');
    assert.equal(asked.narrow.text, 'A');
  } finally {
    await app.close();
  }
});

test('the page follows the system colour scheme while the theme is "system", and only then', async () => {
  const app = await lookPage();
  try {
    const seen = await app.evaluate(async () => __test__.followStandInQuery());
    assert.deepEqual([seen.light.variant, seen.dark.variant, seen.back.variant, seen.chosen.variant], ['light', 'oled', 'light', 'sakura']);
    assert.equal(seen.dark.theme, 'dark');
  } finally {
    await app.close();
  }
});

test('a theme switch finishes within a second when the view transition stalls, and with the real one', async () => {
  const app = await lookPage();
  try {
    await app.evaluate(async () => __test__.showLogos('light'));
    const stalled = await app.evaluate(async () => __test__.switchUnderStall('github', 1400));
    assert.equal(stalled.limit, 1000);
    assert.equal(stalled.during.swapping, true);
    assert.deepEqual(stalled.after, { theme: 'dark', variant: 'github', swapping: false, bg: '#0d1117' });
    assert.equal(stalled.skipped, 1, 'the stalled transition was abandoned');
    assert.equal(stalled.stored, 'github');
    const real = await app.evaluate(async () => __test__.switchForReal('sakura', 1400));
    assert.deepEqual(real.after, { theme: 'light', variant: 'sakura', swapping: false, bg: '#fff8f9' });
  } finally {
    await app.close();
  }
});

test('the theme menu lists the four themes, a rule and Match PC, the chosen one checked', async () => {
  const app = await lookPage();
  try {
    const items = await app.evaluate(async () => __test__.openThemeMenu('oled'));
    assert.deepEqual(items, [
      ['Light', 'false', '#i-f-sun'], ['Sakura', 'false', '#i-f-flower'], ['Dark', 'false', '#i-f-moon'],
      ['Midnight', 'true', '#i-f-moon-stars'], ['Match PC', 'false', '#i-f-circle-half'],
    ]);
  } finally {
    await app.close();
  }
});

test('a page of logos and chips in each theme and with two accents (reference pictures)', { timeout: 180000 }, async () => {
  const app = await lookPage();
  try {
    mkdirSync(SHOTS, { recursive: true });
    for (const [theme, accent, name] of [
      ['light', '', 'logos-light'], ['sakura', '', 'logos-sakura'], ['github', '', 'logos-dark'], ['oled', '', 'logos-midnight'],
      ['light', '#f2998d', 'logos-light-coral'], ['github', '#c9b8ff', 'logos-dark-violet'],
    ]) {
      await app.evaluate(async (t, a) => __test__.showLogos(t, a), theme, accent);
      await app.evaluate(async () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100))));
      await app.screenshot(new URL(`${name}.png`, SHOTS).pathname);
    }
  } finally {
    await app.close();
  }
});
