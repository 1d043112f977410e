// A small protocol-buffer writer for building transfer payloads in tests.

const utf8 = new TextEncoder();

/** A varint's bytes (values up to 2^53). */
export function varint(n) {
  const out = [];
  let x = n;
  while (x >= 128) {
    out.push((x % 128) | 128);
    x = Math.floor(x / 128);
  }
  out.push(x);
  return out;
}

/** A field's bytes: a number is a varint (wire type 0), text or bytes are length-delimited (wire type 2). */
export function field(number, value) {
  if (typeof value === 'number') return [...varint(number * 8), ...varint(value)];
  const bytes = typeof value === 'string' ? [...utf8.encode(value)] : [...value];
  return [...varint(number * 8 + 2), ...varint(bytes.length), ...bytes];
}

/** One transfer entry: secret (bytes), name, issuer, algorithm, digits, type; absent ones left out. */
export function entry({ secret, name, issuer, algorithm, digits, type } = {}) {
  return [
    ...(secret === undefined ? [] : field(1, secret)),
    ...(name === undefined ? [] : field(2, name)),
    ...(issuer === undefined ? [] : field(3, issuer)),
    ...(algorithm === undefined ? [] : field(4, algorithm)),
    ...(digits === undefined ? [] : field(5, digits)),
    ...(type === undefined ? [] : field(6, type)),
  ];
}

/** A payload of entries (each an array of bytes) with the usual trailing fields. */
export const payload = (...entries) => [...entries.flatMap((e) => field(1, e)), ...field(2, 1), ...field(3, 1), ...field(4, 0), ...field(5, 123456)];

const base64 = (bytes) => btoa(String.fromCharCode(...bytes));

/** The transfer link of payload bytes. */
export const transferLink = (bytes) => 'otpauth-migration://offline?data=' + encodeURIComponent(base64(bytes));
