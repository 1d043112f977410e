// The panel's one state object S, its storage keys, the core's constants and
// the preference tables. S lives as long as the page and is never replaced;
// its fields are reset in place.

import { now } from './clock.js';

// Local-storage keys: the product word and a format version.
export const VAULT_KEY = 'quorvane.vault.v1';
export const UI_KEY = 'quorvane.ui.v1';
export const PIN_KEY = 'quorvane.pin.v1';
export const PHOTO_KEY = 'quorvane.photo.v1';
/** Usernames given up whose release failed, as [uid, name] pairs, for the profile sync to retry. */
export const OLD_NAMES_KEY = 'quorvane.oldnames.v1';

// The indexed database that keeps the device key (and the kept keys of 1.x).
export const KEEP_DB = 'quorvane.keep';
export const KEEP_DB_VERSION = 1;
export const KEEP_STORE = 'keep';

export const REVEAL_SECONDS = 10;
export const CLIPBOARD_CLEAR_SECONDS = 30;
export const EXPIRING_SECONDS = 5;

/** Theme id → the name people see, in menu order. */
export const THEME_NAMES = Object.freeze({ light: 'Light', sakura: 'Sakura', github: 'Dark', oled: 'Midnight' });
export const DARK_THEMES = Object.freeze(['github', 'oled']);
export const VIEWS = Object.freeze(['tiles', 'circles', 'list']);
/** Sort id → the name people see, in menu order. */
export const SORTS = Object.freeze({ issuer: 'Name', account: 'Account', added: 'Newest', used: 'Most used' });

/** The sync state's six starting fields; every reset of S.sync puts back exactly these. */
export function syncStart() {
  return { token: '', expires: 0, lastSync: 0, busy: false, error: '', join: null };
}

export const S = {
  envelope: null,
  unlocked: null,
  fresh: false,
  screen: '',
  lockMode: 'signin',
  page: 'accounts',
  accounts: [],
  codes: new Map(),
  revealed: new Map(),
  filter: { kind: 'all', tag: null },
  query: '',
  lastActive: now(),
  clip: { timer: 0, due: 0 },
  // Account id → time of removal. No prototype, so an id such as "__proto__"
  // is an ordinary key.
  deleted: Object.create(null),
  groups: [],
  groupsAt: 0,
  syncCred: null,
  serverKey: null,
  metaPending: false,
  pinLocked: false,
  sync: syncStart(),
  ui: {
    theme: 'system',
    view: 'tiles',
    sort: 'issuer',
    hideCodes: false,
    copyOnClick: true,
    clearClipboard: true,
    showNames: true,
    showNext: false,
    onTop: false,
    scale: 100,
    calm: false,
    rail: false,
    accent: '',
    webIcons: false,
    lastBackup: '',
    backupSeen: 0,
    focus: '',
    username: '',
    avatar: '',
    usernamePending: false,
    profileStamp: 0,
    version: '',
  },
};

/** The preferences as the page starts: a deep copy taken before anything is loaded. */
export const UI_DEFAULTS = Object.freeze(structuredClone(S.ui));

/** A vault is open in memory. */
export function isOpen() {
  return !!S.unlocked;
}

// The generation of the vault in memory. Forgetting the vault (wipeMemory)
// starts a new one; work that awaits (a save, a code pass, a sync) notes the
// generation before it waits and drops its result when it changed, so
// nothing under way when the vault was closed writes it back.
let generation = 0;

/** The current vault generation. */
export function vaultGen() {
  return generation;
}

/** Starts a new vault generation (called when the vault in memory is forgotten). */
export function nextVaultGen() {
  generation += 1;
  return generation;
}
