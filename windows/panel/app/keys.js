// The keyboard on the main screen: Ctrl shortcuts, Escape, the arrow-key
// grid over the accounts, Enter to copy the code on top, and typing that
// starts a search.

import {
  S, isOpen, markActive, lockNow, copyCode, visibleAccounts, focusOf, render, showAccounts,
} from '../core/index.js';
import { $ } from '../kit/index.js';
import { hideCodes } from './shared.js';
import { stepScale } from './scale.js';
import { addSheet, foldSide, showPage, closeOver } from './parts.js';

/** Back to the accounts, then the search input focused with its text selected. */
function focusSearch() {
  if (S.page !== 'accounts') showAccounts();
  const q = $('q');
  q.focus();
  q.select();
}

// key → [action, works while a dialog is open]
const SHORTCUTS = new Map([
  ['f', [focusSearch, false]],
  ['n', [() => addSheet(), false]],
  ['l', [() => lockNow(), false]],
  ['b', [() => foldSide(), false]],
  ['e', [hideCodes, false]],
  [',', [() => showPage('look'), false]],
  ['=', [() => stepScale(1), true]],
  ['+', [() => stepScale(1), true]],
  ['-', [() => stepScale(-1), true]],
  ['0', [() => stepScale(0), true]],
]);

const TYPING = 'input, textarea, select';
const ARROWS = new Map([['ArrowLeft', 'x'], ['ArrowRight', 'x'], ['ArrowUp', 'y'], ['ArrowDown', 'y']]);

function typedIn(event) {
  return event.target instanceof Element && !!event.target.closest(TYPING);
}

function dialogOpen() {
  return !!document.querySelector('dialog[open]');
}

/** The clear of the search: the input emptied and unfocused, the query gone, the list redrawn. */
export function clearSearch() {
  const q = $('q');
  q.value = '';
  q.blur();
  S.query = '';
  render();
}

/** Moves the focus over the account items like a grid: rows are the items sharing the first item's top. */
function moveFocus(items, key) {
  const top = items[0].getBoundingClientRect().top;
  const perRow = Math.max(1, items.filter((item) => item.getBoundingClientRect().top === top).length);
  const at = items.indexOf(document.activeElement);
  let next = 0;
  if (at >= 0) {
    const step = ARROWS.get(key) === 'y' ? perRow : 1;
    const signed = key === 'ArrowUp' || key === 'ArrowLeft' ? -step : step;
    next = Math.min(items.length - 1, Math.max(0, at + signed));
  }
  items[next].focus({ preventScroll: true });
  items[next].scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

function arrowKey(event, typing) {
  const list = $('list');
  const items = [...list.querySelectorAll('.acct')];
  if (items.length === 0) return false;
  const fromSearch = event.key === 'ArrowDown' && document.activeElement === $('q');
  if (typing && !fromSearch) return false; // while typing only ArrowDown from the search counts
  event.preventDefault();
  moveFocus(items, event.key);
  return true;
}

/** Every key press of the page. */
export function onKey(event) {
  markActive();
  if (S.screen !== 'main' || !isOpen() || S.pinLocked) return;
  const typing = typedIn(event);
  if (event.ctrlKey && !event.altKey) {
    const shortcut = SHORTCUTS.get(event.key.toLowerCase());
    if (!shortcut) return;
    const [run, inDialogs] = shortcut;
    if (dialogOpen() && !inDialogs) return;
    event.preventDefault();
    run();
    return;
  }
  if (dialogOpen() || document.querySelector('.menu')) return;
  if (event.key === 'Escape') {
    if (closeOver()) return;
    if (S.page !== 'accounts') showAccounts();
    else if (S.query || document.activeElement === $('q')) clearSearch();
    return;
  }
  if (S.page !== 'accounts') return;
  if (ARROWS.has(event.key)) {
    arrowKey(event, typing);
    return;
  }
  if (event.key === 'Enter') {
    const inSearch = document.activeElement === $('q');
    const nothingFocused = !document.activeElement || document.activeElement === document.body;
    if ((inSearch || nothingFocused) && !event.repeat) {
      const top = focusOf(visibleAccounts());
      if (top) copyCode(top);
    }
    return;
  }
  const printable = event.key.length === 1 && event.key.trim() !== '';
  if (printable && !typing && !event.altKey && !event.metaKey && S.accounts.length > 0) $('q').focus();
}
