// The base of the vault engine: its error type, constants, random bytes, key
// derivation and the sealed box (AES-256-GCM, a fresh 96-bit nonce per seal,
// 128-bit tag, no associated data). Every primitive is the platform's Web
// Crypto; nothing here keeps state.

import { requireSubtle, WEBCRYPTO_UNAVAILABLE } from '../../crypto/webcrypto.js';
import { toBase64, fromBase64 } from './base64.js';

/** Format version written into envelopes and backup files; readers refuse a greater one. */
export const VAULT_VERSION = 1;

/**
 * Whether a stored format version is greater than this program's: a number,
 * or a text holding one. Anything else in a file is no version at all (an
 * object there, compared as it stands, could even throw while being turned
 * into a number).
 */
export function isNewerVersion(v) {
  return (typeof v === 'number' || typeof v === 'string') && v > VAULT_VERSION;
}
/** PBKDF2 iterations written into every new key setting (OWASP's figure for PBKDF2-HMAC-SHA256). */
export const PBKDF2_ITERATIONS = 600000;
/** The most iterations a stored key setting may ask for, so a hostile file cannot hang the program. */
export const MAX_KDF_ITERATIONS = 10000000;
export const SALT_BYTES = 16;
/** 96-bit nonces: the length GCM is defined for without hashing the IV (NIST SP 800-38D, 8.2). */
export const NONCE_BYTES = 12;
export const VMK_BYTES = 32;
export const CIPHER = 'AES-256-GCM';
export const KDF_ALG = 'PBKDF2-SHA256';

const TAG_BYTES = 16;

/** Every failure of the vault engine. Callers read only the message; a wrong key is the one holding "decrypt". */
export class VaultError extends Error {
  constructor(message) {
    super(message);
    this.name = 'VaultError';
  }
}

/** The platform's SubtleCrypto, or VaultError "WebCrypto is unavailable in this environment". */
export function subtle() {
  return requireSubtle(VaultError);
}

/** n bytes from the platform's cryptographic random source. */
export function randomBytes(n) {
  subtle();
  const source = globalThis.crypto;
  if (typeof source.getRandomValues !== 'function') throw new VaultError(WEBCRYPTO_UNAVAILABLE);
  const out = new Uint8Array(n);
  // getRandomValues fills at most 65,536 bytes per call.
  for (let i = 0; i < n; i += 65536) source.getRandomValues(out.subarray(i, Math.min(n, i + 65536)));
  return out;
}

const utf8 = new TextEncoder();
// Not fatal and not ignoring the BOM: invalid sequences become U+FFFD and a
// leading byte-order mark is dropped.
const utf8Reader = new TextDecoder();

/** UTF-8 of the compact JSON text of a value. A value with no JSON text (undefined, a function) is refused: it could never be read back. */
export function jsonBytes(value) {
  const text = JSON.stringify(value);
  if (typeof text !== 'string') throw new TypeError('the value has no JSON form');
  return utf8.encode(text);
}

/** The JSON value of an opened plaintext; text that is not JSON throws the JSON reader's error. */
export function readJson(bytes) {
  return JSON.parse(utf8Reader.decode(bytes));
}

function decryptError(what) {
  return new VaultError(`could not decrypt ${what} (wrong passphrase, or the data was modified)`);
}

function requirePassphrase(passphrase) {
  if (typeof passphrase !== 'string' || passphrase.length === 0) {
    throw new VaultError('passphrase is required');
  }
}

/**
 * A stored iteration count, read as a number the way JavaScript's Number reads
 * text (so "600000", " 600000 ", "6e5" and "0x927C0" all mean 600,000), cut
 * toward zero and kept within 1..MAX_KDF_ITERATIONS.
 */
function readIterations(value) {
  let n = NaN;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string') n = Number(value);
  n = Math.trunc(n);
  if (!(n >= 1 && n <= MAX_KDF_ITERATIONS)) throw new VaultError('unsupported key settings');
  return n;
}

/**
 * A salt must hold at least one byte. The web view's PBKDF2 refuses an empty
 * salt outright (Node's takes it), so such a setting could never open in the
 * program; it is refused the same way everywhere, before any work. Every
 * writer of these formats writes 16 bytes.
 */
function checkSalt(salt) {
  if (!(salt?.byteLength > 0)) throw new VaultError('unsupported key settings');
}

/**
 * Starts PBKDF2-HMAC-SHA256 and resolves, once the platform derives on its own
 * thread, to `{ kek }`: the promise of the key. Work that needs no key can run
 * on this thread meanwhile. The passphrase's bytes are zero-filled once
 * imported (the import keeps its own copy).
 */
async function startPbkdf2(passphrase, salt, iterations) {
  const s = subtle();
  // TextEncoder turns an unpaired surrogate into U+FFFD, as every UTF-8 writer must.
  const secret = utf8.encode(passphrase);
  let base;
  try {
    base = await s.importKey('raw', secret, 'PBKDF2', false, ['deriveKey']);
  } finally {
    secret.fill(0);
  }
  const kek = s.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
  return { kek };
}

async function pbkdf2Kek(passphrase, salt, iterations) {
  return (await startPbkdf2(passphrase, salt, iterations)).kek;
}

/**
 * The key-encryption key: PBKDF2-HMAC-SHA256 over the UTF-8 passphrase, a
 * non-extractable AES-256-GCM key. Refuses an empty passphrase, unusable
 * iterations and an empty salt before any work starts.
 * @param {string} passphrase
 * @param {Uint8Array} salt at least one byte
 * @param {number | string} iterations
 * @returns {Promise<CryptoKey>}
 */
