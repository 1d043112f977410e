#!/usr/bin/env node
// One tick's worth of codes for 1,000 accounts (mixed SHA1/SHA256/SHA512,
// 6 and 8 digits, periods 30, 60 and others), made the way the panel makes
// them: one account after another, each awaited. Side by side with the npm
// library otpauth making the same codes; every code must agree, else the
// run exits with status 1.
//
// Run: node bench/codes/bench.js [accounts] [rounds]

import * as OTPAuth from 'otpauth';
import { base32Encode } from '../../shared/totp/src/base32.js';
import { generateTotp } from '../../shared/totp/src/totp.js';

const ACCOUNTS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 9);

const ALGORITHMS = ['SHA1', 'SHA256', 'SHA512'];
const PERIODS = [30, 30, 30, 60, 15, 45, 90, 1, 300];
const SECRET_BYTES = [10, 16, 20, 20, 32, 64];

// A fixed pseudo-random sequence, so every run benchmarks the same accounts.
let seed = 0x2545f491;
const next = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0);

const accounts = Array.from({ length: ACCOUNTS }, (_, i) => {
  const bytes = new Uint8Array(SECRET_BYTES[next() % SECRET_BYTES.length]).map(() => next() >>> 24);
  return {
    issuer: `Service ${i}`,
    accountName: `person${i}@example.com`,
    secret: base32Encode(bytes),
    algorithm: ALGORITHMS[i % ALGORITHMS.length],
    digits: next() % 3 === 0 ? 8 : 6,
    period: PERIODS[next() % PERIODS.length],
  };
});

// otpauth as it is normally used: objects built once, codes made on demand.
const theirs = accounts.map(
  (a) =>
    new OTPAuth.TOTP({
      issuer: a.issuer,
      label: a.accountName,
      secret: OTPAuth.Secret.fromBase32(a.secret),
      algorithm: a.algorithm,
      digits: a.digits,
      period: a.period,
    }),
);

async function ourTick(nowMs) {
  const codes = new Array(accounts.length);
  for (let i = 0; i < accounts.length; i++) codes[i] = (await generateTotp(accounts[i], nowMs)).code;
  return codes;
}

function theirTick(nowMs) {
  const codes = new Array(theirs.length);
  for (let i = 0; i < theirs.length; i++) codes[i] = theirs[i].generate({ timestamp: nowMs });
  return codes;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const base = Date.now();
const ours = [];
const lib = [];
let disagreements = 0;

await ourTick(base); // warm-up
theirTick(base);
for (let round = 0; round < ROUNDS; round++) {
  const nowMs = base + round * 30_000 + 777;
  let start = performance.now();
  const a = await ourTick(nowMs);
  ours.push(performance.now() - start);
  start = performance.now();
  const b = theirTick(nowMs);
  lib.push(performance.now() - start);
  for (let i = 0; i < a.length; i++) {
    if (a[i] === b[i]) continue;
    if (disagreements++ < 10) {
      const { algorithm, digits, period } = accounts[i];
      console.error(`disagreement: account ${i} (${algorithm}, ${digits} digits, period ${period}) at ${nowMs}: ${a[i]} vs otpauth ${b[i]}`);
    }
  }
}

const fmt = (ms) => ms.toFixed(2).padStart(8);
console.log(`codes for ${ACCOUNTS} accounts per tick, median of ${ROUNDS} rounds (Node ${process.versions.node})`);
console.log(`  codes engine (Web Crypto, async) ${fmt(median(ours))} ms/tick`);
console.log(`  otpauth ${OTPAuth.version.padEnd(7)} (node:crypto, sync)  ${fmt(median(lib))} ms/tick`);
if (disagreements > 0) {
  console.error(`${disagreements} codes disagree with otpauth`);
  process.exitCode = 1;
} else {
  console.log(`  all ${ACCOUNTS * ROUNDS} codes agree with otpauth`);
}
