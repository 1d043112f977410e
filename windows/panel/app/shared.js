// Small functions every screen shares: redrawing a box only when what it
// shows changed, setting a preference from a control, the app logo, an
// account's display name, a version as people read it.

import { S, saveUi, applyUi, paintCodes } from '../core/index.js';
import { h, useSvg } from '../kit/index.js';

const FOCUSABLE = 'button, input';

function filled(items) {
  return [items].flat(Infinity).filter((item) => item !== null && item !== undefined && item !== false && item !== '');
}

/**
 * Redraws box from build() only when the JSON of sig differs from what it
 * last drew there. The n-th button or input that had the focus hands it to
 * the n-th of the new content, without scrolling. True when it redrew.
 */
export function keep(box, sig, build) {
  const text = JSON.stringify(sig);
  if (box.keptSig === text) return false;
  const active = document.activeElement;
  const at = active && box.contains(active) ? [...box.querySelectorAll(FOCUSABLE)].indexOf(active) : -1;
  box.keptSig = text;
  box.replaceChildren(...filled(build()));
  if (at >= 0) box.querySelectorAll(FOCUSABLE)[at]?.focus({ preventScroll: true });
  return true;
}

/** A control already showing its new value sets a preference with it. */
export function pref(key, value) {
  S.ui[key] = value;
  saveUi();
  applyUi();
}

/** The app logo as a decorative picture. */
export function cat(cls) {
  return useSvg(cls, '0 0 48 48', '#logo');
}

/** An account's display name. */
export function name(account) {
  return account.issuer || account.accountName || 'Unknown';
}

/** A version as people see it: "2.1.0" reads "2.1". */
export function short(version) {
  return String(version).replace(/\.0$/, '');
}

/** Codes as dots until revealed, or shown again. */
export function hideCodes() {
  if (S.screen === 'main' && S.page === 'accounts') {
    // Here only the codes and the hide button show it (paintCodes paints both): no redraw.
    S.ui.hideCodes = !S.ui.hideCodes;
    saveUi();
  } else {
    pref('hideCodes', !S.ui.hideCodes); // a page with its own Hide codes switch is drawn again
  }
  paintCodes();
}

/** The focused password field for a vault's passphrase. */
export function passphraseField() {
  return h('input.input', {
    type: 'password',
    placeholder: 'Passphrase',
    'aria-label': 'Passphrase',
    autocomplete: 'current-password',
    autofocus: true,
  });
}
