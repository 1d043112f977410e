// Helpers for the vault engine's tests. Browser-capable: the same tests run
// in Node and inside the web view.

import { deriveKek, seal, joinVault, randomBytes, toBase64, fromBase64, KDF_ALG } from '../../../shared/vault/src/vault.js';

/** Iterations for vaults made in tests: the formats store their own count, so tests need not pay for 600,000. */
export const FAST = 1000;

export const utf8 = (text) => new TextEncoder().encode(text);

/** A copy of an object without the named fields. */
export function without(object, ...names) {
  return Object.fromEntries(Object.entries(object).filter(([name]) => !names.includes(name)));
}

/** Byte-wise equality, cheap enough for buffers of megabytes in any assert shim. */
export function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

export function hex(text) {
  return Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

/** Key settings and a VMK wrapped under them, as an account holds them. */
export async function fastMeta(secret, raw = randomBytes(32), iterations = FAST) {
  const salt = randomBytes(16);
  const kek = await deriveKek(secret, salt, iterations);
  return { kdf: { alg: KDF_ALG, iterations, salt: toBase64(salt) }, wrappedVmk: await seal(kek, raw) };
}

/** An open vault made through the engine's join path, wrapped with few iterations. */
export async function fastVault(secret, data) {
  return joinVault(secret, await fastMeta(secret), data);
}

/** A copy of a sealed box with one byte of a field XOR-ed with 1 (a negative index counts from the end). */
export function flipByte(box, field, index) {
  const bytes = fromBase64(box[field]);
  bytes[(index + bytes.length) % bytes.length] ^= 1;
  return { ...box, [field]: toBase64(bytes) };
}

/**
 * Runs fn and counts the key derivations Web Crypto was asked for meanwhile,
 * to show that cheap checks refuse a file before any slow work starts.
 * Resolves to { count, error } (error undefined when fn succeeded).
 */
export async function countDerivations(fn) {
  const subtle = globalThis.crypto.subtle;
  const original = { deriveKey: subtle.deriveKey, deriveBits: subtle.deriveBits };
  let count = 0;
  subtle.deriveKey = function (...args) {
    count++;
    return original.deriveKey.apply(subtle, args);
  };
  subtle.deriveBits = function (...args) {
    count++;
    return original.deriveBits.apply(subtle, args);
  };
  try {
    await fn();
    return { count, error: undefined };
  } catch (error) {
    return { count, error };
  } finally {
    delete subtle.deriveKey;
    delete subtle.deriveBits;
    if (subtle.deriveKey !== original.deriveKey) Object.assign(subtle, original);
  }
}

/** Runs fn with globalThis.crypto hidden, as in a page that is not a secure context. */
export async function withoutWebCrypto(fn) {
  const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true, writable: true });
  try {
    return await fn();
  } finally {
    if (descriptor) Object.defineProperty(globalThis, 'crypto', descriptor);
    else delete globalThis.crypto;
  }
}
