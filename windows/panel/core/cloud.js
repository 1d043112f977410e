// What the core asks of cloud sync. The sync modules fill these in when they
// load (setCloud); until then the stand-ins behave as a program with no
// sign-in: nothing is ever ready to sync.

import { makeRegistry } from './registry.js';
import { S } from './state.js';
import { showLock, lockBusy, syncBusy } from './screens.js';
import { errorText } from './helpers.js';

const OFFLINE = 'You’re offline. Sync will try again.';
const TOO_MANY = 'Too many tries. Wait a minute and try again.';
const DEFAULT = 'Sync didn’t work this time. It will try again.';

/** A sign-in provider's name in sentences and buttons. */
export const PROVIDER_NAME = Object.freeze({ google: 'Google', apple: 'Apple', github: 'GitHub' });

let signInGen = 0;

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
  // Signing in: until the cloud side is there, every attempt ends as "offline".
  signInWith: async (_provider) => showLock(S.lockMode, syncMessage('offline')),
  syncWith: async (_provider) => {
    syncBusy(null, syncMessage('offline'));
  },
  cancelSignIn: () => {
    signInGen += 1;
    S.syncCred = null;
    lockBusy(null);
    showLock(S.lockMode);
  },
  authGen: () => (signInGen += 1),
  joinSynced: async (_secret, _remote) => {
    throw 'offline';
  },
  badgeTurns: () => false,
  // The profile: no picture or name sheet until it exists.
  makeItYours: () => {},
  paintAvatar: (_node, _id) => {},
  syncMessage: (error) => {
    const text = errorText(error);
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
/** Signs in from the door with a provider, then opens the account's vault. */
export const signInWith = (provider) => cloud('signInWith')(provider);
/** Signs in from the Sync and backup page, keeping the vault on screen. */
export const syncWith = (provider) => cloud('syncWith')(provider);
/** The door's Cancel while the browser sign-in waits. */
export const cancelSignIn = () => cloud('cancelSignIn')();
/** Moves the sign-in generation on and answers it: any attempt started before is moot. */
export const authGen = () => cloud('authGen')();
/** Signed in with anything but a password account of an earlier version. */
export function isGitHubOrGoogle() {
  return !!S.syncCred && S.syncCred.provider !== 'password';
}
/** Joins the account's synced vault with a secret. */
export const joinSynced = (secret, remote) => cloud('joinSynced')(secret, remote);
/** Whether the sidebar shows the turning "Syncing" state. */
export const badgeTurns = () => cloud('badgeTurns')();
/** The one-time picture and name sheet for a vault just made here. */
export const makeItYours = () => cloud('makeItYours')();
/** Draws the own photo or an avatar into a node. */
export const paintAvatar = (node, id) => cloud('paintAvatar')(node, id);
