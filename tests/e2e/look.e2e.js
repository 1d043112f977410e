// The look in the real program: the pre-paint script's result for stored themes, the theme
// applied by the page after it, the system's dark preference.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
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
