// The panel core's public names, for the screens, importing and cloud sync.

export { now, monotonic, later, cancel, sleep, setClock } from './clock.js';
export {
  S, UI_DEFAULTS, VAULT_KEY, UI_KEY, PIN_KEY, PHOTO_KEY, OLD_NAMES_KEY, KEEP_DB, KEEP_DB_VERSION, KEEP_STORE,
  REVEAL_SECONDS, CLIPBOARD_CLEAR_SECONDS, EXPIRING_SECONDS, THEME_NAMES, DARK_THEMES, VIEWS, SORTS,
  syncStart, isOpen, vaultGen, nextVaultGen,
} from './state.js';
export { loadUi, saveUi, themeNow, darkQuery } from './prefs.js';
export { friendly, errorText, newId, fmtDate } from './helpers.js';
export { readLocal, writeLocal, removeLocal, keepStore, useStorage } from './storage.js';
export {
  shellInvoke, nativeInvoke, openUrl, hostWindow, setZoom, appVersion, listenHost, clearClipboard, pastedPicture, droppedFile,
} from './bridge.js';
export {
  DEVICE, setScreens, resetScreens, toast, ask, closeOverlays, showLock, lockBusy, lockError, showMain,
  showAccounts, render, renderSync, applyUi, paintCodes, codeCopied, accountAdded, forgetRows, syncBusy, openJoin,
} from './screens.js';
export {
  setCloud, resetCloud, scheduleSync, cancelSync, syncReady, syncNow, adoptAccount, startFresh, turnBadge,
  profileSync, syncMessage, PROVIDER_NAME, signInWith, syncWith, cancelSignIn, authGen, isGitHubOrGoogle, joinSynced,
  badgeTurns, makeItYours, paintAvatar,
} from './cloud.js';
export { setCoreHooks, resetCoreHooks, pinOn, savePin, tick, flushClipboard } from './core-hooks.js';
export {
  persist, savesSettled, saveNow, writeEnvelope, vaultBody, readStoredEnvelope, envelopeOf, noteOwnEnvelope, isOwnEnvelope, STORAGE_REFUSED,
} from './save-queue.js';
export {
  deviceKey, keepFor, openKeep, legacyKeep, forgetLegacyKeep, lockedInKey, sameKey, CANNOT_KEEP,
} from './kept-key.js';
export {
  holdVault, keptVault, takeVault, openHere, openWithPassphrase, openWithoutPassphrase, startOffline, enterApp,
  isNewerVault, START_OVER, FORGOT, NEWER_VAULT, NOT_OPENED, LEFT_AS_IS, VAULT_CLOSED,
} from './vault-store.js';
export { wipeMemory, wipeDevice, signOut, syncBeforeWipe } from './wipe.js';
// Accounts and groups, the list on screen, samples, codes and the clipboard,
// the PIN and the idle lock. (pinOn, savePin, tick and flushClipboard are
// exported above through the core hooks, which these modules fill in.)
export {
  isAccount, fits, tidyAccount, sameAccount, realCount, addAccount, saveAdded, mergeAccounts, toggleFavourite, removeAccount,
  labelOf, tagsOf, setTags, editAccount, groups, setGroupList, saveGroup, deleteGroup, groupName, setBrandTable,
  textOf, numberOf, compareText, MAX_RECORD_BYTES, TOO_LONG, ALREADY_HERE, NO_NAME, NAME_TAKEN, GROUP_TOO_LONG,
} from './accounts.js';
export { visibleAccounts, focusOf, backupDue, backupNudge } from './listing.js';
export { SAMPLE_POOL, SAMPLE_PEOPLE, SAMPLE_NOTES, sampleAccounts, addSamples } from './samples.js';
export { stepOf, currentEntry, grouped, isMasked, reveal } from './codes.js';
export { writeClipboard, scheduleClipboardClear, copyCode, copySetupLink, BLOCKED } from './clipboard.js';
export { PIN_MAX_WAIT, pinState, pinDigest, setPin, checkPin, pinUntil, waitFor, waitWords, forgotPin } from './pin.js';
export { PIN_AWAY_MS, markActive, awayFor, lockNow, checkIdle } from './idle.js';
