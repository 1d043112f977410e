// The local vault's lifecycle: making a vault this device's (its key kept
// beside it), opening the stored vault at start, the passphrase doors'
// actions, starting without an account and entering the app.

import {
  isNewerVersion, createVault, newServerKey, unlockVault, unlockWithKey,
} from '../../../shared/vault/src/vault.js';
import { S, syncStart, vaultGen } from './state.js';
import { now } from './clock.js';
import { friendly, errorText } from './helpers.js';
import { persist, readStoredEnvelope, noteOwnEnvelope, isOwnEnvelope } from './save-queue.js';
import { keepFor, openKeep, legacyKeep, forgetLegacyKeep, lockedInKey, sameKey } from './kept-key.js';
import { wipeMemory, wipeDevice } from './wipe.js';
import { DEVICE, ask, showLock, showMain, renderSync, toast } from './screens.js';
import { scheduleSync, adoptAccount, startFresh, turnBadge, profileSync, syncMessage } from './cloud.js';
import { pinOn, tick } from './core-hooks.js';

export const NEWER_VAULT = `This ${DEVICE}’s vault was written by a newer version of Quorvane. Update Quorvane to open it.`;
export const NOT_OPENED = `This ${DEVICE}’s vault couldn’t be opened.`;
export const LEFT_AS_IS = `This ${DEVICE}’s vault was left as it is.`;
export const VAULT_CLOSED = 'The vault was closed meanwhile.';
const UNREADABLE = `This ${DEVICE}’s stored vault is damaged, so no passphrase can open it.`;

/** The question before a stored vault that did not open here is erased for another. */
export const START_OVER = Object.freeze({
  title: 'Start over?',
  body: `${NOT_OPENED} Starting over erases it from this ${DEVICE}. What you synced comes back when you sign in.`,
  confirm: 'Erase and start over',
  danger: true,
  typeWord: 'delete',
});

/** The question before the account's vault is set aside for a new one, its old passphrase forgotten. */
export const FORGOT = Object.freeze({
  title: 'Start fresh?',
  body:
    'The old codes stay locked: nobody can open them without that passphrase. You keep your sign-in, and are never ' +
    'asked for one again. If another device still shows your codes, update Quorvane there and they come back.',
  confirm: 'Start fresh',
});

/** The envelope was written by a newer version of Quorvane (the vault engine's own test). */
export function isNewerVault(envelope) {
  return !!envelope && typeof envelope === 'object' && isNewerVersion(envelope.v);
}

async function opensWith(vmk, envelope) {
  try {
    await unlockWithKey(vmk, envelope);
    return true;
  } catch {
    return false;
  }
}

/**
 * Before a vault is written over the stored one: a stored vault that this
 * page neither opened nor wrote, and that the vault key being held does not
 * open, is only replaced after the person agreed (the word "delete" typed).
 * One written by a newer version is never replaced.
 */
async function guardStored(unlocked) {
  const stored = readStoredEnvelope();
  if (!stored || isOwnEnvelope(stored)) return;
  if (isNewerVault(stored)) throw new Error(NEWER_VAULT);
  if (stored.vault && (await opensWith(unlocked.vmk, stored))) return;
  if (!(await ask(START_OVER))) throw new Error(LEFT_AS_IS);
}

/** A kept key of this same vault key that still opens here, when a new one cannot be made. */
async function stillKept(unlocked) {
  const candidates = [unlocked.envelope?.keep, S.envelope?.keep].filter((k, i, all) => k && all.indexOf(k) === i);
  for (const keep of candidates) {
    const key = await openKeep(keep);
    if (key && (await sameKey(key, unlocked.vmk))) return keep;
  }
  return null;
}

async function hold(unlocked, madeKeep) {
  const gen = vaultGen();
  await guardStored(unlocked);
  let keep = madeKeep;
  if (!keep) {
    try {
      keep = await keepFor(unlocked.vmk);
    } catch (error) {
      keep = await stillKept(unlocked);
      if (!keep) toast(friendly(error), 'err');
    }
  }
  if (gen !== vaultGen()) throw new Error(VAULT_CLOSED);
  const envelope = { ...unlocked.envelope };
  if (keep) envelope.keep = keep;
  else delete envelope.keep;
  S.unlocked = { ...unlocked, envelope };
  S.envelope = envelope;
  if (!(await persist())) throw new Error(VAULT_CLOSED);
  // Only now that the current form has landed can the 1.x copies go.
  if (keep) forgetLegacyKeep();
}

/**
 * Makes an opened or new vault this device's vault: keeps its key beside it
 * and saves both in one write. Rejects when that write failed (the 1.x kept
 * keys then stay), when the person would not let a stored vault that did not
 * open be replaced, or when the vault was closed meanwhile. When no kept key
 * can be made, the same vault key's kept key that still works is kept;
 * failing that, the vault is saved without one, with a toast.
 * @param {{vmk: CryptoKey, envelope: object, data: unknown}} unlocked
 */
export function holdVault(unlocked) {
  return hold(unlocked, null);
}

/** The stored vault opened with the kept key (or a 1.x key), or null. */
export async function keptVault(envelope = S.envelope) {
  if (!envelope || typeof envelope !== 'object' || !envelope.vault) return null;
  const key = envelope.keep ? await openKeep(envelope.keep) : await legacyKeep();
  if (!key) return null;
  try {
    return await unlockWithKey(key, envelope);
  } catch {
    return null;
  }
}

function plainMap(value) {
  const map = Object.create(null);
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    for (const [key, v] of Object.entries(value)) map[key] = v;
  }
  return map;
}

