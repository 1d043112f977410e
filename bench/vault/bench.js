#!/usr/bin/env node
// Prints the vault engine's timings in Node: key derivation at 600,000
// iterations, and sealing and opening a vault body of 1,000 accounts.
// The measuring itself is measure.js, which also runs inside the web view.
//
// Run: node bench/vault/bench.js [accounts]

import { measureVault } from './measure.js';

const accounts = Number(process.argv[2] ?? 1000);
const results = await measureVault({ accounts });
for (const [name, ms] of Object.entries(results)) {
  console.log(`${name}: ${ms.toFixed(1)} ms`);
}
