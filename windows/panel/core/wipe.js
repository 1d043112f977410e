// Forgetting the vault: in memory (wipeMemory), on this device (wipeDevice),
// and signing out after a last sync.

import { S, VAULT_KEY, PHOTO_KEY, OLD_NAMES_KEY, syncStart, nextVaultGen, vaultGen } from './state.js';
import { removeLocal } from './storage.js';
import { saveUi } from './prefs.js';
import { cancel, now, sleep } from './clock.js';
import { forgetLegacyKeep } from './kept-key.js';
import { DEVICE, ask, closeOverlays, forgetRows, showLock, toast } from './screens.js';
import { cancelSync, syncNow, syncReady, syncMessage } from './cloud.js';
import { savePin, flushClipboard } from './core-hooks.js';

// The preferences that belong to one vault and go with it.
const PER_VAULT_UI = { lastBackup: '', backupSeen: 0, focus: '', username: '', avatar: '', usernamePending: false, profileStamp: 0 };

/**
 * Forgets the open vault and everything made from it in memory. It starts a
 * new vault generation, so work still under way for the old vault (a save, a
 * code pass, a sync) drops its result instead of writing it back. The stored
 * envelope, the preferences, a pending clipboard wipe and storage stay.
 */
export function wipeMemory() {
  nextVaultGen();
  S.unlocked = null;
  S.accounts = [];
  S.codes.clear();
  forgetRows();
  for (const timer of S.revealed.values()) cancel(timer);
  S.revealed.clear();
  S.deleted = Object.create(null);
  S.groups = [];
  S.groupsAt = 0;
  S.syncCred = null;
  S.serverKey = null;
  S.metaPending = false;
  S.pinLocked = false;
  cancelSync();
  S.sync = syncStart();
}

/**
 * Removes this device's vault, its 1.x kept keys, the PIN, the photo, the
 * usernames left to release and the per-vault preferences, then forgets the vault in memory. The device key
 * stays: it wraps nothing once the vault is gone.
 */
export function wipeDevice() {
  try {
    removeLocal(VAULT_KEY);
  } catch {
    // Storage refused: nothing more can be done here.
  }
  forgetLegacyKeep();
  savePin(null);
  S.envelope = null;
  for (const [key, value] of Object.entries(PER_VAULT_UI)) S.ui[key] = value;
  try {
    removeLocal(PHOTO_KEY);
    removeLocal(OLD_NAMES_KEY);
  } catch {
    // As above.
  }
  saveUi();
  wipeMemory();
}

/**
 * Why this device's changes may not all be in the cloud, after one last
 * quiet sync; '' when they are.
 * @returns {Promise<string>}
 */
export async function syncBeforeWipe() {
  if (!syncReady()) return `This ${DEVICE} can’t sync right now.`;
  while (S.sync.busy) await sleep(100);
  const started = now();
  try {
    await syncNow({ quiet: true });
  } catch (error) {
    return syncMessage(error);
  }
  if (S.sync.join) return `Your account holds another vault this ${DEVICE} hasn’t joined.`;
  if (S.sync.error) return S.sync.error;
  if (S.sync.lastSync < started) return 'The last sync didn’t finish.';
  return '';
}

/**
 * Sign-out with a last sync: asks, syncs, asks again (with the word "delete"
 * typed) when something may be lost, then wipes this device's copy. Nothing
 * is wiped when the vault in memory changed while it asked or synced (another
 * window replaced it): the person agreed to lose this vault, not that one.
 * @param {string} title "Sign out?" or "Forgot your PIN?"
 * @returns {Promise<boolean>} true when signed out
 */
export async function signOut(title) {
  const gen = vaultGen();
  const sure = await ask({
    title,
    body: `Signs out after a last sync and removes this ${DEVICE}’s copy. Sign in again to get it back.`,
    confirm: 'Sign out',
    danger: true,
  });
  if (!sure || gen !== vaultGen()) return false;
  const reason = await syncBeforeWipe();
  if (gen !== vaultGen()) return false;
  if (reason) {
    const anyway = await ask({
      title: 'Sign out anyway?',
      body: `${reason} Accounts only on this ${DEVICE} will be lost.`,
      confirm: 'Sign out',
      danger: true,
      typeWord: 'delete',
    });
    if (!anyway || gen !== vaultGen()) return false;
  }
  try {
    await flushClipboard(true);
  } catch {
    // A wipe that failed stays due and is tried again on focus.
  }
  if (gen !== vaultGen()) return false;
  closeOverlays();
  wipeDevice();
  showLock('signin');
  toast('Signed out');
  return true;
}
