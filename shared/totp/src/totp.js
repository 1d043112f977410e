// One-time codes: RFC 4226 HOTP over the RFC 6238 time-step counter, for
// HMAC-SHA-1, -SHA-256 and -SHA-512. The HMAC is the platform's Web Crypto;
// only the counter encoding and the dynamic truncation are done here.
// Stateless: every call decodes the secret again, imports a fresh key and
// zero-fills the decoded bytes, so no copy of a secret outlives the call.

import { getSubtle } from '../../crypto/webcrypto.js';
import { base32Decode } from './base32.js';
import { TotpError } from './types.js';

/** The account's `algorithm` value -> the Web Crypto hash of its HMAC. */
export const SUBTLE_HASH = Object.freeze({ SHA1: 'SHA-1', SHA256: 'SHA-256', SHA512: 'SHA-512' });

const TWO_32 = 2 ** 32;
const TWO_64 = 2 ** 64;

/** A value inserted into a message, as text; never throws. */
function shown(value) {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/**
 * A stored number field as a number: account records may hold `digits` and
 * `period` as decimal texts ('8', '30'), which the account rules accept.
 */
function asNumber(value) {
  return typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
}

function isCounter(counter) {
  if (typeof counter === 'bigint') return counter >= 0n && counter < 1n << 64n;
  return Number.isInteger(counter) && counter >= 0 && counter < TWO_64;
}

/**
 * The counter as an 8-byte big-endian unsigned integer (RFC 4226 section
 * 5.1). Counters above 32 bits are split by arithmetic, never by bitwise
 * operators, which would cut them to 32 bits.
 * @param {number | bigint} counter an integer from 0 to 2^64 - 1
 * @returns {Uint8Array}
 */
export function counterToBytes(counter) {
  const out = new Uint8Array(8);
  const view = new DataView(out.buffer);
  if (typeof counter === 'bigint') {
    view.setBigUint64(0, counter);
  } else {
    view.setUint32(0, Math.floor(counter / TWO_32));
    view.setUint32(4, counter % TWO_32);
  }
  return out;
}

/**
 * An HMAC key for the account algorithm's hash. The key object cannot be
 * exported and lives only as long as its caller holds it.
 * @param {string} algorithm "SHA1", "SHA256" or "SHA512"
 * @param {Uint8Array} keyBytes
 * @returns {Promise<CryptoKey>}
 */
function hmacKey(algorithm, keyBytes) {
  // Any other algorithm is refused by the platform's key import.
  const hash = Object.hasOwn(SUBTLE_HASH, algorithm) ? SUBTLE_HASH[algorithm] : undefined;
  return getSubtle().importKey('raw', keyBytes, { name: 'HMAC', hash }, false, ['sign']);
}

/** The code a signature gives; the digest is zero-filled once read. */
function codeOf(signature, digits) {
  const digest = new Uint8Array(signature);
  const code = truncate(digest, digits);
  digest.fill(0);
  return code;
}

/** The code at counter under an imported key. */
async function codeAt(key, counter, digits) {
  return codeOf(await getSubtle().sign('HMAC', key, counterToBytes(counter)), digits);
}

/**
 * RFC 4226 section 5.3 dynamic truncation: the offset is the low 4 bits of
 * the digest's last byte (also for the longer SHA-256/512 digests), then 31
 * bits from there, reduced to `digits` decimal digits with leading zeros.
 * @param {Uint8Array} digest
 * @param {number} digits
 * @returns {string}
 */
export function truncate(digest, digits) {
  const offset = digest[digest.length - 1] & 0x0f;
  const binary =
    ((digest[offset] & 0x7f) << 24) |
    (digest[offset + 1] << 16) |
    (digest[offset + 2] << 8) |
    digest[offset + 3];
  return String(binary % 10 ** digits).padStart(digits, '0');
}

/**
 * The RFC 4226 HOTP value of `secret` at `counter`.
 * @param {Uint8Array} secret the key bytes
 * @param {number | bigint} counter an integer from 0 to 2^64 - 1
 * @param {string} [algorithm]
 * @param {number} [digits] 6 or 8
 * @returns {Promise<string>}
 */
export async function generateHotp(secret, counter, algorithm = 'SHA1', digits = 6) {
  if (!isCounter(counter)) throw new TotpError('counter must be a non-negative integer');
  if (digits !== 6 && digits !== 8) throw new TotpError('digits must be 6 or 8, got ' + shown(digits));
  return codeAt(await hmacKey(algorithm, secret), counter, digits);
}

/**
 * The account's RFC 6238 code at `nowMs`, with its timing.
 * @param {{secret: string, algorithm: string, digits: number, period: number}} account
 * @param {number} [nowMs] wall-clock milliseconds since the epoch
 * @returns {Promise<{code: string, counter: number, expiresAt: number, secondsRemaining: number}>}
 */
export async function generateTotp(account, nowMs = Date.now()) {
  const [entry] = await generateTotpSteps(account, nowMs, 1);
  return entry;
}

/**
 * The account's HMAC key, imported from its secret: a key object that cannot
 * be exported, for a caller that makes the account's codes again and again
 * (generateTotpSteps takes it and skips the import).
 * @param {{secret: string, algorithm: string}} account
 * @returns {Promise<CryptoKey>}
 */
export async function importCodeKey(account) {
  const bytes = base32Decode(account.secret);
  try {
    return await hmacKey(account.algorithm, bytes);
  } finally {
    bytes.fill(0);
  }
}

/**
 * The account's codes at `nowMs` and at the `count - 1` steps after it, each
 * with its timing, made under one imported key (a code and the next one cost
 * one key import, not two). `key`: the account's key from importCodeKey, when
 * the caller keeps one; none imports it here.
 * @param {{secret: string, algorithm: string, digits: number, period: number}} account
 * @param {number} [nowMs] wall-clock milliseconds since the epoch
 * @param {number} [count] how many consecutive steps, from 1
 * @param {CryptoKey | Promise<CryptoKey>} [key]
 * @returns {Promise<Array<{code: string, counter: number, expiresAt: number, secondsRemaining: number}>>}
 */
export async function generateTotpSteps(account, nowMs = Date.now(), count = 1, key = undefined) {
  const [made] = await generateTotpBatch([account], nowMs, count, [key]);
  if ('error' in made) throw made.error;
  return made.entries;
}

/**
 * The account's time steps at `nowMs`, after the checks that come before its
 * key: its period, then its digits.
 */
function planSteps(account, nowMs, count) {
  const period = asNumber(account.period);
  if (!Number.isInteger(period) || period <= 0) {
    throw new TotpError('period must be a positive integer, got ' + shown(account.period));
  }
  const digits = asNumber(account.digits);
  if (digits !== 6 && digits !== 8) throw new TotpError('digits must be 6 or 8, got ' + shown(account.digits));
  // Milliseconds are cut off before dividing (RFC 6238 section 4.2).
  const nowSeconds = Math.floor(nowMs / 1000);
  const first = Math.floor(nowSeconds / period);
  return { period, digits, nowSeconds, counters: Array.from({ length: count }, (_, i) => first + i) };
}

/**
 * Many accounts' codes at once, as the panel's tick asks for them: for each
 * account, in order, `{ entries }` as generateTotpSteps gives them, or
 * `{ error }` as it throws it (one account failing fails only itself).
 * Every signature is asked for before any answer is awaited, and the batch
 * waits for the answers together: in a web view each answer arrives as a task
 * of its own, so whatever is done per answer is paid once per signature.
 * `keys[i]`: account i's key from importCodeKey (or its promise), when the
 * caller keeps one; the missing ones are imported here.
 * @param {Array<{secret: string, algorithm: string, digits: number, period: number}>} accounts
 * @param {number} [nowMs] wall-clock milliseconds since the epoch
 * @param {number} [count] how many consecutive steps of each account, from 1
 * @param {Array<CryptoKey | Promise<CryptoKey> | undefined>} [keys]
 * @returns {Promise<Array<{entries: Array<{code: string, counter: number, expiresAt: number, secondsRemaining: number}>} | {error: unknown}>>}
 */
export async function generateTotpBatch(accounts, nowMs = Date.now(), count = 1, keys = []) {
  const results = new Array(accounts.length);
  const plans = accounts.map((account, i) => {
    try {
      return planSteps(account, nowMs, count);
    } catch (error) {
      results[i] = { error };
      return null;
    }
  });
  // A secret the key cannot be made from fails first, then a counter out of range.
  const made = await Promise.allSettled(plans.map((plan, i) => plan && (keys[i] ?? importCodeKey(accounts[i]))));
  const signatures = [];
  plans.forEach((plan, i) => {
    if (!plan) return;
    const key = made[i];
    try {
      if (key.status === 'rejected') throw key.reason;
      if (!plan.counters.every(isCounter)) throw new TotpError('counter must be a non-negative integer');
      const subtle = getSubtle();
      // Taken whole or not at all, so the answers below stay in step with the plans.
      signatures.push(...plan.counters.map((counter) => subtle.sign('HMAC', key.value, counterToBytes(counter))));
    } catch (error) {
      results[i] = { error };
    }
  });
  const answers = await Promise.allSettled(signatures);
  let next = 0;
  plans.forEach((plan, i) => {
    if (results[i]) return;
    const mine = answers.slice(next, (next += plan.counters.length));
    const refused = mine.find((answer) => answer.status === 'rejected');
    results[i] = refused ? { error: refused.reason } : { entries: plan.counters.map((counter, step) => entryOf(plan, counter, mine[step].value)) };
  });
  return results;
}

/** One step's entry from its signature. */
function entryOf({ period, digits, nowSeconds }, counter, signature) {
  const expiresAt = (counter + 1) * period;
  return { code: codeOf(signature, digits), counter, expiresAt, secondsRemaining: expiresAt - nowSeconds };
}
