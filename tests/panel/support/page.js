// A fresh "page" over given storage and host: the core's module state reset
// as a page load would leave it, and the screen contract recorded.

import { S } from '../../../windows/panel/core/state.js';
import { useStorage } from '../../../windows/panel/core/storage.js';
import { setScreens, resetScreens } from '../../../windows/panel/core/screens.js';
import { resetCloud } from '../../../windows/panel/core/cloud.js';
import { resetCoreHooks } from '../../../windows/panel/core/core-hooks.js';
import { forgetDeviceKeyCache } from '../../../windows/panel/core/kept-key.js';
import { forgetOwnEnvelope, readStoredEnvelope } from '../../../windows/panel/core/save-queue.js';
import { wipeMemory } from '../../../windows/panel/core/wipe.js';
import { fakeLocalStorage, fakeIndexedDB } from './fake-storage.js';
import { installHost, removeHost } from './fake-host.js';

/**
 * Starts a page. `host`: an installed fake host to reuse, false for none, or
 * undefined for a new one. `local` and `idb` are reused when given (the same
 * profile), made fresh otherwise. `answers` scripts ask(): each call takes
 * the next answer (false when none are left).
 */
export async function newPage({ local = fakeLocalStorage(), idb = fakeIndexedDB(), host, answers = [] } = {}) {
  useStorage({ localStorage: local, indexedDB: idb });
  let fakeHost = host;
  if (host === false) removeHost();
  else if (host === undefined) fakeHost = await installHost();
  else globalThis.window = { __QUORVANE__: host.bridge };
  forgetDeviceKeyCache();
  forgetOwnEnvelope();
  resetScreens();
  resetCloud();
  resetCoreHooks();
  const seen = { toasts: [], asks: [], locks: [], mains: 0 };
  const pending = [...answers];
  setScreens({
    toast: (message, kind = 'ok') => seen.toasts.push([message, kind]),
    ask: async (options) => {
      seen.asks.push(options);
      return pending.length ? pending.shift() : false;
    },
    showLock: (mode, error = '') => {
      S.lockMode = mode;
      S.screen = 'lock';
      seen.locks.push([mode, error]);
    },
    showMain: () => {
      seen.mains += 1;
    },
  });
  wipeMemory();
  S.envelope = readStoredEnvelope();
  S.screen = '';
  S.lockMode = 'signin';
  S.fresh = false;
  return { local, idb, host: fakeHost, seen, answer: (...more) => pending.push(...more) };
}
