// The save queue: the open vault's body sealed under its key and written to
// local storage, one save after another in the order they were asked for.

import { saveVault } from '../../../shared/vault/src/vault.js';
import { S, VAULT_KEY, vaultGen } from './state.js';
import { readLocal, writeLocal } from './storage.js';
import { toast } from './screens.js';
import { storageRoom } from './bridge.js';

export const STORAGE_REFUSED = 'Could not save. Storage is unavailable.';

// The envelope's fields in their stored order; any other field follows.
const ENVELOPE_ORDER = ['v', 'cipher', 'kdf', 'wrappedVmk', 'vault', 'updatedAt', 'keep', 'account'];

let queue = Promise.resolve();
// The vault box of the envelope this page last opened or wrote: a stored
// envelope with that box is this page's own, and may be written over.
let ownBox = null;

/** Notes an envelope as opened here. */
export function noteOwnEnvelope(envelope) {
  const nonce = envelope?.vault?.nonce;
  if (typeof nonce === 'string' && nonce) ownBox = nonce;
}

/** Forgets which envelope is this page's own (tests start a new page). */
export function forgetOwnEnvelope() {
  ownBox = null;
}

/** The envelope is the one this page last opened or wrote. */
export function isOwnEnvelope(envelope) {
  const nonce = envelope?.vault?.nonce;
  return typeof nonce === 'string' && nonce === ownBox;
}

/** The vault body made from S, members in their stored order. */
export function vaultBody() {
  const body = {
    accounts: S.accounts,
    deleted: S.deleted,
    sync: S.syncCred ?? null,
    groups: S.groups,
    groupsAt: S.groupsAt,
  };
  if (S.metaPending) body.metaPending = true;
  if (S.serverKey) body.serverKey = S.serverKey;
  return body;
}

/**
 * Queues a save of the open vault after every save queued before it. Each
 * save runs once the one before has settled, failed or not, so a failed
 * save never stops later ones and a slow save never lands after a newer one.
 * @returns {Promise<boolean>} this save: true when it was written, false when
 *   there was nothing to write (no vault open, or the vault was closed while
 *   it was sealed); rejects when sealing or the write failed.
 */
export function persist() {
  const save = queue.then(saveNow, saveNow);
  queue = save.catch(() => {});
  return save;
}

/**
 * Resolves once every save queued so far has settled (failed or not): what
 * a close request waits for, so a change made just before closing lands.
 */
export function savesSettled() {
  return queue;
}

/**
 * Seals the current state into the envelope and writes it. A vault closed
 * (wipeMemory) while the body was being sealed is not written back.
 * @returns {Promise<boolean>} true when written
 */
export async function saveNow() {
  const open = S.unlocked;
  if (!open) return false;
  const gen = vaultGen();
  const saved = await saveVault(open, vaultBody());
  if (gen !== vaultGen()) return false;
  const text = envelopeText(saved.envelope);
  // The web view drops a write its disk refuses without a word: a full or read-only disk is
  // found here, and the save refused, before anything reports it as done.
  if (!(await storageRoom(text.length))) refuse();
  if (gen !== vaultGen()) return false;
  S.envelope = saved.envelope;
  writeEnvelope(saved.envelope, text);
  // The vault may have been replaced meanwhile: the write stands, memory keeps the newer vault.
  if (S.unlocked === open) S.unlocked = saved;
  return true;
}

function ordered(envelope) {
  const entries = ENVELOPE_ORDER.filter((name) => Object.hasOwn(envelope, name)).map((name) => [name, envelope[name]]);
  for (const entry of Object.entries(envelope)) if (!ENVELOPE_ORDER.includes(entry[0])) entries.push(entry);
  return Object.fromEntries(entries);
}

/** The envelope's stored text, fields in order, naming the signed-in account's e-mail in it. */
function envelopeText(envelope) {
  const email = S.syncCred?.email;
  if (typeof email === 'string' && email) envelope.account = email;
  return JSON.stringify(ordered(envelope));
}

/**
 * Writes an envelope's text (envelopeText) under quorvane.vault.v1. Storage
 * that refuses the write shows "Could not save. Storage is unavailable." and
 * throws that sentence, so the save that wrote fails and nobody reports it
 * as done.
 */
export function writeEnvelope(envelope, text) {
  try {
    writeLocal(VAULT_KEY, text);
    noteOwnEnvelope(envelope);
  } catch {
    refuse();
  }
}

function refuse() {
  toast(STORAGE_REFUSED, 'err');
  throw new Error(STORAGE_REFUSED);
}

/**
 * The stored envelope: null when there is none, an empty object when the
 * stored text cannot be read or parsed (never taken for "no vault", so
 * nothing made later overwrites it unasked).
 */
export function readStoredEnvelope() {
  let text;
  try {
    text = readLocal(VAULT_KEY);
  } catch {
    return {};
  }
  return envelopeOf(text);
}

/**
 * A stored vault's text as an envelope: null for none, an empty object for
 * text that does not parse as one (never taken for "no vault").
 * @param {string | null} text
 */
export function envelopeOf(text) {
  if (text === null) return null;
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}
