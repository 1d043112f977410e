// Pictures of the accounts page with a dozen accounts and with 1,000 scrolled halfway down: each
// view, light and dark, at the full and the minimum window size (in build/screens; the ones
// looked at and found right are kept in tests/e2e/reference).
import { test } from 'node:test';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from './harness.js';
import { managedWindowOf } from './desktop.js';
import { until } from './input.js';
import { seedVault, rfcAccounts } from './seed-vault.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

async function resize(app, width, height) {
  const id = await managedWindowOf(app.pid());
  execFileSync('wmctrl', ['-i', '-r', id, '-e', `0,-1,-1,${width},${height}`]);
  await until(() => app.evaluate(async () => [innerWidth, innerHeight]), ([w, h]) => w === width && h === height, `a ${width}×${height} window`);
}

/**
 * Each view in a light and a dark theme at the full and the minimum size, the list scrolled to
 * `scroll` (a share of its height), named accounts-{prefix}{view}-{size}-{theme}.png.
 */
async function everyView(app, { count, focus, prefix = '', scroll = 0 }) {
  for (const theme of ['light', 'github']) {
    for (const view of ['tiles', 'circles', 'list']) {
      await app.evaluate(async (prefs) => {
        localStorage.setItem('quorvane.ui.v1', prefs);
        location.reload();
      }, JSON.stringify({ theme, view, focus, showNext: true }));
      await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n === count, 'the accounts', 60000);
      for (const [width, height, size] of [[1120, 700, 'full'], [620, 560, 'min']]) {
        await resize(app, width, height);
        await app.evaluate(async (share) => {
          const list = document.getElementById('list');
          list.scrollTop = Math.round(list.scrollHeight * share);
        }, scroll);
        await sleep(1500); // the rows' entrance (or filling in) and the wash settle
        await app.screenshot(`${PICTURES}accounts-${prefix}${view}-${size}-${theme}.png`);
      }
    }
  }
}

test('each view, light and dark, full and minimum size', { timeout: 300000 }, async () => {
  mkdirSync(PICTURES, { recursive: true });
  const app = await startApp({ env: NO_KEYRING });
  try {
    await seedVault(app);
    await everyView(app, { count: 12, focus: 'seed-0' });
    // The empty vault and a search that finds nothing, light, at full size.
    await seedVault(app, []);
    await resize(app, 1120, 700);
    await sleep(1800); // the scene's entrance and the sketch
    await app.screenshot(`${PICTURES}accounts-empty-full-light.png`);
  } finally {
    await app.close();
  }
});

test('1,000 accounts scrolled halfway: each view, light and dark, full and minimum size', { timeout: 900000 }, async () => {
  mkdirSync(PICTURES, { recursive: true });
  const app = await startApp({ env: NO_KEYRING });
  try {
    await seedVault(app, rfcAccounts(1000));
    await everyView(app, { count: 1000, focus: 'seed-500', prefix: '1000-', scroll: 0.45 });
  } finally {
    await app.close();
  }
});
