// QR reading benchmark: the time readQr takes in the real program on a 4K
// screenshot whose small code sits in one corner (found only by the tile
// search), and the longest time the window's thread was held in one piece
// meanwhile. Run under a display: bench/qr/run.sh (which provides one).
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { startApp } from '../../tests/e2e/harness.js';

const ROUNDS = Number(process.env.ROUNDS || 5);
const CASES = [
  ['4K, small code in a corner', 'small4k'],
  ['4K, no code (all 14 looks)', 'empty4k'],
  ['600x400 with a code', 'plain'],
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const app = await startApp();
try {
  await app.loadModule('tests/e2e/pages/qr-entry.js');
  for (const [label, name] of CASES) {
    const runs = [];
    for (let round = 0; round < ROUNDS; round++) {
      runs.push(await app.evaluate(async (n) => __test__.readPicture(n), name));
    }
    const found = runs.every((r) => r.text !== null);
    const ms = median(runs.map((r) => r.ms));
    const longest = Math.max(...runs.map((r) => r.longest));
    console.log(`${label.padEnd(30)} readQr ${String(ms).padStart(6)} ms (median of ${ROUNDS})   longest hold ${String(longest).padStart(5)} ms   ${found ? 'found' : 'none'}`);
  }
  const holds = [];
  for (let round = 0; round < ROUNDS; round++) holds.push(await app.evaluate(async () => __test__.decodeHold()));
  console.log(`4K PNG to a bitmap, drawn once:  ${median(holds.map((r) => r.ms))} ms (median)   longest hold ${Math.max(...holds.map((r) => r.longest))} ms`);
  const costs = [];
  for (let round = 0; round < ROUNDS; round++) costs.push(await app.evaluate(async () => __test__.lookCost()));
  const part = (key) => `${key} ${median(costs.map((c) => c[key]))} ms`;
  console.log(`one look at 4K, median parts:   ${['decode', 'setUp', 'draw', 'read', 'decoder'].map(part).join(', ')}`);
} finally {
  await app.close();
}