/** An opened vault's body into S, read leniently. */
export function takeVault(unlocked) {
  S.unlocked = unlocked;
  const body = unlocked.data && typeof unlocked.data === 'object' ? unlocked.data : {};
  S.accounts = Array.isArray(body.accounts) ? [...body.accounts] : [];
  S.deleted = plainMap(body.deleted);
  S.groups = Array.isArray(body.groups) ? [...body.groups] : [];
  S.groupsAt = typeof body.groupsAt === 'number' ? body.groupsAt : 0;
  S.syncCred = body.sync && typeof body.sync === 'object' ? body.sync : null;
  S.serverKey = typeof body.serverKey === 'string' && body.serverKey ? body.serverKey : null;
  S.metaPending = !!body.metaPending;
  noteOwnEnvelope(unlocked.envelope);
}

/**
 * Opens the stored vault (S.envelope) at start, and again when another
 * window replaced it: with the kept key to the codes (or the PIN screen),
 * else the door that fits.
 */
export async function openHere() {
  const gen = vaultGen();
  const stored = S.envelope;
  const current = () => gen === vaultGen() && S.envelope === stored;
  if (!stored) {
    showLock('signin');
    return;
  }
  if (isNewerVault(stored)) {
    showLock('signin', NEWER_VAULT);
    return;
  }
  const opened = await keptVault(stored);
  if (!current()) return; // a newer opening or a wipe took over meanwhile
  if (!opened) {
    if (stored.keep) showLock('signin', NOT_OPENED + (stored.account ? ' Sign in to get your codes back.' : ''));
    else showLock('unlock', stored.vault ? '' : UNREADABLE);
    return;
  }
  takeVault(opened);
  if (!stored.keep && !lockedInKey()) {
    // Opened with a 1.x key: keep it in the current form from now on.
    try {
      await holdVault(S.unlocked);
    } catch {
      // Shown already; the 1.x key still opens it next time.
    }
    if (gen !== vaultGen()) return;
  }
  if (pinOn()) {
    S.pinLocked = true;
    showLock('pin');
  } else {
    enterApp();
  }
}

/** A failure of the cloud side in the sync sentence when it is about tries or the network, else tidied. */
function cloudFailure(error) {
  const text = errorText(error);
  return text.includes('TOO_MANY') || text.includes('offline') ? syncMessage(error) : friendly(error);
}

function openFailure(error) {
  return errorText(error).includes('decrypt') ? 'That didn’t open it. Check it and try again.' : cloudFailure(error);
}

/**
 * The passphrase doors' action: 'gjoin' joins the account's vault with it,
 * 'unlock' opens the stored vault from before and keeps its key. Rejects
 * with the sentence to show.
 * @param {string} passphrase
 */
export async function openWithPassphrase(passphrase) {
  if (!passphrase) throw new Error('Enter your passphrase.');
  try {
    if (S.lockMode === 'gjoin') {
      await adoptAccount(passphrase);
    } else {
      const stored = S.envelope;
      if (!stored?.vault) throw UNREADABLE;
      const opened = await unlockVault(passphrase, stored);
      takeVault(opened);
      try {
        await holdVault(opened);
      } catch (error) {
        wipeMemory(); // not kept: the door stays, the stored vault as it was
        throw error;
      }
    }
  } catch (error) {
    throw new Error(openFailure(error), { cause: error });
  }
  enterApp();
}

/** The old-passphrase door after "Forgot it?": the account's vault set aside, a new one made. */
export async function openWithoutPassphrase() {
  try {
    await startFresh();
  } catch (error) {
    throw new Error(cloudFailure(error), { cause: error });
  }
  enterApp();
}

/**
 * Asks before a stored vault that did not open is erased to start over;
 * refuses for a vault from a newer version. True when the way is clear.
 */
async function clearForNewVault() {
  const stored = readStoredEnvelope();
  if (!stored || isOwnEnvelope(stored)) return true;
  if (isNewerVault(stored)) throw new Error(NEWER_VAULT);
  if (!(await ask(START_OVER))) return false;
  wipeDevice();
  return true;
}

/**
 * "Use without an account": a new vault on this device only, opened by its
 * kept key alone. Resolves false when the person kept the stored vault;
 * rejects with the sentence to show when the vault key cannot be kept here
 * (no vault is made then) or the vault cannot be saved.
 */
export async function startOffline() {
  if (!(await clearForNewVault())) return false;
  S.syncCred = null;
  S.serverKey = null;
  S.metaPending = false;
  S.sync = syncStart();
  S.accounts = [];
  S.deleted = Object.create(null);
  S.groups = [];
  S.groupsAt = 0;
  // Wrapped under a server key nobody keeps: only the kept key opens it.
  const made = await createVault(newServerKey(), { accounts: [] });
  const keep = await keepFor(made.vmk);
  try {
    await hold(made, keep);
  } catch (error) {
    wipeMemory();
    S.envelope = readStoredEnvelope();
    throw error;
  }
  S.fresh = true;
  enterApp();
  return true;
}

/** The vault is open: shows it and starts codes and sync. */
export function enterApp() {
  S.pinLocked = false;
  S.screen = 'main';
  S.filter = { kind: 'all', tag: null };
  S.query = '';
  S.lastActive = now();
  showMain();
  Promise.resolve(tick(true)).catch(() => {});
  scheduleSync(600);
  if (S.syncCred) {
    turnBadge();
    Promise.resolve(profileSync()).catch(() => {});
    renderSync();
  }
}
