// The accounts page in the real program with 1,000 accounts (a vault seeded through the door,
// the list view, Reduce motion on so no entrance runs): a redraw that changes nothing (a filter
// chip pressed again), a full redraw (the view changed, so every row is built again), and the
// repaint of every code cell (Hide codes pressed: the same paint a tick makes, with every digit
// changed), that last one also after every row was scrolled into view once. Each time runs from
// the press to the end of the layout that follows (style and layout included; the drawing of
// the frame, done after, is not).
import { startApp } from '../../tests/e2e/harness.js';
import { seedVault, rfcAccounts } from '../../tests/e2e/seed-vault.js';
import { until } from '../../tests/e2e/input.js';
import { row } from '../lib/stats.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/** The targets, in milliseconds: a frame for a redraw or a repaint, a quarter second for building every row. */
const ACCOUNTS_LIMITS = { same: 16, full: 250, cells: 16 };

// In the page: one press timed to the end of the layout after it ('same': a filter chip pressed
// again; 'hide': Hide codes; 'Tiles' or 'List': the view changed), then a pause.
async function timeInPage(what) {
  const list = document.getElementById('list');
  const start = performance.now();
  if (what === 'same') document.querySelector('#chips .chip').click();
  else if (what === 'hide') document.getElementById('hide').click();
  else {
    document.getElementById('view').click();
    [...document.querySelectorAll('.menu:popover-open button')].find((b) => b.textContent.trim() === what).click();
  }
  void list.offsetHeight;
  const ms = performance.now() - start;
  await new Promise((resolve) => setTimeout(resolve, 60));
  return ms;
}

// In the page: how many rows the list holds and how many show a code.
async function countRows() {
  return [document.querySelectorAll('#list .acct').length, document.querySelectorAll('#list .acct .cells').length];
}

// In the page: up to 20 screens further down, a pause after each for the rows to fill in; true
// at the end of the list.
async function scrollOn() {
  const list = document.getElementById('list');
  for (let screens = 0; screens < 20; screens++) {
    if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) return true;
    list.scrollTop += list.clientHeight;
    await new Promise((resolve) => setTimeout(resolve, 80));
  }
  return false;
}

/** Rows of the accounts page's redraws with `accounts` accounts, timed in the real web view. */
export async function measureAccounts({ accounts = 1000, rounds = 7 } = {}) {
  const app = await startApp({ env: NO_KEYRING });
  try {
    await seedVault(app, rfcAccounts(accounts), { ui: { view: 'list', calm: true } });
    await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct .cells[data-code]').length), (n) => n > 0, 'the codes', 60000);
    const time = (what) => app.evaluate(timeInPage, what);
    const got = { same: [], full: [], cells: [] };
    for (let r = 0; r < rounds; r++) {
      got.same.push(await time('same'));
      got.cells.push(await time('hide'), await time('hide'));
      got.full.push(await time('Tiles'), await time('List'));
    }
    const [shown] = await app.evaluate(countRows);
    // Every row filled in: the list scrolled through to its end, a screen at a time.
    for (let steps = 0; steps < accounts && !(await app.evaluate(scrollOn)); steps++);
    const all = { cells: [] };
    for (let r = 0; r < rounds; r++) all.cells.push(await time('hide'), await time('hide'));
    const [, filled] = await app.evaluate(countRows);
    const problems = [];
    if (shown !== accounts) problems.push(`the list showed ${shown} of ${accounts} accounts`);
    if (filled !== accounts) problems.push(`after scrolling through, ${filled} of ${accounts} rows showed a code`);
    const n = accounts.toLocaleString('en');
    return {
      rows: [
        row(`accounts page, ${n} accounts: redraw, nothing changed`, got.same, 'ms', { limit: ACCOUNTS_LIMITS.same }),
        row(`accounts page, ${n} accounts: full redraw, every row built (view changed)`, got.full, 'ms', { limit: ACCOUNTS_LIMITS.full }),
        row(`accounts page, ${n} accounts: repaint, every code cell changed`, got.cells, 'ms', { limit: ACCOUNTS_LIMITS.cells }),
        row(`accounts page, ${n} accounts: the same, every row scrolled into view once`, all.cells, 'ms', { limit: ACCOUNTS_LIMITS.cells }),
      ],
      problems,
    };
  } finally {
    await app.close();
  }
}
