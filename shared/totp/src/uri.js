// Setup links: the "otpauth://totp/" Key URI format that QR codes, pasted
// text and import files carry for one account. The reader is a parser for
// untrusted input: it leaves the URL grammar to the platform's WHATWG URL
// parser, validates strictly and fails with a message that says what to fix.

import { base32Decode, cleanSecret, trimSpace } from './base32.js';
import { TotpError } from './types.js';

/** The largest accepted period, in seconds. */
export const MAX_PERIOD_SECONDS = 300;

/** The accepted `algorithm` values, each mapping to itself. */
export const ALGORITHMS = Object.freeze({ SHA1: 'SHA1', SHA256: 'SHA256', SHA512: 'SHA512' });

const DEFAULT_ALGORITHM = 'SHA1';
const DEFAULT_DIGITS = 6;
const DEFAULT_PERIOD = 30;

/** Strict UTF-8 percent-decoding ("+" stays "+"); null when malformed. */
function percentDecode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

/**
 * Splits a decoded label into the label's issuer and the account name. When
 * the `issuer` parameter is given and the label starts with it and a ":",
 * the split falls after it, so an issuer holding ":" (which the writer
 * escapes as %3A, and %3A counts as the separator) comes back whole instead
 * of spilling into the account name. Otherwise the first ":" splits.
 */
function splitLabel(label, issuerParam) {
  const at = issuerParam && label.startsWith(issuerParam + ':') ? issuerParam.length : label.indexOf(':');
  if (at < 0) return { labelIssuer: '', accountName: trimSpace(label) };
  return { labelIssuer: trimSpace(label.slice(0, at)), accountName: trimSpace(label.slice(at + 1)) };
}

/**
 * Reads a setup link into an account's six setup fields.
 * @param {string} text
 * @returns {{issuer: string, accountName: string, secret: string, algorithm: string, digits: number, period: number}}
 * @throws {TotpError | import('./types.js').Base32Error}
 */
export function parseOtpauthUri(text) {
  if (typeof text !== 'string') throw new TotpError('not a valid URI');
  let url;
  try {
    url = new URL(trimSpace(text));
  } catch {
    throw new TotpError('not a valid URI');
  }

  const scheme = url.protocol.slice(0, -1);
  if (scheme !== 'otpauth') throw new TotpError(`expected an otpauth:// URI, got "${scheme}://"`);

  // The host as written, with its port if any; an opaque host keeps its case.
  const type = url.host.toLowerCase();
  if (type === 'hotp') throw new TotpError('counter-based HOTP is not supported; Quorvane is time-based (TOTP)');
  if (type !== 'totp') throw new TotpError(`unsupported otpauth type "${type}"`);

  const label = percentDecode(url.pathname.startsWith('/') ? url.pathname.slice(1) : url.pathname);
  if (label === null) throw new TotpError('label is not valid percent-encoding');

  const params = url.searchParams; // application/x-www-form-urlencoded; get() is the first occurrence
  const issuerParam = params.get('issuer');
  const { labelIssuer, accountName } = splitLabel(label, issuerParam);

  const rawSecret = params.get('secret');
  if (!rawSecret) throw new TotpError('missing required "secret" parameter');
  base32Decode(rawSecret).fill(0);

  const issuer = trimSpace(issuerParam ?? labelIssuer);

  const algorithm = (params.get('algorithm') ?? DEFAULT_ALGORITHM).toUpperCase().replace('-', '');
  if (!Object.hasOwn(ALGORITHMS, algorithm)) {
    throw new TotpError(`unsupported algorithm "${algorithm}" (expected SHA1, SHA256 or SHA512)`);
  }

  const digitsText = params.get('digits');
  const digits = digitsText === null ? DEFAULT_DIGITS : Number(digitsText);
  if (digits !== 6 && digits !== 8) throw new TotpError(`unsupported digits "${digitsText}" (Quorvane supports 6 or 8)`);

  const periodText = params.get('period');
  const period = periodText === null ? DEFAULT_PERIOD : Number(periodText);
  if (!Number.isInteger(period) || period < 1 || period > MAX_PERIOD_SECONDS) {
    throw new TotpError(`invalid period "${periodText}" (expected 1-${MAX_PERIOD_SECONDS} seconds)`);
  }

  if (!accountName && !issuer) throw new TotpError('URI has neither an account name nor an issuer');

  return {
    issuer: issuer || 'Unknown',
    accountName: accountName || issuer,
    secret: cleanSecret(rawSecret),
    algorithm: ALGORITHMS[algorithm],
    digits,
    period,
  };
}

/** A field as text that encodes without error: lone surrogates become U+FFFD. */
function asText(value) {
  let text = '';
  if (typeof value === 'string') text = value;
  else if (value !== undefined && value !== null) {
    try {
      text = String(value);
    } catch {
      text = '';
    }
  }
  return wellFormed(text);
}

function wellFormed(text) {
  let out = null;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0xd800 || c > 0xdfff) continue;
    if (c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        i++;
        continue;
      }
    }
    (out ??= []).push(text.slice(from, i), '\uFFFD');
    from = i + 1;
  }
  if (out === null) return text;
  out.push(text.slice(from));
  return out.join('');
}

/**
 * Writes an account out as a setup link. Never fails.
 * @param {{issuer?: string, accountName?: string, secret: string, algorithm: string, digits: number, period: number}} account
 * @returns {string}
 */
export function buildOtpauthUri(account) {
  const fields = account ?? {};
  const issuer = asText(fields.issuer);
  const accountName = asText(fields.accountName);

  // encodeURIComponent leaves A-Z a-z 0-9 - _ . ! ~ * ' ( ) and writes every
  // other character as upper-case %XX of its UTF-8 bytes.
  let label;
  if (issuer !== '') label = encodeURIComponent(issuer) + ':' + encodeURIComponent(accountName);
  else if (accountName.includes(':') || accountName === '.' || accountName === '..') {
    // A ":" in the name would be read as the separator, and a whole label of
    // "." or ".." is a dot segment that the URL parser drops: an empty issuer
    // in front keeps the name whole.
    label = ':' + encodeURIComponent(accountName);
  } else label = encodeURIComponent(accountName);

  const query = new URLSearchParams();
  query.append('secret', asText(fields.secret));
  query.append('issuer', issuer);
  query.append('algorithm', asText(fields.algorithm));
  query.append('digits', asText(fields.digits));
  query.append('period', asText(fields.period));
  return 'otpauth://totp/' + label + '?' + query.toString();
}
