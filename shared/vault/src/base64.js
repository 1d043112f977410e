// Standard base64 (RFC 4648 section 4) for sealed boxes, salts and kept keys.
//
// Written by hand over lookup tables rather than btoa/atob so that buffers of
// several megabytes (a large vault, a backup) never pass through a binary
// string or a spread of a huge array into String.fromCharCode.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const ENCODE = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));
const DECODE = new Int8Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) DECODE[ALPHABET.charCodeAt(i)] = i;

// ASCII whitespace of the WHATWG Infra Standard: tab, line feed, form feed,
// carriage return, space.
const WHITESPACE = /[\t\n\f\r ]+/g;

const ascii = new TextDecoder();

/**
 * Standard base64 text with "=" padding. No bytes give the empty text.
 * @param {Uint8Array | ArrayBuffer} bytes
 * @returns {string}
 */
export function toBase64(bytes) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const n = data.length;
  const out = new Uint8Array(Math.ceil(n / 3) * 4);
  let o = 0;
  let i = 0;
  for (; i + 2 < n; i += 3) {
    const w = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out[o++] = ENCODE[w >>> 18];
    out[o++] = ENCODE[(w >>> 12) & 63];
    out[o++] = ENCODE[(w >>> 6) & 63];
    out[o++] = ENCODE[w & 63];
  }
  if (i < n) {
    const two = i + 1 < n;
    const w = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
    out[o++] = ENCODE[w >>> 18];
    out[o++] = ENCODE[(w >>> 12) & 63];
    out[o++] = two ? ENCODE[(w >>> 6) & 63] : 0x3d;
    out[o] = 0x3d;
  }
  return ascii.decode(out);
}

/** The error atob throws for the same input, so callers see the platform's kind of base64 failure. */
function base64Error() {
  const message = 'The string to be decoded is not correctly encoded.';
  if (typeof globalThis.DOMException === 'function') {
    return new globalThis.DOMException(message, 'InvalidCharacterError');
  }
  const error = new Error(message);
  error.name = 'InvalidCharacterError';
  return error;
}

/**
 * Bytes of a base64 text, by the forgiving-base64 decode of the WHATWG Infra
 * Standard (the decode atob uses): whitespace is ignored, padding is optional,
 * leftover bits of the last character are dropped. Anything else, and a value
 * that is not text, throws an InvalidCharacterError, never a VaultError.
 * @param {string} text
 * @returns {Uint8Array}
 */
export function fromBase64(text) {
  if (typeof text !== 'string') throw base64Error();
  const data = text.replace(WHITESPACE, '');
  let end = data.length;
  if (end % 4 === 0 && end > 0 && data.charCodeAt(end - 1) === 0x3d) {
    end -= data.charCodeAt(end - 2) === 0x3d ? 2 : 1;
  }
  if (end % 4 === 1) throw base64Error();
  const out = new Uint8Array(Math.floor((end * 3) / 4));
  let o = 0;
  let bits = 0;
  let buffer = 0;
  for (let i = 0; i < end; i++) {
    const c = data.charCodeAt(i);
    const v = c < 128 ? DECODE[c] : -1;
    if (v < 0) throw base64Error();
    buffer = ((buffer << 6) | v) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[o++] = (buffer >>> bits) & 0xff;
    }
  }
  return out;
}
