// Code cells: a one-time code shown digit by digit; the digits that change roll, left to right.

import { h } from './dom.js';
import { reduceMotion } from './motion.js';

/** A new, empty cells element with the extra classes. */
export function codeCells(cls = '') {
  return h('span.cells', { class: cls, 'aria-hidden': 'true' });
}

// Fresh cells for text, without animation; an even-length text gets its gap in the middle.
function build(node, text) {
  const chars = [...text];
  const half = chars.length % 2 === 0 ? chars.length / 2 : -1;
  node.replaceChildren(
    ...chars.flatMap((ch, i) => [i === half ? h('span.gap') : null, h('span.cell', { css: { '--n': i } }, h('span', ch))]).filter(Boolean),
  );
}

// A changed digit: the new one rolls in over the old. No layout is read: the new span is a
// fresh element and the old one changes its animation's name, so both animations start anew
// even in the middle of an earlier roll. `still`: no roll (gentler motion, or cells off the
// screen), the digit is simply swapped.
function roll(cell, ch, still) {
  for (const leftover of cell.querySelectorAll('.old')) leftover.remove();
  const shown = cell.firstElementChild;
  if (still) {
    shown.textContent = ch;
    return;
  }
  shown.classList.add('old');
  const next = h('span', ch);
  cell.append(next);
  cell.classList.add('roll');
  next.onanimationend = () => {
    if (next.classList.contains('old')) return; // a newer roll took over
    shown.remove();
    cell.classList.remove('roll');
  };
}

/**
 * Puts a code into its cells; masked shows one "•" per character. Only changed digits are
 * touched; they roll unless `still` (or gentler motion) asks for a plain swap.
 */
export function paintCells(node, code, masked = false, still = false) {
  const text = masked ? '•'.repeat([...code].length) : code;
  node.classList.toggle('masked', masked);
  if (node.dataset.code === text) return;
  const chars = [...text];
  const cells = node.querySelectorAll('.cell');
  const first = node.dataset.code === undefined;
  node.dataset.code = text;
  if (first || cells.length !== chars.length) {
    build(node, text);
    return;
  }
  cells.forEach((cell, i) => {
    if (cell.querySelector('span:not(.old)').textContent !== chars[i]) roll(cell, chars[i], still || reduceMotion());
  });
}
