// Transfer links: the export codes of Google Authenticator,
// "otpauth-migration://offline?data=" followed by a protocol-buffer payload
// in base64, percent-encoded. A small reader of the wire format of our own;
// a payload that is cut short or damaged in any way fails as a whole, so a
// wrong secret is never imported.

import { base32Encode } from '../../../shared/totp/src/base32.js';

export const DAMAGED = 'That transfer code is damaged.';

/** The algorithm field's values that this system can generate; anything else (4 is MD5) is unsupported. */
export const MIGRATION_ALGORITHMS = Object.freeze(new Map([
  [0, 'SHA1'],
  [1, 'SHA1'],
  [2, 'SHA256'],
  [3, 'SHA512'],
]));

const VARINT = 0;
const FIXED64 = 1;
const BYTES = 2;
const FIXED32 = 5;
const MAX_VARINT_BYTES = 10;

const damaged = () => new Error(DAMAGED);

/**
 * The fields of one protocol-buffer message, in order: { field, wire, value },
 * value a number (varint) or a sub-array (length-delimited). Fixed fields are
 * walked over. Fails with DAMAGED on group and undefined wire types and on a
 * varint, a length or a fixed field that runs past the end.
 * @param {Uint8Array} bytes
 */
export function protoFields(bytes) {
  const out = [];
  let i = 0;
  const varint = () => {
    let x = 0;
    let scale = 1;
    for (let n = 0; ; n++) {
      // A varint is at most ten bytes; past about 150 the scale is Infinity and 0 × Infinity a
      // NaN position that would end the reading early instead of failing it.
      if (i >= bytes.length || n === MAX_VARINT_BYTES) throw damaged();
      const byte = bytes[i++];
      x += (byte & 127) * scale; // a product, not a shift: exact up to 2^53
      scale *= 128;
      if (!(byte & 128)) return x;
    }
  };
  const skip = (n) => {
    if (i + n > bytes.length) throw damaged();
    i += n;
  };
  while (i < bytes.length) {
    const key = varint();
    const wire = key % 8;
    const field = Math.floor(key / 8);
    if (wire === VARINT) {
      out.push({ field, wire, value: varint() });
    } else if (wire === BYTES) {
      const n = varint();
      const start = i;
      skip(n);
      out.push({ field, wire, value: bytes.subarray(start, i) });
    } else if (wire === FIXED64) {
      skip(8);
    } else if (wire === FIXED32) {
      skip(4);
    } else {
      throw damaged();
    }
  }
  return out;
}

/** The last occurrence of each field, checked to have the wire type the entry needs. */
function lastFields(bytes, wires) {
  const seen = new Map();
  for (const { field, wire, value } of protoFields(bytes)) {
    if (!wires.has(field)) continue;
    if (wire !== wires.get(field)) throw damaged();
    seen.set(field, value);
  }
  return seen;
}

const ENTRY_WIRES = new Map([
  [1, BYTES], // secret
  [2, BYTES], // name
  [3, BYTES], // issuer
  [4, VARINT], // algorithm
  [5, VARINT], // digit count
  [6, VARINT], // type: 1 counter-based
]);

/** The raw value of the query key `data` (case-sensitive), or '' without one. */
function dataParam(link) {
  const found = /[?&]data=([^&]*)/.exec(link);
  return found ? found[1] : '';
}

/** Percent-decoded ("+" stays "+") and base64-decoded the forgiving way: whitespace and padding optional. */
function payloadBytes(link) {
  let text;
  let binary;
  try {
    text = decodeURIComponent(dataParam(link));
    binary = atob(text);
  } catch {
    throw damaged();
  }
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

const utf8 = new TextDecoder();
const textOf = (bytes) => (bytes ? utf8.decode(bytes) : '');

/**
 * The accounts of a transfer link, as setup fields, in order. The list also
 * carries `unsupported` (entries with an algorithm this system can't
 * generate, such as MD5) and `counterBased` (counter-based entries): both
 * are skipped. Fails with DAMAGED when the payload can't be read whole.
 * @param {string} link
 */
export function migrationAccounts(link) {
  const list = [];
  list.unsupported = 0;
  list.counterBased = 0;
  const bytes = payloadBytes(link);
  try {
    readEntries(bytes, list);
  } finally {
    bytes.fill(0); // the payload holds every secret in the clear
  }
  return list;
}

function readEntries(bytes, list) {
  for (const { field, wire, value } of protoFields(bytes)) {
    if (field !== 1) continue;
    if (wire !== BYTES) throw damaged();
    const entry = lastFields(value, ENTRY_WIRES);
    const secret = entry.get(1);
    if (!secret || secret.length === 0) throw damaged();
    if (entry.get(6) === 1) {
      list.counterBased += 1;
      continue;
    }
    const algorithm = MIGRATION_ALGORITHMS.get(entry.get(4) ?? 0);
    if (!algorithm) {
      list.unsupported += 1;
      continue;
    }
    const issuerField = textOf(entry.get(3));
    let name = textOf(entry.get(2));
    if (issuerField && name.startsWith(issuerField + ':')) name = name.slice(issuerField.length + 1);
    const colon = name.indexOf(':');
    list.push({
      issuer: issuerField || (colon >= 0 ? name.slice(0, colon) : name) || 'Unknown',
      accountName: name || '—',
      secret: base32Encode(secret),
      algorithm,
      digits: entry.get(5) === 2 ? 8 : 6,
      period: 30,
    });
  }
}
