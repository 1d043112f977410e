// The vault cryptography engine: the vault envelope and its master key, the
// kept copy of that key, the key shared through the account, sealed records
// and the encrypted backup file. Stateless and pure over Web Crypto, so it
// runs unchanged in Node and in the web view.
//
// Key hierarchy:
//   passphrase or server key --PBKDF2-HMAC-SHA256--> KEK --wraps--> VMK (32 random bytes)
//   VMK --AES-256-GCM--> the vault's JSON body, synced records
// Only the KEK layer depends on who holds the secret: changing it re-wraps
// 32 bytes and leaves the body and every record as they are.
//
// Format reference: docs/vault-format.md.

import { toBase64 } from './base64.js';
import {
  VAULT_VERSION, PBKDF2_ITERATIONS, MAX_KDF_ITERATIONS, SALT_BYTES, NONCE_BYTES, VMK_BYTES, CIPHER, KDF_ALG,
  VaultError, subtle, randomBytes, deriveKek, importVmk, seal, open, isNewerVersion,
  prepareKek, checkBoxShape, checkBoxFields, readBox, sealBytes, sealValue, openValue, openReadValue, jsonBytes,
} from './sealed-box.js';

// The base operations and constants are part of the engine's interface.
export {
  VAULT_VERSION, PBKDF2_ITERATIONS, MAX_KDF_ITERATIONS, SALT_BYTES, NONCE_BYTES, VMK_BYTES, CIPHER, KDF_ALG,
  VaultError, subtle, randomBytes, deriveKek, importVmk, seal, open, isNewerVersion,
};
export { toBase64, fromBase64 } from './base64.js';
export { planSync, SYNC_FUTURE_MS } from './sync.js';

/** Identifier in the `format` field of every backup file. */
export const BACKUP_FORMAT = 'quorvane.backup';
/** Shortest passphrase a new backup may be made with (UTF-16 code units). */
export const BACKUP_MIN_PASSPHRASE = 8;

const WHAT_KEY = 'the vault key';
const WHAT_VAULT = 'the vault';
const WHAT_KEPT = 'the kept vault key';
const WHAT_BACKUP = 'the backup';
const WHAT_RECORD = 'a synced record';

/** The envelope fields this engine writes, in their stored order. */
const ENVELOPE_FIELDS = ['v', 'cipher', 'kdf', 'wrappedVmk', 'vault', 'updatedAt'];

/** ISO-8601 in UTC with milliseconds and "Z". */
function now() {
  return new Date().toISOString();
}

function kdfParams(salt) {
  return { alg: KDF_ALG, iterations: PBKDF2_ITERATIONS, salt: toBase64(salt) };
}

function newEnvelope(kdf, wrappedVmk, vault) {
  return { v: VAULT_VERSION, cipher: CIPHER, kdf, wrappedVmk, vault, updatedAt: now() };
}

/**
 * A copy of an envelope with some of the engine's own fields replaced: the
 * engine's fields in their stored order, then every other field (`keep`,
 * `account`, anything newer) unchanged and in its order. fromEntries keeps a
 * field named "__proto__" an ordinary field.
 */
function withFields(envelope, changes) {
  const entries = [];
  for (const name of ENVELOPE_FIELDS) {
    if (Object.hasOwn(changes, name)) entries.push([name, changes[name]]);
    else if (Object.hasOwn(envelope, name)) entries.push([name, envelope[name]]);
  }
  for (const entry of Object.entries(envelope)) {
    if (!ENVELOPE_FIELDS.includes(entry[0])) entries.push(entry);
  }
  return Object.fromEntries(entries);
}

function refuseNewerVault(envelope) {
  if (envelope === null || typeof envelope !== 'object' || isNewerVersion(envelope.v)) {
    throw new VaultError('this vault was written by a newer version of Quorvane');
  }
}

/**
 * A wrapped VMK that could never give a 32-byte key (GCM keeps the length, so
 * its ciphertext must be 32 + 16 bytes) is refused before any key is derived.
 */
function checkWrappedVmk(box) {
  if (checkBoxShape(box, WHAT_KEY) !== VMK_BYTES) throw new VaultError('the vault key is damaged');
}

async function unwrapVmk(kek, box) {
  const raw = await open(kek, box, WHAT_KEY);
  try {
    return await importVmk(raw);
  } finally {
    raw.fill(0);
  }
}

