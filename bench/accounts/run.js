#!/usr/bin/env node
// Times the accounts page in the real program with 1,000 accounts: a redraw that changes
// nothing (a filter chip pressed again), a full redraw (the view changed, every row built
// again), and a repaint of every code cell in the list (codes hidden and shown again, which
// changes every cell as a tick that turns every code does). Each figure includes the layout
// that follows. Prints milliseconds.
//
// Run: bench/accounts/run.sh [accounts] [rounds]   (needs a built program: build/quorvane)
import { startApp } from '../../tests/e2e/harness.js';
import { seedVault, rfcAccounts } from '../../tests/e2e/seed-vault.js';
import { until } from '../../tests/e2e/input.js';

const ACCOUNTS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 7);
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

const app = await startApp({ env: NO_KEYRING });
try {
  await seedVault(app, rfcAccounts(ACCOUNTS), { ui: { view: 'list', calm: true } });
  await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n > 0, 'the accounts', 30000);
  const figures = await app.evaluate(async (rounds) => {
    const timed = (act) => {
      const start = performance.now();
      act();
      void document.getElementById('list').offsetHeight;
      return performance.now() - start;
    };
    const viewTo = (label) => () => {
      document.getElementById('view').click();
      [...document.querySelectorAll('.menu:popover-open button')].find((b) => b.textContent.trim() === label).click();
    };
    const all = () => document.querySelector('#chips .chip').click();
    const hide = () => document.getElementById('hide').click();
    const out = { same: [], full: [], cells: [] };
    for (let i = 0; i < rounds; i++) {
      out.same.push(timed(all));
      out.cells.push(timed(hide));
      hide();
      timed(viewTo('Tiles'));
      out.full.push(timed(viewTo('List')));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    return { rows: document.querySelectorAll('#list .acct').length, same: median(out.same), full: median(out.full), cells: median(out.cells) };
  }, ROUNDS);
  const ms = (x) => `${x.toFixed(2).padStart(8)} ms median`;
  console.log(`web view (WebKitGTK): ${figures.rows} accounts in the list view, ${ROUNDS} rounds`);
  console.log(`  redraw, nothing changed        ${ms(figures.same)}`);
  console.log(`  full redraw (every row built)  ${ms(figures.full)}`);
  console.log(`  repaint, every code changed    ${ms(figures.cells)}`);
} finally {
  await app.close();
}
