// Copying codes and setup links, and wiping the clipboard afterwards. The
// text goes on the clipboard through the host's clip_write, which marks it
// for clipboard managers to leave alone; the wipe goes through the
// framework's clipboard clear, which never reads the clipboard. The wipe
// falls due on whichever clock gets there first: the monotonic clock, so a
// system clock set back cannot keep a code on the clipboard, and the wall
// clock, because the monotonic clock stands still while the system sleeps.

import { buildOtpauthUri } from '../../../shared/totp/src/uri.js';
import { S, CLIPBOARD_CLEAR_SECONDS } from './state.js';
import { now, monotonic, later, cancel } from './clock.js';
import { nativeInvoke, clearClipboard } from './bridge.js';
import { persist } from './save-queue.js';
import { ask, toast, codeCopied } from './screens.js';
import { setCoreHooks } from './core-hooks.js';
import { labelOf, textOf } from './accounts.js';
import { currentEntry, isMasked, reveal } from './codes.js';

export const BLOCKED = 'The clipboard is blocked.';
const CLEAR_MS = CLIPBOARD_CLEAR_SECONDS * 1000;

/**
 * Puts a text on the clipboard through the host; rejects when that failed.
 * It schedules no wipe itself.
 * @param {string} text
 */
export async function writeClipboard(text) {
  const invoke = nativeInvoke();
  if (!invoke) throw new Error('no host');
  await invoke('clip_write', { text });
}

// Counts the wipes scheduled, so a wipe (or its timer) can tell whether a
// later copy has scheduled one of its own meanwhile: due times may be equal.
let scheduled = 0;
// The pending wipe's due time on the wall clock (S.clip.due holds it on the monotonic clock).
let dueWall = 0;

/** Empties the clipboard; the wipe stays due when that fails. */
async function wipe() {
  const mine = scheduled;
  cancel(S.clip.timer);
  S.clip.timer = 0;
  try {
    await clearClipboard();
  } catch {
    return; // stays due: the next focus or forced call tries again
  }
  // A copy made while the clear ran has its own wipe pending.
  if (scheduled === mine) S.clip.due = 0;
}

/**
 * Starts (or restarts) the one pending wipe, 30 seconds from now. With the
 * preference clearClipboard off and not always, no wipe is pending
 * afterwards, not even one left by an earlier copy.
 * @param {boolean} always a setup link: wiped whatever the preference
 */
export function scheduleClipboardClear(always = false) {
  cancel(S.clip.timer);
  S.clip.timer = 0;
  const mine = ++scheduled;
  if (!S.ui.clearClipboard && !always) {
    S.clip.due = 0;
    return;
  }
  S.clip.due = monotonic() + CLEAR_MS;
  dueWall = now() + CLEAR_MS;
  S.clip.timer = later(() => {
    if (scheduled === mine) wipe();
  }, CLEAR_MS);
}

/**
 * After a failed write: the text may be on the clipboard all the same (a
 * write can fail after placing it), so a wipe is still due. A wipe left
 * pending by an earlier copy is never dropped by a failed one.
 */
function clearAfterFailure(always) {
  if (always || S.ui.clearClipboard) scheduleClipboardClear(always);
}

/**
 * Wipes the clipboard when a wipe is due, or at once with force when one is
 * pending. Never rejects: a failed wipe stays due.
 * @param {boolean} force
 */
export async function flushClipboard(force = false) {
  if (!S.clip.due) return;
  if (!force && monotonic() < S.clip.due && now() < dueWall) return;
  await wipe();
}

/**
 * Copies the account's current code. A hidden code is revealed by the first
 * press and copied by a later one. A copy counts one use, saved without a
 * stamp and without a sync.
 * @returns {Promise<boolean>} true once the code is on the clipboard
 */
export async function copyCode(account) {
  const cantMake = () => {
    toast(`Can’t make a code for ${textOf(account.issuer) || 'this account'}.`, 'err');
    return false;
  };
  const shown = S.codes.get(account.id);
  if (!shown || shown.error) return cantMake();
  if (isMasked(account)) {
    reveal(account);
    return false;
  }
  const entry = await currentEntry(account);
  if (!entry || entry.error) return cantMake();
  try {
    await writeClipboard(entry.code);
  } catch {
    clearAfterFailure(false);
    toast(BLOCKED, 'err');
    return false;
  }
  scheduleClipboardClear();
  codeCopied(account);
  account.uses = (Number.isFinite(account.uses) ? account.uses : 0) + 1;
  persist().catch(() => {}); // the next save carries the count
  return true;
}

/**
 * After a warning, copies the account's setup link; it is always wiped
 * 30 seconds later, and counts no use.
 * @returns {Promise<boolean>} true once the link is on the clipboard
 */
export async function copySetupLink(account) {
  const label = labelOf(account);
  const sure = await ask({
    title: `Copy the setup link for ${label}?`,
    body: `Anyone with this link can make ${label}’s codes. The clipboard clears in ${CLIPBOARD_CLEAR_SECONDS} s.`,
    confirm: 'Copy link',
  });
  if (!sure) return false;
  try {
    await writeClipboard(buildOtpauthUri(account));
  } catch {
    clearAfterFailure(true);
    toast(BLOCKED, 'err');
    return false;
  }
  scheduleClipboardClear(true);
  toast('Setup link copied');
  return true;
}

setCoreHooks({ flushClipboard });
