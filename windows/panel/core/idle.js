// Locking the open vault behind the PIN screen: by hand, and after a minute
// without input. The minute is measured on both clocks, and the longer count
// wins: the monotonic clock, so a system clock set back cannot keep the vault
// unlocked, and the wall clock, because the monotonic clock (CLOCK_MONOTONIC
// under WebKitGTK) stands still while the system sleeps, and a laptop closed
// within the minute must still come back locked.
//
// S.lastActive keeps the wall-clock time of the last input, as every input
// handler writes it. The time between inputs is taken from the monotonic
// clock: markActive notes both; a stamp written by anyone else is placed on
// the monotonic clock when it is first seen, by its distance from now on the
// wall clock (never before the input seen last, never in the future).

import { S, isOpen } from './state.js';
import { now, monotonic } from './clock.js';
import { closeOverlays, showLock } from './screens.js';
import { flushClipboard } from './core-hooks.js';
import { pinOn } from './pin.js';

/** Time without input after which an open vault with a PIN locks. */
export const PIN_AWAY_MS = 60000;

let seenStamp = null; // the S.lastActive value last seen
let activeAt = -Infinity; // when that input was, on the monotonic clock

/** Notes an input now (keys, pointer, wheel, a vault opening). */
export function markActive() {
  S.lastActive = now();
  seenStamp = S.lastActive;
  activeAt = monotonic();
}

/** Milliseconds since the last input: the longer of the monotonic and the wall-clock counts. */
export function awayFor() {
  const mono = monotonic();
  const ago = Math.max(0, now() - S.lastActive) || 0;
  if (S.lastActive !== seenStamp) {
    seenStamp = S.lastActive;
    activeAt = Math.min(mono, Math.max(activeAt, mono - ago));
  }
  return Math.max(mono - activeAt, ago);
}

/**
 * Shows the PIN screen over the open vault: overlays close, S.pinLocked is
 * set at once (so nothing opens a dialog over it), a pending clipboard wipe
 * runs now, then the door shows. Nothing without an open vault, without a
 * PIN, or when it shows already.
 */
export async function lockNow() {
  if (!isOpen() || S.pinLocked || !pinOn()) return;
  closeOverlays();
  S.pinLocked = true;
  try {
    await flushClipboard(true);
  } catch {
    // A wipe that failed stays due; the door shows all the same.
  }
  showLock('pin');
}

/**
 * Locks when the person has been away a minute: only with an open vault on
 * the main screen, not already locked, and a PIN set. Called by the beat,
 * window focus and the page becoming visible.
 */
export async function checkIdle() {
  if (!isOpen() || S.pinLocked || S.screen !== 'main' || !pinOn()) return;
  if (awayFor() >= PIN_AWAY_MS) await lockNow();
}
