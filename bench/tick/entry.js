// The tick benchmark's page module: 1,000 accounts of mixed algorithms,
// digits and periods in S, a vault marked open, and a fixed clock the run
// moves by hand. Loaded into the real web view by run.js, and imported by
// Node for a figure side by side.
import { S, setClock, tick } from '../../windows/panel/core/index.js';
import { base32Encode } from '../../shared/totp/src/base32.js';

const ALGORITHMS = ['SHA1', 'SHA256', 'SHA512'];
const PERIODS = [30, 30, 30, 60, 15, 45, 90, 1, 300];
const LONGEST = 300000; // moving on by the longest period changes every account's step

// A fixed pseudo-random sequence, so every run benchmarks the same accounts.
let seed = 0x2545f491;
const next = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0);

function accounts(n) {
  return Array.from({ length: n }, (_, i) => ({
    id: `a${i}`,
    issuer: `Service ${i}`,
    accountName: `person${i}@example.com`,
    secret: base32Encode(new Uint8Array([10, 16, 20, 20, 32][next() % 5]).map(() => next() >>> 24)),
    algorithm: ALGORITHMS[i % ALGORITHMS.length],
    digits: next() % 3 === 0 ? 8 : 6,
    period: PERIODS[next() % PERIODS.length],
  }));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * Times `rounds` ticks of each kind over n accounts; answers milliseconds
 * (median and best) for: every step changed, every step changed with the
 * next code shown, and no step changed.
 */
export async function run(n = 1000, rounds = 9) {
  let wall = Date.UTC(2025, 0, 1, 12, 0, 0);
  setClock({ now: () => wall });
  S.accounts = accounts(n);
  S.codes.clear();
  S.unlocked = { benchmark: true }; // the codes only ask whether a vault is open
  await tick(true);
  // The web view's timer is coarse (about 1 ms): a cheap tick is timed over many calls.
  const time = async (prepare, repeat = 1) => {
    const spent = [];
    for (let r = 0; r < rounds; r++) {
      prepare();
      const start = performance.now();
      for (let i = 0; i < repeat; i++) await tick();
      spent.push((performance.now() - start) / repeat);
    }
    return { median: median(spent), best: Math.min(...spent) };
  };
  const figures = {};
  S.ui.showNext = false;
  figures.everyStep = await time(() => (wall += LONGEST));
  figures.noStep = await time(() => {}, 200);
  S.ui.showNext = true;
  figures.everyStepWithNext = await time(() => (wall += LONGEST));
  S.ui.showNext = false;
  const made = S.accounts.filter((a) => S.codes.get(a.id)?.code).length;
  S.unlocked = null;
  return { accounts: n, rounds, made, figures };
}
