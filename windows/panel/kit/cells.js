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

function roll(cell, ch) {
  for (const leftover of cell.querySelectorAll('.old')) leftover.remove();
  const shown = cell.firstElementChild;
  shown.classList.add('old');
  const next = h('span', ch);
  cell.append(next);
  cell.classList.remove('roll');
  if (reduceMotion()) {
    shown.remove();
    return;
  }
  void cell.offsetWidth; // a change in the middle of a roll starts the roll over
  cell.classList.add('roll');
  next.onanimationend = () => {
    if (next.classList.contains('old')) return; // a newer roll took over
    shown.remove();
    cell.classList.remove('roll');
  };
}

/** Puts a code into its cells; masked shows one "•" per character. */
export function paintCells(node, code, masked = false) {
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
    if (cell.querySelector('span:not(.old)').textContent !== chars[i]) roll(cell, chars[i]);
  });
}
