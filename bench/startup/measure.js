// Start-up: the program and the floor program (a bare GTK window with a WebKitGTK web view
// showing an empty page, floor.cpp) launched in turn, after one warm-up launch of each: the
// time from the process's own start to the page's load event, and then, once the web
// processes have settled, the memory of the process with every process below it, as PSS
// (shared pages divided among their users) and RSS. Needs a display and the test build.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp, PROGRAM } from '../../tests/e2e/harness.js';
import { row, summary } from '../lib/stats.js';

const STAMP = fileURLToPath(new URL('stamp', import.meta.url));
const FLOOR = fileURLToPath(new URL('../../build/startup_floor', import.meta.url));
const SETTLE_MS = 1000;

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

async function launch({ program, readyScript }) {
  const app = await startApp({ program: STAMP, env: { QUORVANE_BENCH_PROGRAM: program }, readyScript });
  try {
    const started = Number(readFileSync(join(app.state, 'started'), 'utf8').trim().replace(',', '.')) * 1000;
    const loaded = await app.evaluate(loadEventAt);
    await sleep(SETTLE_MS);
    return { ms: loaded - started, ...memoryMiB(app.processTree()) };
  } finally {
    await app.close();
  }
}

const OURS = { program: PROGRAM };
const BARE = { program: FLOOR, readyScript: 'return document.readyState === "complete"' };

/** Rows for the program, the floor and their difference pair by pair, in time, PSS and RSS. */
export async function measureStartup({ rounds = 7 } = {}) {
  await launch(OURS); // warm-up: files in the page cache, fonts and shaders made
  await launch(BARE);
  const pairs = [];
  for (let r = 0; r < rounds; r++) pairs.push({ ours: await launch(OURS), bare: await launch(BARE) });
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
  return { rows, problems: [] };
}
