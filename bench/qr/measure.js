// Reading QR codes in the real web view: readQr on a 4K screenshot whose small
// code sits in one corner (found only by the tile search), on one with no code
// (every look made), and on a small picture; with the longest time the window's
// thread was held in one piece meanwhile, and what turning a 4K PNG into a
// bitmap holds it for alone. Every code is checked. Runs in the web view only
// (it needs the engine's image decoder and canvas).
import { readPicture, decodeHold, LINK } from '../../tests/e2e/pages/qr-entry.js';
import { row } from '../lib/stats.js';

const CASES = [
  ['4K screenshot, small code in a corner', 'small4k', LINK],
  ['4K screenshot, no code (every look)', 'empty4k', null],
  ['600×400 picture with a code', 'plain', LINK],
];

/** Rows for reading each picture and for the decode alone, and the reads that gave the wrong text. */
export async function measureQr({ rounds = 5, where }) {
  const rows = [];
  const problems = [];
  for (const [label, name, expected] of CASES) {
    const runs = [];
    for (let r = 0; r < rounds; r++) runs.push(await readPicture(name));
    for (const run of runs) if (run.text !== expected) problems.push(`${where}, readQr of the ${label}: ${run.text} instead of ${expected}`);
    rows.push(
      row(`readQr, ${label} (${where})`, runs.map((run) => run.ms), 'ms'),
      row(`  longest hold of the window's thread meanwhile`, runs.map((run) => run.longest), 'ms'),
    );
  }
  const holds = [];
  for (let r = 0; r < rounds; r++) holds.push(await decodeHold());
  rows.push(row(`4K PNG to a bitmap, drawn once: longest hold (${where})`, holds.map((hold) => hold.longest), 'ms'));
  return { rows, problems: problems.slice(0, 10) };
}
