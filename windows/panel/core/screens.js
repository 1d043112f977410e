// The screen contract: the only way the core calls the screens. The kit and
// the screens fill it in once they load (setScreens); until then, and in
// tests, small stand-ins answer, so no module of the core needs rewiring.

import { makeRegistry } from './registry.js';
import { S } from './state.js';

/** What the core's messages call this device. */
export const DEVICE = 'PC';

const standIns = {
  toast: (_message, _kind = 'ok') => {},
  ask: async (_options) => false, // only an explicit yes is a yes
  closeOverlays: () => {},
  showLock: (mode, _error = '') => {
    S.lockMode = mode;
    S.screen = 'lock';
  },
  lockBusy: (_provider) => {},
  lockError: (_text) => {},
  showMain: () => {},
  showAccounts: () => {},
  render: () => {},
  renderSync: () => {},
  applyUi: () => {},
  paintCodes: () => {},
  codeCopied: (_account) => {},
  accountAdded: (_id) => {},
  forgetRows: () => {},
  syncBusy: (_provider, _error) => {},
  openJoin: () => {},
};

const registry = makeRegistry('screen', standIns);
const screens = (name) => registry.get(name);

/** Puts the screens’ own functions in place of the stand-ins; a name outside the contract throws. */
export const setScreens = (parts) => registry.set(parts);
/** Puts every stand-in back (tests). */
export const resetScreens = () => registry.reset();

export const toast = (message, kind = 'ok') => screens('toast')(message, kind);
/** Resolves true only on an explicit yes. Options: {title, body, confirm, cancel, danger, typeWord, art}. */
export const ask = (options) => screens('ask')(options);
export const closeOverlays = () => screens('closeOverlays')();
export const showLock = (mode, error = '') => screens('showLock')(mode, error);
export const lockBusy = (provider) => screens('lockBusy')(provider);
export const lockError = (text) => screens('lockError')(text);
export const showMain = () => screens('showMain')();
export const showAccounts = () => screens('showAccounts')();
export const render = () => screens('render')();
export const renderSync = () => screens('renderSync')();
export const applyUi = () => screens('applyUi')();
export const paintCodes = () => screens('paintCodes')();
export const codeCopied = (account) => screens('codeCopied')(account);
export const accountAdded = (id) => screens('accountAdded')(id);
export const forgetRows = () => screens('forgetRows')();
export const syncBusy = (provider, error) => screens('syncBusy')(provider, error);
export const openJoin = () => screens('openJoin')();
