#!/usr/bin/env node
// Times the panel core's tick over 1,000 accounts in the real web view (the
// program under WebKit's WebDriver) and in Node, when every account's time
// step changed and when none did. Prints milliseconds.
//
// Run: bench/tick/run.sh [accounts] [rounds]   (needs a built program: build/quorvane)
import { startApp } from '../../tests/e2e/harness.js';
import { run } from './entry.js';

const ACCOUNTS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 9);

function print(where, result) {
  const f = result.figures;
  const ms = (x) => `${x.median.toFixed(2).padStart(8)} ms median, ${x.best.toFixed(2).padStart(8)} ms best`;
  console.log(`${where}: ${result.accounts} accounts, ${result.rounds} rounds, ${result.made} codes made`);
  console.log(`  every step changed           ${ms(f.everyStep)}`);
  console.log(`  every step changed, + next   ${ms(f.everyStepWithNext)}`);
  console.log(`  no step changed              ${ms(f.noStep)}`);
}

const app = await startApp();
try {
  await app.loadModule('bench/tick/entry.js');
  const inView = await app.evaluate(async (n, rounds) => globalThis.__test__.run(n, rounds), ACCOUNTS, ROUNDS);
  print('web view (WebKitGTK)', inView);
} finally {
  await app.close();
}
print('Node', await run(ACCOUNTS, ROUNDS));
