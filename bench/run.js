#!/usr/bin/env node
// Runs the benchmarks and prints one table: what, min, median, max, unit, the target, the
// ratio and whether the target holds. Run through bench/run, which brings the display and
// session bus the program needs.
//   node bench/run.js [startup] [accounts] [vault] [codes] [tick] [qr] [size] [sync]   (all when none is named)
import { cpus, loadavg } from 'node:os';
import { startApp } from '../tests/e2e/harness.js';
import { measureStartup } from './startup/measure.js';
import { measureVault } from './vault/measure.js';
import { measureCodes } from './codes/measure.js';
import { measureTick } from './tick/measure.js';
import { measureSize } from './size/measure.js';
import { measureAccounts } from './accounts/measure.js';
import { measureSync } from './sync/measure.js';

const GROUPS = ['startup', 'accounts', 'vault', 'codes', 'tick', 'qr', 'size', 'sync'];
const named = process.argv.slice(2);
for (const name of named) {
  if (!GROUPS.includes(name)) {
    console.error(`unknown benchmark "${name}"; known: ${GROUPS.join(', ')}`);
    process.exit(2);
  }
}
const wanted = (group) => named.length === 0 || named.includes(group);

const VIEW = 'web view';
const NODE = `Node ${process.versions.node}`;
/** The targets, in the real web view: a tick within a frame, opening within 1.1 times a bare derivation. */
const TICK_LIMITS = { changed: 16, withNext: 32, unchanged: 1 };
const OPEN_LIMIT = 1.1;

/** The page-side measurements, run in the program's web view; each answers { rows, problems }. */
async function inView(groups) {
  if (groups.length === 0) return [];
  const app = await startApp();
  try {
    await app.loadModule('bench/page.js');
    const results = [];
    for (const group of groups) {
      const options = { where: VIEW, limits: TICK_LIMITS, openLimit: OPEN_LIMIT };
      const name = { vault: 'measureVault', codes: 'measureCodes', tick: 'measureTick', qr: 'measureQr' }[group];
      results.push([group, await app.evaluate(async (fn, o) => globalThis.__test__[fn](o), name, options)]);
    }
    return results;
  } finally {
    await app.close();
  }
}

const load = () => loadavg()[0].toFixed(1);
const loadBefore = load();
const results = new Map(GROUPS.map((group) => [group, []]));
if (wanted('startup')) results.get('startup').push(await measureStartup());
if (wanted('accounts')) results.get('accounts').push(await measureAccounts());
for (const [group, result] of await inView(['vault', 'codes', 'tick', 'qr'].filter(wanted))) results.get(group).push(result);
if (wanted('vault')) results.get('vault').push(await measureVault({ where: NODE }));
if (wanted('codes')) results.get('codes').push(await measureCodes({ where: NODE }));
if (wanted('tick')) results.get('tick').push(await measureTick({ where: NODE }));
if (wanted('size')) results.get('size').push(measureSize());
if (wanted('sync')) results.get('sync').push(await measureSync());

console.log(`${cpus().length} processors; load average (1 minute) ${loadBefore} before the run, ${load()} after it`);
const all = [...results.values()].flat();
printTable(all.flatMap((result) => result.rows));
const problems = all.flatMap((result) => result.problems);
for (const problem of problems) console.error(problem);
if (problems.length > 0) {
  console.error('the benchmarks found wrong results (above)');
  process.exitCode = 1;
}

function number(value, unit) {
  if (value === null || value === undefined) return '—';
  if (unit === 'B') return Math.round(value).toLocaleString('en');
  if (unit === '×') return value.toFixed(3);
  const digits = Math.abs(value) >= 100 ? 1 : Math.abs(value) >= 1 ? 2 : 3;
  return value.toFixed(digits);
}

function printTable(rows) {
  const head = ['what', 'min', 'median', 'max', 'unit', 'target', 'ratio', 'holds?'];
  const cells = rows.map((r) => [
    r.what,
    number(r.min, r.unit),
    number(r.median, r.unit),
    number(r.max, r.unit),
    r.unit,
    r.target,
    r.ratio === null ? '—' : r.ratio.toFixed(2),
    r.holds === null ? '—' : r.holds ? 'yes' : 'NO',
  ]);
  const widths = head.map((h, i) => Math.max(h.length, ...cells.map((c) => c[i].length)));
  const line = (c) => c.map((text, i) => (i === 0 || i === 5 ? text.padEnd(widths[i]) : text.padStart(widths[i]))).join('  ');
  console.log(line(head));
  console.log(widths.map((w) => '-'.repeat(w)).join('  '));
  for (const c of cells) console.log(line(c));
  console.log(
    '\nratio: the median against the target for a limit (≤ n), else against what the target column names;' +
      '\nholds?: the target is met (— where none is set). Times from performance.now(): 1 ms steps in the web view.',
  );
}
