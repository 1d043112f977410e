// Start-up: the program and the floor program (a bare GTK window with a WebKitGTK web view
// showing an empty page, floor.cpp) launched in turn, after one warm-up launch of each: the
// time from the process's own start to the page's load event, and then, once the web
// processes have settled, the memory of the process with every process below it, as PSS
// (shared pages divided among their users) and RSS. Also, taken in the same turns, what users
// feel: the program opening a kept vault of 1,000 accounts (no passphrase, no PIN), from its
// start to the first code on the accounts page, and its memory with those accounts shown.
// Needs a display and the test build.
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp, freshDirs, PROGRAM } from '../../tests/e2e/harness.js';
import { seedVault, rfcAccounts } from '../../tests/e2e/seed-vault.js';
import { row, summary } from '../lib/stats.js';

const STAMP = fileURLToPath(new URL('stamp', import.meta.url));
const FLOOR = fileURLToPath(new URL('../../build/startup_floor', import.meta.url));
const SETTLE_MS = 1000;
const VAULT_ACCOUNTS = 1000;
// No Secret Service: the vault's key is kept under the device key, as on a desktop without one.
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/** Summed Pss and Rss of the processes, in MiB. */
function memoryMiB(pids) {
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      /* gone meanwhile, or a kernel thread */
    }
  }
  return { rss: rss / 1024, pss: pss / 1024 };
}

/** The page's load event as wall-clock milliseconds, once it has happened. */
async function loadEventAt() {
  for (;;) {
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav?.loadEventStart > 0) return performance.timeOrigin + nav.loadEventStart;
    if (performance.timing?.loadEventStart > 0) return performance.timing.loadEventStart;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** When the accounts page first showed a code (the page's performance mark), as wall-clock milliseconds. */
async function firstCodeAt() {
  for (let waited = 0; waited < 120000; waited += 10) {
    const mark = performance.getEntriesByName('quorvane-first-code')[0];
    if (mark) return performance.timeOrigin + mark.startTime;
    if (!document.getElementById('lock').hidden && document.querySelector('#lock input')) throw new Error('the kept vault asked for a passphrase');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  throw new Error('no code shown');
}

async function launch({ program, readyScript, dirs, env = {}, until = loadEventAt }) {
  const app = await startApp({ program: STAMP, env: { ...env, QUORVANE_BENCH_PROGRAM: program }, readyScript, dirs });
  try {
    const started = Number(readFileSync(join(app.state, 'started'), 'utf8').trim().replace(',', '.')) * 1000;
    const loaded = await app.evaluate(until);
    await sleep(SETTLE_MS);
    return { ms: loaded - started, ...memoryMiB(app.processTree()) };
  } finally {
    await app.close();
  }
}

const OURS = { program: PROGRAM };
const BARE = { program: FLOOR, readyScript: 'return document.readyState === "complete"' };

/** A profile holding a kept vault of VAULT_ACCOUNTS accounts, opened once through the door. */
async function keptVault() {
  const dirs = freshDirs();
  const app = await startApp({ dirs, env: NO_KEYRING });
  try {
    await seedVault(app, rfcAccounts(VAULT_ACCOUNTS), { ui: { view: 'tiles' } });
  } finally {
    await app.close();
  }
  return dirs;
}

/**
 * Rows for the program, the floor and their difference pair by pair, in time, PSS and RSS;
 * and the program with a kept vault of 1,000 accounts, to its first code.
 */
export async function measureStartup({ rounds = 7 } = {}) {
  const dirs = await keptVault();
  const FULL = { program: PROGRAM, dirs, env: NO_KEYRING, until: firstCodeAt };
  try {
    return await measureRounds(rounds, FULL);
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
}

async function measureRounds(rounds, FULL) {
  await launch(OURS); // warm-up: files in the page cache, fonts and shaders made
  await launch(BARE);
  await launch(FULL);
  const pairs = [];
  for (let r = 0; r < rounds; r++) pairs.push({ ours: await launch(OURS), bare: await launch(BARE), full: await launch(FULL) });
  const rows = [];
  const figure = (what, key, unit) => {
    const ours = pairs.map((p) => p.ours[key]);
    const bare = pairs.map((p) => p.bare[key]);
    const ratio = summary(ours).median / summary(bare).median;
    rows.push(
      row(`${what}, Quorvane`, ours, unit),
      row(`${what}, floor`, bare, unit),
      row(`${what}, Quorvane − floor, per pair`, pairs.map((p) => p.ours[key] - p.bare[key]), unit, {
        versus: { text: '÷ floor', ratio },
      }),
    );
  };
  figure('start-up, process start to load event', 'ms', 'ms');
  figure('memory of the process tree, PSS', 'pss', 'MiB');
  figure('memory of the process tree, RSS', 'rss', 'MiB');
  const full = (what, key, unit) =>
    row(what, pairs.map((p) => p.full[key]), unit, {
      versus: { text: '÷ floor', ratio: summary(pairs.map((p) => p.full[key])).median / summary(pairs.map((p) => p.bare[key])).median },
    });
  rows.push(
    full(`launch to the first code, kept vault of ${VAULT_ACCOUNTS.toLocaleString('en')} accounts, Quorvane`, 'ms', 'ms'),
    full(`memory of the process tree, PSS, ${VAULT_ACCOUNTS.toLocaleString('en')} accounts shown`, 'pss', 'MiB'),
    full(`memory of the process tree, RSS, ${VAULT_ACCOUNTS.toLocaleString('en')} accounts shown`, 'rss', 'MiB'),
  );
  return { rows, problems: [] };
}
