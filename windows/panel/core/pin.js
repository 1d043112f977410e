// The optional four-digit PIN: a door in front of the open vault, not a key.
// Only a salted HMAC-SHA-256 digest is stored, with the wrong tries in a row
// and the time of the next allowed try, so a restart resets neither. The
// wait is on the wall clock because it must outlive the page; a stored wait
// further ahead than the longest one is cut back to it, so a clock set back
// cannot stretch it.

import { subtle, randomBytes, toBase64, fromBase64 } from '../../../shared/vault/src/vault.js';
import { S, PIN_KEY, vaultGen } from './state.js';
import { now } from './clock.js';
import { readLocal, writeLocal, removeLocal } from './storage.js';
import { STORAGE_REFUSED } from './save-queue.js';
import { DEVICE, ask, showLock, toast } from './screens.js';
import { setCoreHooks, flushClipboard } from './core-hooks.js';
import { storageRoom } from './bridge.js';
import { wipeDevice, signOut } from './wipe.js';

/** The longest wait after wrong tries, and the furthest ahead a stored wait may lie. */
export const PIN_MAX_WAIT = 3600000;
/** Wrong tries in a row that are free; the next one waits 30 s, and each further one twice as long. */
export const PIN_FREE_TRIES = 4;
const FIRST_WAIT = 30000;
const SALT_BYTES = 16;
const utf8 = new TextEncoder();

/**
 * The stored PinRecord {salt, hash, fails, until}, or null: a value counts
 * only when it parses and its hash and salt are non-empty texts. Unreadable
 * storage counts as no PIN.
 */
export function pinState() {
  try {
    const record = JSON.parse(readLocal(PIN_KEY));
    if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
    if (typeof record.hash !== 'string' || !record.hash || typeof record.salt !== 'string' || !record.salt) return null;
    return record;
  } catch {
    return null;
  }
}

/** A PIN is set. */
export function pinOn() {
  return pinState() !== null;
}

/**
 * Writes the record as JSON; null removes it. Storage errors are ignored
 * (a wrong-try count that cannot be written is lost); the answer tells
 * whether the write landed, for those that must not report it otherwise.
 */
export function savePin(record) {
  try {
    if (record) writeLocal(PIN_KEY, JSON.stringify(record));
    else removeLocal(PIN_KEY);
    return true;
  } catch {
    return false;
  }
}

/** The digest of a PIN under a base64 salt: HMAC-SHA-256 keyed with the salt bytes, in base64. */
export async function pinDigest(pin, salt) {
  const key = await subtle().importKey('raw', fromBase64(salt), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
  return toBase64(new Uint8Array(await subtle().sign('HMAC', key, utf8.encode(pin))));
}

/**
 * Stores a new PIN (four digits) under a fresh salt, with no wrong tries.
 * Rejects when storage refused it, so nobody is told a PIN guards the vault
 * when none (or the old one) does.
 */
export async function setPin(pin) {
  if (typeof pin !== 'string' || !/^[0-9]{4}$/.test(pin)) throw new Error('A PIN is four digits.');
  const salt = toBase64(randomBytes(SALT_BYTES));
  const record = { salt, hash: await pinDigest(pin, salt), fails: 0, until: 0 };
  // The web view drops a write its disk refuses without a word: ask for room first.
  if (!(await storageRoom(JSON.stringify(record).length)) || !savePin(record)) throw new Error(STORAGE_REFUSED);
}

/** The wait after this many wrong tries in a row: none for the first four, then 30 s doubling, at most an hour. */
export function waitFor(fails) {
  if (fails <= PIN_FREE_TRIES) return 0;
  return Math.min(PIN_MAX_WAIT, FIRST_WAIT * 2 ** (fails - PIN_FREE_TRIES - 1));
}

/**
 * When the next try is taken (milliseconds since the epoch), or 0 when it is
 * taken now. A stored wait further ahead than the longest wait (the clock
 * was set back) is cut back to end an hour from now, and stored so, so no
 * wait ever outlasts an hour of real time.
 */
export function pinUntil() {
  const record = pinState();
  const until = Number.isFinite(record?.until) ? record.until : 0;
  const t = now();
  if (until <= t) return 0;
  if (until - t <= PIN_MAX_WAIT) return until;
  const capped = t + PIN_MAX_WAIT;
  savePin({ ...record, until: capped });
  return capped;
}

/** Two digests compared without stopping at the first difference. */
function sameText(a, b) {
  let diff = a.length ^ b.length;
  for (let i = 0; i < a.length && i < b.length; i++) diff |= a.charCodeAt(i) ^ b.charCodeAt(i);
  return diff === 0;
}

/**
 * One try: 'ok', 'wrong', or the time (milliseconds) before which no try is
 * taken. A try during a wait is not taken and not counted.
 * @param {string} pin
 * @returns {Promise<'ok'|'wrong'|number>}
 */
export async function checkPin(pin) {
  if (!pinState()) return 'ok';
  const waiting = pinUntil();
  if (waiting) return waiting;
  const record = pinState();
  if (!record) return 'ok';
  if (sameText(await pinDigest(String(pin), record.salt), record.hash)) {
    savePin({ ...record, fails: 0, until: 0 });
    return 'ok';
  }
  // Read again: another window may have counted a try meanwhile.
  const latest = pinState() ?? record;
  const before = Number.isInteger(latest.fails) && latest.fails >= 0 ? latest.fails : 0;
  const fails = before + 1;
  const wait = waitFor(fails);
  const until = wait ? now() + wait : 0;
  savePin({ ...latest, fails, until });
  return wait ? until : 'wrong';
}

/** A wait in words: "{s} s" under a minute, else "{m} min", rounded up, at least 1 s. */
export function waitWords(until) {
  const s = Math.max(1, Math.ceil((until - now()) / 1000));
  return s < 60 ? `${s} s` : `${Math.ceil(s / 60)} min`;
}

/**
 * The PIN screen's "Forgot PIN?". Signed in: sign-out after a last sync.
 * Offline: after the typed word "delete", this device's vault is erased.
 * @returns {Promise<boolean>} true when the vault was removed
 */
export async function forgotPin() {
  if (S.syncCred) return signOut('Forgot your PIN?');
  const gen = vaultGen();
  const sure = await ask({
    title: 'Forgot your PIN?',
    body: `Erases this ${DEVICE}’s offline vault. Its accounts can’t be recovered.`,
    confirm: 'Erase vault',
    danger: true,
    typeWord: 'delete',
  });
  if (!sure || gen !== vaultGen()) return false;
  await flushClipboard(true);
  if (gen !== vaultGen()) return false;
  wipeDevice();
  showLock('signin');
  toast('Vault erased');
  return true;
}

setCoreHooks({ pinOn, savePin });
