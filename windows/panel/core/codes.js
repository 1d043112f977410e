// The live codes: S.codes holds the current code of every account of the
// open vault, remade only when its time step changes; hidden codes are
// revealed one at a time for a few seconds.

import { generateTotpBatch, importCodeKey } from '../../../shared/totp/src/totp.js';
import { S, REVEAL_SECONDS, isOpen, vaultGen } from './state.js';
import { now, later, cancel } from './clock.js';
import { friendly } from './helpers.js';
import { paintCodes } from './screens.js';
import { setCoreHooks } from './core-hooks.js';
import { numberOf } from './accounts.js';

/**
 * The account's time step at t (milliseconds): whole seconds divided by the
 * period, cut to a whole number, as the codes engine counts. An account
 * whose period is not a positive whole number has the step -1, so its error
 * entry stands until a forced pass.
 */
export function stepOf(account, t) {
  const period = numberOf(account.period);
  if (!Number.isInteger(period) || period <= 0) return -1;
  return Math.floor(Math.floor(t / 1000) / period);
}

// Each account's imported HMAC key, kept while its record lives, so a pass makes only the
// signatures: half the Web Crypto calls. Keyed by the record object (a record replaced, or a
// vault closed, leaves its key behind to be collected) and checked against the secret and
// algorithm it was made from.
const keys = new WeakMap();

function keyOf(account) {
  const kept = keys.get(account);
  if (kept && kept.secret === account.secret && kept.algorithm === account.algorithm) return kept.key;
  const key = importCodeKey(account);
  keys.set(account, { secret: account.secret, algorithm: account.algorithm, key });
  key.catch(() => keys.delete(account)); // a secret that fails fails again next pass, with its reason
  return key;
}

/**
 * The accounts' entries at t, in their order: each its code (and the next one
 * when shown, made under the same imported key), or why there is none.
 */
async function makeEntries(accounts, t, showNext) {
  const made = await generateTotpBatch(accounts, t, showNext ? 2 : 1, accounts.map(keyOf));
  return made.map((result, i) => {
    if ('error' in result) return { error: friendly(result.error), counter: stepOf(accounts[i], t) };
    const [entry, next] = result.entries;
    return { ...entry, next: next ? next.code : '' };
  });
}

/**
 * One pass over the accounts. The codes of every account whose step changed
 * (every account with force) are asked for in one batch, so the Web Crypto
 * calls run side by side rather than each waiting for the one before; the
 * entries are then stored in list order and painted once. Nothing is stored
 * when the vault was closed or replaced meanwhile, nor for an account removed
 * meanwhile.
 */
async function pass(force) {
  const gen = vaultGen();
  const at = now();
  const showNext = !!S.ui.showNext;
  const due = S.accounts.filter((account) => {
    const entry = S.codes.get(account.id);
    return force || !entry || entry.counter !== stepOf(account, at);
  });
  if (due.length === 0) return;
  const made = await makeEntries(due, at, showNext);
  if (gen !== vaultGen()) return;
  const present = new Set(S.accounts);
  let stored = false;
  due.forEach((account, i) => {
    if (!present.has(account)) return; // removed meanwhile
    S.codes.set(account.id, made[i]);
    stored = true;
  });
  if (stored) paintCodes();
}

let running = null; // the pass under way
let forcedNext = null; // the forced pass asked for while it runs

/**
 * Remakes the codes whose time step changed (every code with force), then
 * repaints once when anything changed. Passes never overlap: a plain beat
 * that arrives while one runs is dropped, while a forced call is kept as
 * one more forced pass after it (however many arrive), which its callers
 * wait for.
 * @param {boolean} force
 * @returns {Promise<void>}
 */
export function tick(force = false) {
  if (!isOpen()) return Promise.resolve();
  if (running) {
    if (!force) return Promise.resolve();
    const after = () => {
      forcedNext = null;
      return tick(true);
    };
    forcedNext ??= running.then(after, after);
    return forcedNext;
  }
  running = pass(force)
    .catch(() => {}) // a screen that failed to paint must not stop the beat
    .finally(() => {
      running = null;
    });
  return running;
}

/**
 * The account's entry for the time step now: the one in S.codes when it is
 * current, else made again and stored (a copy never takes a code whose step
 * has passed). Null when the vault was closed meanwhile.
 */
export async function currentEntry(account) {
  const at = now();
  const entry = S.codes.get(account.id);
  if (entry && entry.counter === stepOf(account, at)) return entry;
  const gen = vaultGen();
  const [made] = await makeEntries([account], at, !!S.ui.showNext);
  if (gen !== vaultGen()) return null;
  if (S.accounts.includes(account)) {
    S.codes.set(account.id, made);
    paintCodes();
  }
  return made;
}

/** A code as two halves with a space: 123 456, 1234 5678. */
export function grouped(code) {
  const text = typeof code === 'string' ? code : '';
  const half = Math.floor(text.length / 2);
  return text.length < 2 ? text : `${text.slice(0, half)} ${text.slice(half)}`;
}

/** The account's code shows as dots: codes are hidden and this one is not revealed. */
export function isMasked(account) {
  return !!S.ui.hideCodes && !S.revealed.has(account.id);
}

/** Shows the account's hidden code for 10 seconds (again from now when it shows already). */
export function reveal(account) {
  const id = account.id;
  cancel(S.revealed.get(id));
  const timer = later(() => {
    if (S.revealed.get(id) !== timer) return;
    S.revealed.delete(id);
    paintCodes();
  }, REVEAL_SECONDS * 1000);
  S.revealed.set(id, timer);
  paintCodes();
}

setCoreHooks({ tick });
