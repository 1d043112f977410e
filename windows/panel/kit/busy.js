// The busy state of a button while its work runs.

import { h } from './dom.js';

/**
 * Runs work with the button marked busy (a spinner in place of its first icon); a press while
 * it is busy does nothing and answers undefined at once. The marks go also when work throws;
 * the error goes on to the caller.
 */
export async function whileBusy(button, work) {
  if (button.classList.contains('busy')) return undefined;
  button.classList.add('busy');
  button.setAttribute('aria-busy', 'true');
  const glyph = button.querySelector('svg.i');
  const spinner = h('i.spin');
  if (glyph) glyph.replaceWith(spinner);
  else button.prepend(spinner);
  try {
    return await work();
  } finally {
    button.classList.remove('busy');
    button.removeAttribute('aria-busy');
    if (glyph) spinner.replaceWith(glyph);
    else spinner.remove();
  }
}
