// The page's inputs: keys, pointer activity, the context menu, paste and
// drops, and the accounts page's own controls.

import { S, markActive, render } from '../core/index.js';
import { $, icon } from '../kit/index.js';
import { onKey, clearSearch } from './keys.js';
import { onPaste } from './paste.js';
import { wireDrops } from './drops.js';
import { hideCodes } from './shared.js';
import { addSheet, dockState, showPage, viewMenu } from './parts.js';

const FIELDS = 'input, textarea';

function wireSearch() {
  const q = $('q');
  q.oninput = () => {
    S.query = q.value;
    render();
    dockState();
  };
  const later = () => setTimeout(dockState, 80);
  q.onfocus = later;
  q.onblur = later;
  $('find').prepend(icon('b-magnifying-glass'));
  const add = $('add');
  add.append(icon('b-plus'));
  add.onclick = () => {
    if (S.query) {
      clearSearch();
      dockState();
    } else addSheet();
  };
}

/** Wires every input of the page; run once at start. */
export function wireInputs() {
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', (event) => {
    if (event.key === 'Alt') event.preventDefault(); // Alt alone would ask for a window menu there is none of
  });
  for (const type of ['pointermove', 'pointerdown', 'wheel']) {
    document.addEventListener(type, markActive, { passive: true });
  }
  document.addEventListener('contextmenu', (event) => {
    if (!(event.target instanceof Element && event.target.closest(FIELDS))) event.preventDefault();
  });
  document.addEventListener('paste', onPaste);
  wireDrops();
  wireSearch();
  $('view').onclick = (event) => viewMenu(event.currentTarget);
  $('hide').onclick = hideCodes;
  $('me').onclick = () => showPage('profile');
  $('chips').addEventListener('wheel', (event) => {
    if (!event.deltaY) return;
    event.preventDefault();
    $('chips').scrollLeft += event.deltaY;
  });
}
