// Small functions the whole panel shares: error texts as sentences, account
// ids and dates.

import { now } from './clock.js';

const WRONG_KEY = 'That passphrase didn’t work. Check it and try again.';
const FALLBACK = 'Something went wrong';

/** A failure's text: its non-empty `message`, else the failure itself as text. */
export function errorText(error) {
  if (error && typeof error === 'object' && typeof error.message === 'string' && error.message) return error.message;
  return String(error);
}

function messageOf(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object') return typeof error.message === 'string' ? error.message : '';
  return error === undefined || error === null ? '' : String(error);
}

/**
 * An engine's or the host's terse error as a sentence for people: any text
 * holding "decrypt" (a wrong key anywhere in the vault engine) becomes the
 * wrong-passphrase sentence; any other gets a capital first letter and one
 * final full stop. An error without a message gives "Something went wrong.".
 * @param {unknown} error
 * @returns {string}
 */
export function friendly(error) {
  const text = messageOf(error).trim() || FALLBACK;
  if (text.includes('decrypt')) return WRONG_KEY;
  const sentence = text[0].toUpperCase() + text.slice(1);
  return sentence.endsWith('.') ? sentence : sentence + '.';
}

/**
 * A new account id: "a", the time in base 36, then 48 random bits (the first
 * 12 hex digits of a version-4 UUID, all of them random), so the ids of one
 * bulk import made in the same millisecond still differ.
 */
export function newId() {
  return 'a' + now().toString(36) + globalThis.crypto.randomUUID().replace(/-/g, '').slice(0, 12);
}

/**
 * The date of an ISO-8601 time or of milliseconds in the page's locale: the
 * day as a number, the month short, the year in full. '' for no valid time.
 * @param {string|number} time
 */
export function fmtDate(time) {
  const date = new Date(time);
  if (time === '' || time === null || time === undefined || Number.isNaN(date.getTime())) return '';
  return date.toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
}
