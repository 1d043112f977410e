// Start-up benchmark: for the real program and for a bare GTK/WebKitGTK window, the time from
// launch to the page's load event and the memory of the process with its web processes.
// Run under a display: bench/startup/run (which provides one).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startApp, PROGRAM } from '../../tests/e2e/harness.js';

const ROUNDS = Number(process.env.ROUNDS || 5);
const FLOOR = fileURLToPath(new URL('../../build/startup_floor', import.meta.url));

function memoryKiB(pids) {
  let rss = 0, pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      /* gone meanwhile */
    }
  }
  return { rss, pss };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(name, options) {
  const launch = [], memory = [];
  for (let round = 0; round < ROUNDS; round++) {
    const started = performance.now();
    const app = await startApp(options);
    launch.push(performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, 1000)); // let the web processes settle
    memory.push(memoryKiB(app.processTree()));
    await app.close();
  }
  const rss = median(memory.map((m) => m.rss)), pss = median(memory.map((m) => m.pss));
  console.log(`${name.padEnd(28)} launch→load ${median(launch).toFixed(0).padStart(5)} ms   RSS ${(rss / 1024).toFixed(1).padStart(6)} MiB   PSS ${(pss / 1024).toFixed(1).padStart(6)} MiB`);
}

console.log(`median of ${ROUNDS} launches through WebKit's WebDriver (driver overhead included in both)`);
await measure('Quorvane', { program: PROGRAM });
await measure('bare GTK + WebKitGTK window', { program: FLOOR, readyScript: 'return document.readyState === "complete"' });
