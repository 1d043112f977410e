// Card rows and their controls: icon tiles, group headings, rows, switches and the segmented
// control.

import { h, icon } from './dom.js';

/** A coloured square behind a glyph; hue names a palette token ("slate", "sky", …). */
export function tileIcon(name, hue = 'slate') {
  return h('span.tile', { css: { '--h': `var(--${hue})` }, 'aria-hidden': 'true' }, icon(name));
}

/** A section heading above a card, with a dot of the hue when given. */
export function groupLabel(text, hue) {
  return h('h3.group', hue ? h('i.dot', { css: { '--h': hue } }) : null, text);
}

/** A card row; pressable (a button) when `go` is given. */
export function row({ icon: name, hue, label, sub, end, go, chev, cls, tile }) {
  const arrow = chev ?? (!!go && !end);
  return h(
    go ? 'button.row' : 'div.row',
    { class: cls, onclick: go ? () => go() : undefined },
    tile ?? (name ? tileIcon(name, hue) : null),
    h('span.grow', h('span.clip', label), sub ? h('span.cap', sub) : null),
    end,
    arrow ? icon('b-caret-right', 'chev') : null,
  );
}

/**
 * A row that is a switch. A press shows the new state at once and calls `set` with it; if
 * `set` answers false, or its promise settles false or rejects, the switch shows its real
 * state again (the caller repaints it when it has done what it needed first).
 */
export function switchRow({ icon: name, hue, label, on, set }) {
  const knob = h('span.switch', { 'aria-checked': String(!!on), 'aria-hidden': 'true' });
  const node = h(
    'button.row',
    { role: 'switch', 'aria-checked': String(!!on) },
    name ? tileIcon(name, hue) : null,
    h('span.grow', h('span.clip', label)),
    knob,
  );
  const show = (value) => {
    node.setAttribute('aria-checked', String(value));
    knob.setAttribute('aria-checked', String(value));
  };
  node.onclick = () => {
    const to = node.getAttribute('aria-checked') !== 'true';
    show(to);
    let answer;
    try {
      answer = set(to);
    } catch (error) {
      show(!to);
      throw error;
    }
    if (answer === false) show(!to);
    else if (answer && typeof answer.then === 'function') {
      // Refused later: show the real state again, unless the switch moved on meanwhile.
      const back = () => {
        if (node.getAttribute('aria-checked') === String(to)) show(!to);
      };
      answer.then((value) => value === false && back(), back);
    }
  };
  return node;
}

/**
 * A row of options of which one is chosen; options are [value, text, icon]. Arrow keys pick
 * the next or previous option, wrapping, and move the focus with it.
 */
export function segmented(options, value, set, label) {
  const found = options.findIndex(([v]) => v === value);
  const node = h('div.seg', {
    role: 'radiogroup',
    'aria-label': label,
    css: { '--of': options.length, '--at': Math.max(0, found) },
  });
  const buttons = options.map(([, text, glyph], i) =>
    h(
      'button',
      {
        role: 'radio',
        'aria-checked': String(i === found),
        tabIndex: i === Math.max(0, found) ? 0 : -1,
        onclick: () => pick(i),
      },
      glyph ? icon(glyph) : null,
      text,
    ),
  );
  function pick(i) {
    node.style.setProperty('--at', String(i));
    buttons.forEach((b, j) => {
      b.setAttribute('aria-checked', String(i === j));
      b.tabIndex = i === j ? 0 : -1;
    });
    set(options[i][0]);
  }
  const STEPS = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  node.onkeydown = (event) => {
    if (!Object.hasOwn(STEPS, event.key)) return;
    const from = buttons.indexOf(document.activeElement);
    if (from < 0) return;
    event.preventDefault();
    const to = (from + STEPS[event.key] + buttons.length) % buttons.length;
    pick(to);
    buttons[to].focus();
  };
  node.append(...buttons);
  return node;
}
