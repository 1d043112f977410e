// A browser stand-in for the part of node:test the page-side tests use: cases are collected
// while the files load and run in order by runAll().
const cases = [];
const prefix = [];

export function test(name, options, fn) {
  if (typeof options === 'function') fn = options;
  cases.push({ name: [...prefix, name].join(' › '), fn });
}
export const it = test;

export function describe(name, options, fn) {
  if (typeof options === 'function') fn = options;
  prefix.push(name);
  try {
    fn();
  } finally {
    prefix.pop();
  }
}

export default test;

// Runs every collected case; resolves to [{ name, ok, error }].
export async function runAll() {
  const results = [];
  for (const { name, fn } of cases) {
    try {
      await fn({ name });
      results.push({ name, ok: true });
    } catch (error) {
      results.push({ name, ok: false, error: String(error && error.stack ? `${error.message}\n${error.stack}` : error) });
    }
  }
  return results;
}