/**
 * A new vault: a random VMK wrapped under a KEK from the secret, and the data
 * sealed under the VMK.
 * @param {string} secret passphrase or server key
 * @param {unknown} data any JSON value
 * @returns {Promise<{vmk: CryptoKey, envelope: object, data: unknown}>}
 */
export async function createVault(secret, data) {
  const body = jsonBytes(data);
  try {
    const salt = randomBytes(SALT_BYTES);
    const kek = await deriveKek(secret, salt, PBKDF2_ITERATIONS);
    const raw = randomBytes(VMK_BYTES);
    let wrappedVmk;
    let vmk;
    try {
      wrappedVmk = await seal(kek, raw);
      vmk = await importVmk(raw);
    } finally {
      raw.fill(0);
    }
    const vault = await seal(vmk, body);
    return { vmk, envelope: newEnvelope(kdfParams(salt), wrappedVmk, vault), data };
  } finally {
    body.fill(0);
  }
}

/**
 * Waits for a derivation started by prepareKek while `work` (which needs no
 * key) runs on this thread. When `work` throws, that error is the result;
 * the derivation's own outcome is then dropped.
 */
async function whileDeriving(start, work) {
  const { kek } = await start();
  let done;
  try {
    done = work();
  } catch (error) {
    kek.catch(() => {});
    throw error;
  }
  return { kek: await kek, done };
}

/**
 * Opens a vault with its passphrase or server key. Version, cipher, key
 * settings and the boxes' shape are checked before the key is derived; the
 * body is decoded while it is derived.
 */
export async function unlockVault(passphrase, envelope) {
  refuseNewerVault(envelope);
  const kdf = envelope.kdf;
  if (envelope.cipher !== CIPHER || kdf?.alg !== KDF_ALG) {
    throw new VaultError(`unsupported vault format (${String(envelope.cipher)} / ${String(kdf?.alg)})`);
  }
  const start = prepareKek(passphrase, kdf);
  checkWrappedVmk(envelope.wrappedVmk);
  checkBoxFields(envelope.vault, WHAT_VAULT);
  const { kek, done: body } = await whileDeriving(start, () => readBox(envelope.vault, WHAT_VAULT));
  const vmk = await unwrapVmk(kek, envelope.wrappedVmk);
  const data = await openReadValue(vmk, body, WHAT_VAULT);
  return { vmk, envelope, data };
}

/** Opens a vault with its VMK (the kept copy); `kdf` is not looked at. */
export async function unlockWithKey(vmk, envelope) {
  refuseNewerVault(envelope);
  if (envelope.cipher !== CIPHER || envelope.vault === undefined || envelope.vault === null) {
    throw new VaultError('unsupported vault format');
  }
  const data = await openValue(vmk, envelope.vault, WHAT_VAULT);
  return { vmk, envelope, data };
}

/**
 * Seals new data into a copy of the envelope; only `vault` and `updatedAt`
 * change. Derives no key, so it is fast enough for every save.
 */
export async function saveVault(unlocked, data) {
  const vault = await sealValue(unlocked.vmk, data);
  return { vmk: unlocked.vmk, envelope: withFields(unlocked.envelope, { vault, updatedAt: now() }), data };
}

/**
 * A server key: 32 random bytes as unpadded base64url (RFC 4648 section 5),
 * always 43 characters.
 */
export function newServerKey() {
  const bytes = randomBytes(32);
  const text = toBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  bytes.fill(0);
  return text;
}

/**
 * Wraps the same VMK under a new secret with a fresh salt. The body is not
 * sealed again, so every record sealed under the VMK stays valid. A VMK that
 * cannot be exported fails with the platform's error before anything is derived.
 */
export async function rewrapVault(unlocked, secret) {
  const raw = await vaultKeyBytes(unlocked.vmk);
  let kdf;
  let wrappedVmk;
  try {
    const salt = randomBytes(SALT_BYTES);
    const kek = await deriveKek(secret, salt, PBKDF2_ITERATIONS);
    wrappedVmk = await seal(kek, raw);
    kdf = kdfParams(salt);
  } finally {
    raw.fill(0);
  }
  return {
    vmk: unlocked.vmk,
    envelope: withFields(unlocked.envelope, { kdf, wrappedVmk, updatedAt: now() }),
    data: unlocked.data,
  };
}

