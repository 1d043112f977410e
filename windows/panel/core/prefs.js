// The preferences S.ui: loading them with the repairs of older values,
// saving them, and the theme in effect now.

import { S, UI_DEFAULTS, UI_KEY, THEME_NAMES, VIEWS, SORTS } from './state.js';
import { readLocal, writeLocal } from './storage.js';
import { applyUi } from './screens.js';

// Values written by versions before 2.0.
const OLD_THEMES = new Map([['snow', 'light'], ['nord', 'github'], ['dark', 'github']]);
const OLD_VIEWS = new Map([['grid', 'tiles'], ['compact', 'list']]);

function storedUi() {
  try {
    const text = readLocal(UI_KEY);
    if (text === null) return null;
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

/**
 * Sets S.ui from storage, then applies it. Only the known keys are copied
 * (each an own member of the stored object), so a stored "__proto__" or any
 * other stray key never reaches S.ui; unreadable storage or text that does
 * not parse leaves the defaults.
 */
export function loadUi() {
  const ui = S.ui;
  for (const key of Object.keys(ui)) delete ui[key];
  const stored = storedUi();
  for (const key of Object.keys(UI_DEFAULTS)) {
    ui[key] = stored && Object.hasOwn(stored, key) ? stored[key] : structuredClone(UI_DEFAULTS[key]);
  }
  if (OLD_THEMES.has(ui.theme)) ui.theme = OLD_THEMES.get(ui.theme);
  if (ui.theme !== 'system' && !(typeof ui.theme === 'string' && Object.hasOwn(THEME_NAMES, ui.theme))) {
    ui.theme = 'system';
  }
  if (OLD_VIEWS.has(ui.view)) ui.view = OLD_VIEWS.get(ui.view);
  if (!VIEWS.includes(ui.view)) ui.view = 'tiles';
  if (!(typeof ui.sort === 'string' && Object.hasOwn(SORTS, ui.sort))) ui.sort = 'issuer';
  applyUi();
}

/** Writes S.ui under quorvane.ui.v1; storage that refuses the write is ignored. */
export function saveUi() {
  try {
    writeLocal(UI_KEY, JSON.stringify(S.ui));
  } catch {
    // The preferences stay in memory; the next save tries again.
  }
}

/** The page's media query for a dark system colour scheme, or null where there is none. */
export function darkQuery() {
  return typeof globalThis.matchMedia === 'function' ? globalThis.matchMedia('(prefers-color-scheme: dark)') : null;
}

/** The theme in effect: 'system' follows the system's colour scheme at the time of the call. */
export function themeNow() {
  if (S.ui.theme !== 'system') return S.ui.theme;
  return darkQuery()?.matches ? 'oled' : 'light';
}
