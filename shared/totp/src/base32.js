// RFC 4648 base32, as account secrets are written. Decoding is tolerant of
// what QR codes and setup pages emit (lower case, spaces, hyphens, missing
// "=" padding) and strict about leftover bits that are not zero padding,
// which means a truncated or mistyped secret.

import { Base32Error } from './types.js';

export { Base32Error };

export const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';

// Character code -> value, -1 outside the alphabet (covers the ASCII range;
// everything above it is outside the alphabet).
const VALUES = new Int8Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

const HYPHEN = 0x2d;
const EQUALS = 0x3d;

/**
 * The whitespace of secrets and links: the ECMAScript WhiteSpace and
 * LineTerminator characters, listed out so the set never moves with the
 * engine's Unicode version.
 * @param {number} c a UTF-16 code unit
 */
export function isSpace(c) {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 ||
    c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff
  );
}

/** `text` without whitespace at either end (the set of `isSpace`). */
export function trimSpace(text) {
  let start = 0;
  let end = text.length;
  while (start < end && isSpace(text.charCodeAt(start))) start++;
  while (end > start && isSpace(text.charCodeAt(end - 1))) end--;
  return text.slice(start, end);
}

/**
 * A secret as typed or carried by a link, made canonical: every whitespace
 * character and every "-" removed, then upper-cased with the
 * locale-independent Unicode case mapping. "=" padding is left in place.
 * @param {string} text
 */
export function cleanSecret(text) {
  const parts = [];
  let runStart = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === HYPHEN || isSpace(c)) {
      if (i > runStart) parts.push(text.slice(runStart, i));
      runStart = i + 1;
    }
  }
  if (runStart === 0) return text.toUpperCase();
  parts.push(text.slice(runStart));
  return parts.join('').toUpperCase();
}

/**
 * Decodes a base32 secret to its bytes (never empty).
 * @param {string} input
 * @returns {Uint8Array}
 * @throws {Base32Error}
 */
export function base32Decode(input) {
  let text = cleanSecret(typeof input === 'string' ? input : input === undefined || input === null ? '' : String(input));

  // Drop the trailing "=" run, whatever its length, in one backward scan: a
  // pattern that backtracks would be quadratic in a long run of "=".
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === EQUALS) end--;
  text = text.slice(0, end);
  if (text.length === 0) throw new Base32Error('secret is empty');

  // A valid text is ASCII, so its code points are its code units.
  const out = new Uint8Array(Math.floor((text.length * 5) / 8));
  let n = 0;
  let acc = 0; // only the pending bits, never more than 12
  let bits = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0);
    const value = code < 128 ? VALUES[code] : -1;
    if (value < 0) {
      out.fill(0);
      throw new Base32Error('invalid base32 character: ' + JSON.stringify(ch));
    }
    acc = (acc << 5) | value;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out[n++] = acc >> bits;
      acc &= (1 << bits) - 1;
    }
  }
  if (bits >= 5 || acc !== 0) {
    out.fill(0);
    throw new Base32Error('secret has invalid trailing bits (truncated?)');
  }
  return out;
}

/**
 * Encodes bytes as unpadded upper-case base32. Never fails.
 * @param {Uint8Array | ArrayLike<number>} bytes
 * @returns {string}
 */
export function base32Encode(bytes) {
  const chars = [];
  let acc = 0;
  let bits = 0;
  for (let i = 0; i < bytes.length; i++) {
    acc = ((acc << 8) | (bytes[i] & 0xff)) & 0xfff;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      chars.push(ALPHABET[(acc >> bits) & 31]);
    }
  }
  if (bits > 0) chars.push(ALPHABET[(acc << (5 - bits)) & 31]);
  return chars.join('');
}
