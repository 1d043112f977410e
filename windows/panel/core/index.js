// The panel core's public names, for the screens, importing and cloud sync.

export { now, monotonic, later, cancel, sleep, setClock } from './clock.js';
export {
  S, UI_DEFAULTS, VAULT_KEY, UI_KEY, PIN_KEY, PHOTO_KEY, KEEP_DB, KEEP_DB_VERSION, KEEP_STORE,
  REVEAL_SECONDS, CLIPBOARD_CLEAR_SECONDS, EXPIRING_SECONDS, THEME_NAMES, DARK_THEMES, VIEWS, SORTS,
  syncStart, isOpen, vaultGen, nextVaultGen,
} from './state.js';
export { loadUi, saveUi, themeNow, darkQuery } from './prefs.js';
export { friendly, newId, fmtDate } from './helpers.js';
export { readLocal, writeLocal, removeLocal, keepStore, useStorage } from './storage.js';
export {
  shellInvoke, nativeInvoke, openUrl, hostWindow, setZoom, appVersion, listenHost, clearClipboard,
} from './bridge.js';
export {
  DEVICE, setScreens, resetScreens, toast, ask, closeOverlays, showLock, lockBusy, lockError, showMain,
  showAccounts, render, renderSync, applyUi, paintCodes, codeCopied, accountAdded, forgetRows, syncBusy, openJoin,
} from './screens.js';
export {
  setCloud, resetCloud, scheduleSync, cancelSync, syncReady, syncNow, adoptAccount, startFresh, turnBadge,
  profileSync, syncMessage,
} from './cloud.js';
export { setCoreHooks, resetCoreHooks, pinOn, savePin, tick, flushClipboard } from './core-hooks.js';
export {
  persist, savesSettled, saveNow, writeEnvelope, vaultBody, readStoredEnvelope, noteOwnEnvelope, isOwnEnvelope, STORAGE_REFUSED,
} from './save-queue.js';
export {
  deviceKey, keepFor, openKeep, legacyKeep, forgetLegacyKeep, lockedInKey, sameKey, CANNOT_KEEP,
} from './kept-key.js';
export {
  holdVault, keptVault, takeVault, openHere, openWithPassphrase, openWithoutPassphrase, startOffline, enterApp,
  isNewerVault, START_OVER, NEWER_VAULT, NOT_OPENED, LEFT_AS_IS, VAULT_CLOSED,
} from './vault-store.js';
export { wipeMemory, wipeDevice, signOut, syncBeforeWipe } from './wipe.js';
