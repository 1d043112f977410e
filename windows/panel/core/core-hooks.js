// Functions of the core that the PIN and codes modules provide, reached
// through here so the vault's lifecycle does not depend on their load order.
// The PIN and codes modules put their own in place when they load
// (setCoreHooks). The stand-ins keep the stored PIN record's meaning (a
// record is one with a non-empty hash and salt) and make no codes.

import { makeRegistry } from './registry.js';
import { PIN_KEY } from './state.js';
import { readLocal, writeLocal, removeLocal } from './storage.js';

const standIns = {
  pinOn: () => {
    try {
      const record = JSON.parse(readLocal(PIN_KEY));
      return !!(record && typeof record === 'object' && record.hash && record.salt);
    } catch {
      return false;
    }
  },
  savePin: (record) => {
    try {
      if (record) writeLocal(PIN_KEY, JSON.stringify(record));
      else removeLocal(PIN_KEY);
    } catch {
      // Storage errors are ignored.
    }
  },
  tick: async (_force = false) => {},
  flushClipboard: async (_force = false) => {},
};

const registry = makeRegistry('core hook', standIns);
const hooks = (name) => registry.get(name);

/** Puts the PIN and codes modules’ functions in place of the stand-ins; any other name throws. */
export const setCoreHooks = (parts) => registry.set(parts);
/** Puts every stand-in back (tests). */
export const resetCoreHooks = () => registry.reset();

/** A PIN is set. */
export const pinOn = () => hooks('pinOn')();
/** Writes the PIN record; null removes it. */
export const savePin = (record) => hooks('savePin')(record);
/** Remakes the codes whose time step changed (all with force). */
export const tick = (force = false) => hooks('tick')(force);
/** Wipes the clipboard when a wipe is due (at once with force, when one is pending). */
export const flushClipboard = (force = false) => hooks('flushClipboard')(force);
