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

test('each view, light and dark, full and minimum size', { timeout: 300000 }, async () => {
  mkdirSync(PICTURES, { recursive: true });
  const app = await startApp({ env: NO_KEYRING });
  try {
    await seedVault(app);
    for (const theme of ['light', 'github']) {
      for (const view of ['tiles', 'circles', 'list']) {
        await app.evaluate(async (prefs) => {
          localStorage.setItem('quorvane.ui.v1', prefs);
          location.reload();
        }, JSON.stringify({ theme, view, focus: 'seed-0', showNext: true }));
        await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n === 12, 'the accounts', 20000);
        for (const [width, height, size] of [[1120, 700, 'full'], [620, 560, 'min']]) {
          await resize(app, width, height);
          await sleep(1500); // the rows' entrance and the wash settle
          await app.screenshot(`${PICTURES}accounts-${view}-${size}-${theme}.png`);
        }
      }
    }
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
    for (const theme of ['light', 'github']) {
      for (const view of ['tiles', 'circles', 'list']) {
        await app.evaluate(async (prefs) => {
          localStorage.setItem('quorvane.ui.v1', prefs);
          location.reload();
        }, JSON.stringify({ theme, view, focus: 'seed-500', showNext: true }));
        await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n === 1000, 'the accounts', 60000);
        for (const [width, height, size] of [[1120, 700, 'full'], [620, 560, 'min']]) {
          await resize(app, width, height);
          await app.evaluate(async () => {
            const list = document.getElementById('list');
            list.scrollTop = Math.round(list.scrollHeight * 0.45);
          });
          await sleep(1500); // the rows near the screen filled in, the wash settled
          await app.screenshot(`${PICTURES}accounts-1000-${view}-${size}-${theme}.png`);
        }
      }
    }
  } finally {
    await app.close();
  }
});