export async function deriveKek(passphrase, salt, iterations) {
  return pbkdf2Kek(passphrase, salt, checkSettings(passphrase, salt, iterations));
}

/** The cheap checks of a derivation, in their order; returns the iteration count to use. */
function checkSettings(passphrase, salt, iterations) {
  requirePassphrase(passphrase);
  const n = readIterations(iterations);
  checkSalt(salt);
  return n;
}

/**
 * Reads stored KdfParams and does every cheap check (salt text, passphrase,
 * iterations, salt length) at once, so that a damaged or hostile setting is
 * refused before the slow derivation. Returns a function that then starts
 * the derivation and resolves to `{ kek }` once it runs (see startPbkdf2).
 * @param {string} secret
 * @param {{ salt?: unknown, iterations?: unknown }} kdf
 * @returns {() => Promise<{ kek: Promise<CryptoKey> }>}
 */
export function prepareKek(secret, kdf) {
  const salt = fromBase64(kdf.salt);
  const iterations = checkSettings(secret, salt, kdf.iterations);
  return () => startPbkdf2(secret, salt, iterations);
}

/** Shortest base64 text that can hold a GCM tag (16 bytes). */
const TAG_TEXT = Math.ceil((TAG_BYTES * 4) / 3);

/**
 * The cheap part of readBox, for a box too large to decode before a slow
 * step: fields that are not texts, or a ciphertext text too short to hold
 * its tag, are refused with the error `open` would give.
 */
export function checkBoxFields(box, what) {
  if (typeof box?.nonce !== 'string' || typeof box.ct !== 'string' || box.ct.length < TAG_TEXT) {
    throw decryptError(what);
  }
}

/**
 * A box's nonce and ciphertext decoded, for openRead. A box that can never
 * open (fields that are not base64, no nonce, a ciphertext shorter than its
 * tag) is refused with the error `open` would give after the derivation.
 * @returns {{ nonce: Uint8Array, ct: Uint8Array }}
 */
export function readBox(box, what) {
  let read;
  try {
    read = { nonce: fromBase64(box.nonce), ct: fromBase64(box.ct) };
  } catch {
    throw decryptError(what);
  }
  if (read.nonce.length === 0 || read.ct.length < TAG_BYTES) throw decryptError(what);
  return read;
}

/** readBox's check alone; returns the plaintext length the box would have. */
export function checkBoxShape(box, what) {
  return readBox(box, what).ct.length - TAG_BYTES;
}

/**
 * The vault master key as an extractable AES-GCM key. Only 32-byte keys are
 * taken: the platform would also take 16 or 24 bytes, which would silently
 * weaken a vault; no writer of this format makes such a key.
 * @param {Uint8Array} raw
 * @returns {Promise<CryptoKey>}
 */
export async function importVmk(raw) {
  const s = subtle();
  if (raw?.byteLength !== VMK_BYTES) throw new VaultError('the vault key is damaged');
  return s.importKey('raw', raw, { name: 'AES-GCM' }, true, ['encrypt', 'decrypt']);
}

/**
 * Seals bytes under a key with a fresh random nonce.
 * @param {CryptoKey} key
 * @param {Uint8Array} plaintext
 * @returns {Promise<{nonce: string, ct: string}>}
 */
export async function seal(key, plaintext) {
  const s = subtle();
  const nonce = randomBytes(NONCE_BYTES);
  const ct = await s.encrypt({ name: 'AES-GCM', iv: nonce, tagLength: 128 }, key, plaintext);
  return { nonce: toBase64(nonce), ct: toBase64(ct) };
}

/**
 * Opens a sealed box. Every failure (wrong key, a changed byte, a missing or
 * undecodable field) is the one "could not decrypt <what>" error; a missing
 * Web Crypto keeps its own message so it never reads as a wrong passphrase.
 * @param {CryptoKey} key
 * @param {{nonce: string, ct: string}} box
 * @param {string} what
 * @returns {Promise<Uint8Array>}
 */
export async function open(key, box, what) {
  const s = subtle();
  let read;
  try {
    read = { nonce: fromBase64(box.nonce), ct: fromBase64(box.ct) };
  } catch {
    throw decryptError(what);
  }
  return decrypt(s, key, read, what);
}

/** Opens a box already decoded by readBox, as `open` would. */
export async function openRead(key, read, what) {
  return decrypt(subtle(), key, read, what);
}

async function decrypt(s, key, { nonce, ct }, what) {
  try {
    return new Uint8Array(await s.decrypt({ name: 'AES-GCM', iv: nonce, tagLength: 128 }, key, ct));
  } catch {
    throw decryptError(what);
  }
}

/** Seals the compact JSON of a value; the plaintext bytes are zero-filled once sealed. */
export async function sealValue(key, value) {
  return sealBytes(key, jsonBytes(value));
}

/** Seals bytes and then zero-fills them, also when sealing fails. */
export async function sealBytes(key, bytes) {
  try {
    return await seal(key, bytes);
  } finally {
    bytes.fill(0);
  }
}

/** Opens a box and reads its JSON; the plaintext bytes are zero-filled once read. */
export async function openValue(key, box, what) {
  return readOpened(await open(key, box, what));
}

/** openValue for a box already decoded by readBox. */
export async function openReadValue(key, read, what) {
  return readOpened(await openRead(key, read, what));
}

function readOpened(bytes) {
  try {
    return readJson(bytes);
  } finally {
    bytes.fill(0);
  }
}
