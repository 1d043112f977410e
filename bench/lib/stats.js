// Timing and the rows of the benchmark table. Browser-capable (performance.now
// only), so the same code times in Node and in the web view.

/** Smallest, middle and largest of the samples. */
export function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { min: sorted[0], median, max: sorted[sorted.length - 1] };
}

/** A run shorter than this is timed in a batch: the web view's clock moves in 1 ms steps. */
const ALONE_MS = 5;
/** How long a batch runs at least. */
const BATCH_MS = 25;

/**
 * Milliseconds per run of `step` (an async function; `prepare`, run before each
 * step, is timed with it and must be cheap), `rounds` samples after one
 * warm-up run. A step that takes under 5 ms is timed in batches of about
 * 25 ms, each sample the batch's time divided by its runs.
 */
export async function sample(step, { rounds = 9, prepare = () => {} } = {}) {
  prepare();
  let start = performance.now();
  await step();
  const once = performance.now() - start;
  const batch = once >= ALONE_MS ? 1 : Math.ceil(BATCH_MS / Math.max(once, 0.05));
  const samples = [];
  for (let r = 0; r < rounds; r++) {
    start = performance.now();
    for (let i = 0; i < batch; i++) {
      prepare();
      await step();
    }
    samples.push((performance.now() - start) / batch);
  }
  return samples;
}

/** Milliseconds one run of `step` takes. */
export async function timeOnce(step) {
  const start = performance.now();
  const value = await step();
  return { ms: performance.now() - start, value };
}

/**
 * A row of the table. `limit`: the median must be at most this (in `unit`),
 * and the ratio is median / limit. `versus`: a comparison instead, as
 * { text, ratio, limit? }: the ratio is the figure against what it is
 * compared with, held when it is at most `limit` (no limit: nothing to hold).
 */
export function row(what, samples, unit, { limit, versus } = {}) {
  const figures = { what, ...summary(samples), unit, target: '—', ratio: null, holds: null };
  if (limit !== undefined) {
    return { ...figures, target: `≤ ${limit.toLocaleString('en')} ${unit}`, ratio: figures.median / limit, holds: figures.median <= limit };
  }
  if (versus) {
    const holds = versus.limit === undefined ? null : versus.ratio <= versus.limit;
    return { ...figures, target: versus.text, ratio: versus.ratio, holds };
  }
  return figures;
}