/** The VMK's 32 raw bytes; the caller zero-fills them once sealed. */
export async function vaultKeyBytes(vmk) {
  const raw = new Uint8Array(await subtle().exportKey('raw', vmk));
  if (raw.length !== VMK_BYTES) {
    raw.fill(0);
    throw new VaultError('the vault key is damaged');
  }
  return raw;
}

/** A VMK from kept raw bytes, which must be exactly 32. */
export async function vaultKeyFromBytes(raw) {
  if (raw?.byteLength !== VMK_BYTES) throw new VaultError('the kept vault key is damaged');
  return importVmk(raw);
}

/** The VMK sealed under the device key, for keeping on this device. */
export async function keepVaultKey(deviceKey, vmk) {
  return sealBytes(deviceKey, await vaultKeyBytes(vmk));
}

/** The VMK back from its copy sealed under the device key. */
export async function openKeptKey(deviceKey, box) {
  const raw = await open(deviceKey, box, WHAT_KEPT);
  try {
    return await vaultKeyFromBytes(raw);
  } finally {
    raw.fill(0);
  }
}

/** What another device needs to open this vault: its key settings and wrapped VMK, unchanged. */
export function vaultKeyMeta(envelope) {
  return { kdf: envelope.kdf, wrappedVmk: envelope.wrappedVmk };
}

/**
 * Opens an account's wrapped VMK with its secret and seals this device's data
 * under it, in an envelope wrapped exactly as the account's copy. Data null
 * only tests whether the secret opens the account's key.
 */
export async function joinVault(secret, meta, data) {
  const kdf = meta?.kdf;
  if (kdf?.alg !== KDF_ALG) throw new VaultError('unsupported vault key format');
  const body = jsonBytes(data);
  try {
    const start = prepareKek(secret, kdf);
    checkWrappedVmk(meta.wrappedVmk);
    const vmk = await unwrapVmk(await (await start()).kek, meta.wrappedVmk);
    const vault = await seal(vmk, body);
    return { vmk, envelope: newEnvelope(kdf, meta.wrappedVmk, vault), data };
  } finally {
    body.fill(0);
  }
}

/** One JSON value sealed under the open vault's VMK, with a fresh nonce. */
export async function sealJson(unlocked, value) {
  return sealValue(unlocked.vmk, value);
}

/** One JSON value opened with the open vault's VMK. */
export async function openJson(unlocked, box) {
  return openValue(unlocked.vmk, box, WHAT_RECORD);
}

/**
 * A new backup file object, sealed directly under a key from the backup
 * passphrase (not the VMK), so it restores anywhere with that passphrase.
 * Its file text is JSON.stringify(file, null, 2).
 */
export async function createBackup(passphrase, data, accountCount) {
  if (typeof passphrase !== 'string' || passphrase.length < BACKUP_MIN_PASSPHRASE) {
    throw new VaultError('backup passphrase must be at least 8 characters');
  }
  const body = jsonBytes(data);
  const salt = randomBytes(SALT_BYTES);
  let payload;
  try {
    const kek = await deriveKek(passphrase, salt, PBKDF2_ITERATIONS);
    payload = await seal(kek, body);
  } finally {
    body.fill(0);
  }
  return {
    format: BACKUP_FORMAT,
    v: VAULT_VERSION,
    createdAt: now(),
    cipher: CIPHER,
    kdf: kdfParams(salt),
    accountCount,
    payload,
  };
}

/**
 * The data of a parsed backup file. Format, version, cipher, key settings and
 * the payload's shape are checked before the key is derived, and the payload
 * is decoded while it is derived; `createdAt` and `accountCount` are not
 * looked at.
 */
export async function restoreBackup(passphrase, file) {
  if (file === null || typeof file !== 'object' || file.format !== BACKUP_FORMAT) {
    throw new VaultError('that is not an Quorvane backup file');
  }
  if (isNewerVersion(file.v)) throw new VaultError('this backup was written by a newer version of Quorvane');
  if (file.cipher !== CIPHER || file.kdf?.alg !== KDF_ALG) throw new VaultError('unsupported backup format');
  const start = prepareKek(passphrase, file.kdf);
  checkBoxFields(file.payload, WHAT_BACKUP);
  const { kek, done: payload } = await whileDeriving(start, () => readBox(file.payload, WHAT_BACKUP));
  return openReadValue(kek, payload, WHAT_BACKUP);
}
