// What the hard-stop tests share: links pasted into the real program and imported with a real
// press, the program killed with its web processes at a chosen moment, a repeatable stream of
// moments, and the wait for the vault to open by itself after a start.
//
// Other work that saves (a sync in flight, say) gets the same treatment by calling killHard from
// its own action at a random moment and checking the vault it finds afterwards, as
// hard-stops.e2e.js does for an import: `kills()` is the count to run, `rng(seed)` the moments.
import { setTimeout as sleep } from 'node:timers/promises';
import { press, until } from './input.js';
import { transferLink, payload, entry } from '../panel/import/proto.js';

/** How many kills in a row: HARD_STOP_KILLS, else 20. */
export const kills = () => Number(process.env.HARD_STOP_KILLS) || 20;

/** From the press of Import to well after its save has reached the disk (about half a second on a
 * quiet machine), in milliseconds: the window the kills fall in. */
export const SAVE_STEPS = 1000;

/** A small repeatable random stream in [0, 1) (mulberry32). */
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const SECRET = [0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x21, 0xde, 0xad, 0xbe, 0xef]; // JBSWY3DPEHPK3PXP

/** Setup links for every issuer but the last, and a transfer link holding the last. */
export function linksFor(issuers) {
  const setup = issuers.slice(0, -1).map((issuer) => `otpauth://totp/${encodeURIComponent(issuer)}:ann?secret=JBSWY3DPEHPK3PXP&issuer=${encodeURIComponent(issuer)}`);
  const moved = issuers.at(-1);
  return [...setup, transferLink(payload(entry({ secret: SECRET, name: `${moved}:ann`, issuer: moved, algorithm: 1, digits: 1, type: 2 })))].join('\n');
}

/**
 * Pastes links for `issuers` on the main screen (the page's own paste handling opens the import
 * dialog with them), presses Import, then runs `afterPress` (which may end the program).
 */
export async function importByPaste(app, issuers, afterPress = async () => {}) {
  await app.evaluate(async (text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, linksFor(issuers));
  await until(() => app.evaluate(async () => !!document.querySelector('dialog.import[open] button.btn.green:not([disabled])')), Boolean, 'the import dialog');
  await press(app, 'dialog.import[open] button.btn.green');
  await afterPress();
}

/** What the page's toasts say now. */
export const toasts = (app) => app.evaluate(async () => [...document.querySelectorAll('#toasts .toast')].map((n) => n.textContent));

/** Waits `delay` ms, then kills the program and every web process below it at once (SIGKILL). */
export async function killHard(app, delay) {
  await sleep(delay);
  const tree = app.processTree();
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  await app.exitCode(10000).catch(() => {});
}

/** True once the vault has opened by itself (no door), false when the door stays. */
export async function vaultOpen(app, ms = 20000) {
  try {
    await until(() => app.evaluate(async () => document.getElementById('lock').hidden && !document.getElementById('app').hidden), Boolean, 'the vault open', ms);
    return true;
  } catch {
    return false;
  }
}
