// The vault key as this device keeps it beside the stored vault: sealed by
// the host (keep_seal, the desktop's keyring), or else under the device key,
// a non-extractable AES-GCM key in the page's indexed database. Also the
// kept keys that version 1.x left in that database.

import {
  subtle, keepVaultKey, openKeptKey, vaultKeyBytes, vaultKeyFromBytes, toBase64, fromBase64,
} from '../../../shared/vault/src/vault.js';
import { S } from './state.js';
import { keepStore } from './storage.js';
import { nativeInvoke } from './bridge.js';
import { DEVICE } from './screens.js';

export const CANNOT_KEEP = `This ${DEVICE} couldn’t keep the vault key, so the next start can’t open it.`;

const DEVICE_ENTRY = 'device';
const LEGACY_SEALED = 'vmk-sealed';
const LEGACY_KEY = 'vmk';

let knownDeviceKey = null; // the device key once found in this page

function isKey(value) {
  return typeof globalThis.CryptoKey === 'function' && value instanceof globalThis.CryptoKey;
}

/**
 * The device key, or null. With make, one is created when none is stored:
 * added with an add that fails when another window stored one first, then
 * read back, so every window ends up with the key that was stored first.
 * @param {boolean} make
 */
export async function deviceKey(make) {
  if (knownDeviceKey) return knownDeviceKey;
  let key = await keepStore('readonly', (store) => store.get(DEVICE_ENTRY));
  if (!isKey(key) && make) {
    try {
      const fresh = await subtle().generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      await keepStore('readwrite', (store) => store.add(fresh, DEVICE_ENTRY));
    } catch {
      return null;
    }
    key = await keepStore('readonly', (store) => store.get(DEVICE_ENTRY));
  }
  if (!isKey(key)) return null;
  knownDeviceKey = key;
  return key;
}

/** Forgets the device key found in this page (tests start a new "page"). */
export function forgetDeviceKeyCache() {
  knownDeviceKey = null;
}

/** The vault key from the host's base64 answer; the decoded bytes are zeroed. */
async function keyFromHost(text) {
  const raw = fromBase64(text);
  try {
    return await vaultKeyFromBytes(raw);
  } finally {
    raw.fill(0);
  }
}

/**
 * A kept key for the vault key: {dpapi} from the host's keep_seal, else a
 * sealed box under the device key. Rejects with CANNOT_KEEP only when
 * neither can keep it. The vault key must be exportable.
 * @param {CryptoKey} vaultKey
 */
export async function keepFor(vaultKey) {
  const invoke = nativeInvoke();
  if (invoke) {
    let raw = null;
    try {
      raw = await vaultKeyBytes(vaultKey);
      const sealed = await invoke('keep_seal', { key: toBase64(raw) });
      if (typeof sealed === 'string' && sealed) return { dpapi: sealed };
    } catch {
      // No sealing here (no keyring, a locked one): the device key takes over.
    } finally {
      raw?.fill(0);
    }
  }
  const device = await deviceKey(true);
  if (!device) throw new Error(CANNOT_KEEP);
  try {
    return await keepVaultKey(device, vaultKey);
  } catch {
    throw new Error(CANNOT_KEEP);
  }
}

/**
 * The vault key from a kept key, or null when it does not open here (another
 * user or machine, cleared web storage, a damaged copy).
 * @param {unknown} keep
 */
export async function openKeep(keep) {
  if (!keep || typeof keep !== 'object') return null;
  try {
    if (typeof keep.dpapi === 'string') {
      const invoke = nativeInvoke();
      return invoke ? await keyFromHost(await invoke('keep_open', { sealed: keep.dpapi })) : null;
    }
    if (keep.nonce !== undefined) {
      const device = await deviceKey(false);
      return device ? await openKeptKey(device, keep) : null;
    }
  } catch {
    // Falls through: it does not open here.
  }
  return null;
}

/** A kept key of version 1.x (the host-sealed copy first, else the key object), or null. */
export async function legacyKeep() {
  try {
    const invoke = nativeInvoke();
    if (invoke) {
      const sealed = await keepStore('readonly', (store) => store.get(LEGACY_SEALED));
      if (typeof sealed === 'string' && sealed) return await keyFromHost(await invoke('keep_open', { sealed }));
    }
    const key = await keepStore('readonly', (store) => store.get(LEGACY_KEY));
    return isKey(key) ? key : null;
  } catch {
    return null;
  }
}

/**
 * Deletes the 1.x kept keys. Callers need not wait; the promise is there for
 * those that do.
 */
export function forgetLegacyKeep() {
  return keepStore('readwrite', (store) => {
    store.delete(LEGACY_KEY);
    return store.delete(LEGACY_SEALED);
  });
}

/** A vault is open whose key cannot be exported (a 1.x key object): it can be neither kept nor re-wrapped. */
export function lockedInKey() {
  return !!S.unlocked && S.unlocked.vmk?.extractable === false;
}

/** Both keys have the same 32 bytes. The raw copies are zeroed. */
export async function sameKey(a, b) {
  let x = null;
  let y = null;
  try {
    x = await vaultKeyBytes(a);
    y = await vaultKeyBytes(b);
    let diff = x.length ^ y.length;
    for (let i = 0; i < x.length && i < y.length; i++) diff |= x[i] ^ y[i];
    return diff === 0;
  } catch {
    return false;
  } finally {
    x?.fill(0);
    y?.fill(0);
  }
}
