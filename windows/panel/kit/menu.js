// Popover menus: one at a time, placed against a button or at the pointer, moved through with
// the arrow keys.

import { h, icon } from './dom.js';
import { placeMenu } from './place.js';

const MOVES = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End']);

function itemOf(item, menu) {
  if (item === '-') return h('hr');
  if (typeof item === 'string') return h('p', item);
  const radio = item.on !== undefined;
  return h(
    'button',
    {
      role: radio ? 'menuitemradio' : 'menuitem',
      'aria-checked': radio ? String(!!item.on) : undefined,
      class: item.red ? 'red' : undefined,
      onclick: () => {
        menu.hidePopover();
        item.go?.();
      },
    },
    item.dot ? h('i.dot', { css: { background: item.dot } }) : item.icon ? icon(item.icon) : null,
    h('span.clip', item.label),
    item.on === true ? icon('b-check', 'end') : null,
  );
}

function anchorOf(at) {
  if (at instanceof Event) {
    const x = at.clientX ?? 0;
    const y = at.clientY ?? 0;
    return { rect: { left: x, right: x, top: y, bottom: y }, node: at.target, pointer: true };
  }
  return { rect: at.getBoundingClientRect(), node: at, pointer: false };
}

/** Opens a menu at a button or at a pointer event; answers the menu element. */
export function openMenu(at, items, label = 'Menu') {
  for (const open of document.querySelectorAll('.menu')) if (open.matches(':popover-open')) open.hidePopover();
  const before = document.activeElement;
  const menu = h('div.menu', { popover: 'auto', role: 'menu', 'aria-label': label });
  for (const item of items) if (item) menu.append(itemOf(item, menu));
  const anchor = anchorOf(at);
  const holder = anchor.node instanceof Element ? anchor.node.closest('dialog[open]') : null;
  (holder ?? document.body).append(menu);

  menu.ontoggle = (event) => {
    if (event.newState !== 'closed') return;
    menu.remove();
    const focus = document.activeElement;
    if (before?.isConnected && (!focus || focus === document.body || focus === holder)) before.focus({ preventScroll: true });
  };
  const buttons = [...menu.querySelectorAll('button')];
  menu.onkeydown = (event) => {
    // Esc closes the menu alone: the engine would also take it as a cancel of the sheet below.
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      menu.hidePopover();
      return;
    }
    if (!MOVES.has(event.key) || !buttons.length) return;
    event.preventDefault();
    event.stopPropagation();
    const at = buttons.indexOf(document.activeElement);
    const n = buttons.length;
    const to = { Home: 0, End: n - 1, ArrowDown: (at + 1) % n, ArrowUp: at < 0 ? n - 1 : (at - 1 + n) % n }[event.key];
    buttons[to].focus();
  };

  menu.showPopover();
  // Layout sizes: the opening animation scales the box that getBoundingClientRect reports.
  const size = { width: menu.offsetWidth, height: menu.offsetHeight };
  const place = placeMenu(anchor.rect, size, { width: innerWidth, height: innerHeight }, anchor.pointer);
  menu.style.left = `${place.left}px`;
  menu.style.top = `${place.top}px`;
  menu.style.setProperty('--ox', `${place.ox}px`);
  menu.style.setProperty('--oy', place.up ? '100%' : '0');
  (menu.querySelector('[aria-checked="true"]') ?? buttons[0])?.focus();
  return menu;
}
