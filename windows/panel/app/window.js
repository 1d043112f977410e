// The window the page draws itself: the window buttons, closing with the
// clipboard cleared and the saves settled, keep on top, starting at login,
// the version notice after an update, and the update prompts around the
// host's update_check and update_install.

import {
  S, saveUi, toast, shellInvoke, appVersion, hostWindow, flushClipboard, savesSettled, persist,
} from '../core/index.js';
import { $, icon, pathSvg } from '../kit/index.js';
import { short } from './shared.js';
import { setParts } from './parts.js';

export const REFUSED = 'Linux didn’t allow that.';
const NOT_STARTED = 'The update didn’t start. Try again.';
export const NOT_SAVED = 'The update didn’t start: your vault couldn’t be saved. Try again once saving works.';
const FIRST_CHECK_MS = 5000;
const CHECK_EVERY_MS = 4 * 60 * 60 * 1000;
// The host ends the program 1.5 s after a close request: the page lets the window go before then.
const CLOSE_BUDGET_MS = 1200;
const GLYPHS = {
  min: 'M0 5h10',
  max: 'M.5.5h9v9h-9z',
  restore: 'M.5 2.5h7v7h-7zM2.5 2.5v-2h7v7h-2',
  close: 'M0 0l10 10M10 0L0 10',
};

/** The window's state as the pages show it. */
export const win = {
  /** The short version waiting for a restart; empty when none. */
  update: '',
  updating: false,
  /** Whether the program starts at login: null until the system answered. */
  startsAtLogin: null,
  /** The version people see. */
  version: '2.3',
};

let checking = null;
let repaintPage = () => {};

/** The pages' redraw, called when an answer of the system changes what they show. */
export function onWindowChange(paint) {
  repaintPage = paint;
}

const quiet = (promise) => Promise.resolve(promise).catch(() => {});

function within(ms, promise) {
  return Promise.race([quiet(promise), new Promise((resolve) => setTimeout(resolve, ms))]);
}

/** A window button's glyph: one 1-pixel path in a 10 × 10 box. */
const windowGlyph = (path) => pathSvg(path, { viewBox: '0 0 10 10' });

async function paintMax() {
  const w = hostWindow();
  let maximised = false;
  try {
    maximised = !!(await w?.isMaximized());
  } catch {
    maximised = false;
  }
  const button = $('wc-max');
  button.setAttribute('aria-label', maximised ? 'Restore' : 'Maximise');
  button.title = maximised ? 'Restore' : 'Maximise';
  button.replaceChildren(windowGlyph(maximised ? GLYPHS.restore : GLYPHS.max));
}

/** Clears a pending clipboard wipe and lets pending saves land, within the host's close budget. */
function beforeClose() {
  return within(CLOSE_BUDGET_MS, Promise.all([quiet(flushClipboard(true)), savesSettled()]));
}

/** Keeps the window above others, or not; false when the system refused. */
export async function setOnTop(on) {
  try {
    await hostWindow().setAlwaysOnTop(!!on);
  } catch {
    toast(REFUSED, 'err');
    repaintPage();
    return false;
  }
  S.ui.onTop = !!on;
  saveUi();
  return true;
}

/**
 * Asks the system whether the program starts at login; with true or false
 * turns that on or off first. False when a change was refused: the switch
 * then shows the state the system reports.
 */
export async function autostart(enable) {
  const invoke = shellInvoke();
  let done = true;
  if (typeof enable === 'boolean') {
    try {
      await invoke(enable ? 'autostart|enable' : 'autostart|disable');
    } catch {
      toast(REFUSED, 'err');
      done = false;
    }
  }
  try {
    win.startsAtLogin = !!(await invoke('autostart|is_enabled'));
  } catch {
    // A failing question leaves what was known.
  }
  repaintPage(!done);
  return done;
}

async function versionNotice() {
  const full = String(await appVersion());
  win.version = short(full);
  if (S.ui.version === full) return;
  if (S.ui.version) toast(`Quorvane is now ${win.version}`);
  S.ui.version = full;
  saveUi();
}

/** One update check, shared by every caller while in flight: the waiting short version, or empty. */
export function checkUpdate() {
  if (checking) return checking;
  checking = (async () => {
    try {
      const found = await shellInvoke()('update_check');
      win.update = found ? short(found) : '';
      paintUpdate();
      return win.update;
    } finally {
      checking = null;
    }
  })();
  return checking;
}

/** Every "Restart to update" button: hidden while nothing waits. */
export function paintUpdate() {
  for (const button of document.querySelectorAll('.update')) {
    button.hidden = !win.update;
    if (!win.update) continue;
    button.title = `Quorvane ${win.update} is ready`;
    button.toggleAttribute('aria-busy', win.updating);
    button.classList.toggle('busy', win.updating);
    const glyphName = win.updating ? 'b-arrows-clockwise' : 'f-download-simple';
    button.replaceChildren(icon(glyphName, win.updating ? 'turn' : ''), ' ', win.updating ? 'Updating…' : 'Restart to update');
    button.onclick = () => installUpdate();
  }
}

/**
 * Clears the clipboard, saves the vault and hands over to the installer.
 * A final save that fails stops it: the update waits, and the person is told why.
 */
export async function installUpdate() {
  if (win.updating) return;
  win.updating = true;
  paintUpdate();
  const fail = (text) => {
    win.updating = false;
    paintUpdate();
    toast(text, 'err');
  };
  await quiet(flushClipboard(true));
  try {
    await persist();
  } catch {
    fail(NOT_SAVED);
    return;
  }
  try {
    await shellInvoke()('update_install');
  } catch {
    fail(NOT_STARTED);
  }
}

function wireButtons(w) {
  $('wc').hidden = false;
  $('wc-min').append(windowGlyph(GLYPHS.min));
  $('wc-close').append(windowGlyph(GLYPHS.close));
  $('wc-min').onclick = () => quiet(w.minimize());
  $('wc-max').onclick = () => quiet(w.toggleMaximize());
  $('wc-close').onclick = async () => {
    await quiet(flushClipboard(true));
    quiet(w.close());
  };
  paintMax();
  quiet(w.onResized(() => paintMax()));
  quiet(w.onCloseRequested(() => beforeClose()));
}

/** Wires the window once at start; outside the desktop program only the update buttons are drawn. */
export function wireWindow() {
  const w = hostWindow();
  if (!w) return;
  wireButtons(w);
  if (S.ui.onTop) quiet(setOnTop(true));
  quiet(autostart());
  quiet(versionNotice());
  const check = () => quiet(checkUpdate());
  setTimeout(check, FIRST_CHECK_MS);
  setInterval(check, CHECK_EVERY_MS);
}

setParts({ wireWindow, paintUpdate });
