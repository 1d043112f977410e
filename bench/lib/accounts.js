// The benchmarks' 1,000 accounts: mixed SHA1/SHA256/SHA512, 6 and 8 digits,
// periods from 1 to 300 seconds and secrets of 10 to 64 bytes, from a fixed
// pseudo-random sequence so that every run measures the same accounts.
import { base32Encode } from '../../shared/totp/src/base32.js';

const ALGORITHMS = ['SHA1', 'SHA256', 'SHA512'];
const PERIODS = [30, 30, 30, 60, 15, 45, 90, 1, 300];
const SECRET_BYTES = [10, 16, 20, 20, 32, 64];

/** Moving on by this many milliseconds changes every account's time step. */
export const LONGEST_PERIOD_MS = 300000;

export function benchAccounts(n) {
  let seed = 0x2545f491;
  const next = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0);
  return Array.from({ length: n }, (_, i) => ({
    id: `a${i}`,
    issuer: `Service ${i}`,
    accountName: `person${i}@example.com`,
    secret: base32Encode(new Uint8Array(SECRET_BYTES[next() % SECRET_BYTES.length]).map(() => next() >>> 24)),
    algorithm: ALGORITHMS[i % ALGORITHMS.length],
    digits: next() % 3 === 0 ? 8 : 6,
    period: PERIODS[next() % PERIODS.length],
  }));
}
