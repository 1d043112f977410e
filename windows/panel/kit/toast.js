// Toasts: one short line above the search and add bar, the newest over every open sheet.

import { later, cancel } from '../core/index.js';
import { $, h, icon } from './dom.js';

const LEAVING_MS = 220;
const TWO_LINES_OVER = 52;
let toastTimer = 0;

/** How long a line of this text stays, in ms. */
export function toastLife(text) {
  return Math.min(5000, 2600 + 22 * text.length);
}

// The skeleton's box (role status, a polite live region, a manual popover); made when a page
// lacks it.
function toastBox() {
  const box = $('toasts');
  if (box) return box;
  const made = h('div#toasts', { popover: 'manual', role: 'status', 'aria-live': 'polite' });
  document.body.append(made);
  return made;
}

function sendOut(line) {
  line.classList.add('go');
  later(() => line.remove(), LEAVING_MS);
}

/** Shows msg; kind "err" shows it as a failure. */
export function toast(msg, kind = 'ok') {
  cancel(toastTimer);
  const text = String(msg);
  const box = toastBox();
  const line = h(
    'div.toast',
    { class: `${kind === 'err' ? 'bad' : ''} ${text.length > TWO_LINES_OVER ? 'two' : ''}` },
    icon(kind === 'err' ? 'f-warning-circle' : 'f-check-circle'),
    h('span', text),
  );
  for (const old of box.querySelectorAll('.toast:not(.go)')) sendOut(old);
  box.append(line);
  // Shown anew each time, so the box is the newest thing in the top layer, over any sheet.
  if (box.matches(':popover-open')) box.hidePopover();
  box.showPopover();
  toastTimer = later(() => sendOut(line), toastLife(text));
}
