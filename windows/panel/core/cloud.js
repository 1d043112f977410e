// What the core asks of cloud sync. The sync modules fill these in when they
// load (setCloud); until then the stand-ins behave as a program with no
// sign-in: nothing is ever ready to sync.

import { makeRegistry } from './registry.js';

const OFFLINE = 'You’re offline. Sync will try again.';
const TOO_MANY = 'Too many tries. Wait a minute and try again.';
const DEFAULT = 'Sync didn’t work this time. It will try again.';

function textOf(error) {
  if (error && typeof error === 'object' && typeof error.message === 'string' && error.message) return error.message;
  return String(error);
}

const standIns = {
  scheduleSync: (_ms = 1500) => {},
  cancelSync: () => {},
  syncReady: () => false,
  syncNow: async (_options = {}) => {},
  adoptAccount: async (_secret) => {
    throw 'offline';
  },
  startFresh: async () => {
    throw 'offline';
  },
  turnBadge: () => {},
  profileSync: async () => {},
  syncMessage: (error) => {
    const text = textOf(error);
    if (text.includes('offline')) return OFFLINE;
    if (text.includes('TOO_MANY_ATTEMPTS')) return TOO_MANY;
    return DEFAULT;
  },
};

const registry = makeRegistry('cloud', standIns);
const cloud = (name) => registry.get(name);

/** Puts the sync modules’ functions in place of the stand-ins; any other name throws. */
export const setCloud = (parts) => registry.set(parts);
/** Puts every stand-in back (tests). */
export const resetCloud = () => registry.reset();

/** (Re)starts the one debounced sync timer; it only arms while a sync is possible. */
export const scheduleSync = (ms = 1500) => cloud('scheduleSync')(ms);
/** Cancels the pending sync timer. */
export const cancelSync = () => cloud('cancelSync')();
/** A sync is possible now: the host is there, a vault is open and an account is signed in. */
export const syncReady = () => cloud('syncReady')();
/** One sync run ({manual, quiet, poll}); never rejects. */
export const syncNow = (options = {}) => cloud('syncNow')(options);
export const adoptAccount = (secret) => cloud('adoptAccount')(secret);
export const startFresh = () => cloud('startFresh')();
export const turnBadge = () => cloud('turnBadge')();
export const profileSync = () => cloud('profileSync')();
/** A cloud, host or vault failure as the sentence a person reads. */
export const syncMessage = (error) => cloud('syncMessage')(error);
