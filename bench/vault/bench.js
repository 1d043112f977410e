#!/usr/bin/env node
// Prints the vault engine's timings in Node and inside the real web view, side by side: key
// derivation at 600,000 iterations, and sealing and opening a vault body of 1,000 accounts.
// The measuring itself is measure.js, which runs unchanged in both.
//
// Run: bench/vault/run [accounts]   (Node alone, without a display: node bench/vault/bench.js --node-only)

import { measureVault } from './measure.js';
import { startApp } from '../../tests/e2e/harness.js';

const nodeOnly = process.argv.includes('--node-only');
const accounts = Number(process.argv.find((a) => /^[0-9]+$/.test(a)) ?? 1000);
const inNode = await measureVault({ accounts });

let inView = {};
if (!nodeOnly) {
  const app = await startApp();
  try {
    await app.loadModule('bench/vault/measure.js');
    inView = await app.evaluate(async (n) => globalThis.__test__.measureVault({ accounts: n }), accounts);
  } finally {
    await app.close();
  }
}

console.log(`${'median, ms'.padEnd(40)}${'Node'.padStart(10)}${nodeOnly ? '' : 'web view'.padStart(12)}`);
for (const [name, ms] of Object.entries(inNode)) {
  const view = nodeOnly ? '' : (inView[name]?.toFixed(1) ?? '-').padStart(12);
  console.log(`${name.padEnd(40)}${ms.toFixed(1).padStart(10)}${view}`);
}
