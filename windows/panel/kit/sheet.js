// Modal sheets and the yes-or-no question. Every open sheet is an open `dialog` carrying its
// close function as the property `shut`.

import { later, cancel } from '../core/index.js';
import { h, icon } from './dom.js';
import { reduceMotion } from './motion.js';

const CLOSING_MS = 150;

function giveFocusBack(node) {
  if (node && node.isConnected && typeof node.focus === 'function') node.focus({ preventScroll: true });
}

/**
 * Opens a modal sheet; answers {node, close}. Esc, a press on the backdrop and the close
 * button close it unless locked. close(now) runs once: at once when now is true or Reduce
 * motion is on, else after its closing animation; it gives the focus back and calls onclose.
 */
export function openSheet({ title, cls = '', body, onclose, locked = false }) {
  const before = document.activeElement;
  const part = h('div.dlg-body', body);
  let state = 'open';
  let timer = 0;
  const dialog = h(
    'dialog',
    { class: cls, 'aria-label': title ?? '' },
    title
      ? h('div.dlg-top', h('h2', title), locked ? null : h('button.round.bare.tap', { 'aria-label': 'Close', onclick: () => close() }, icon('b-x')))
      : null,
    part,
  );

  function finish() {
    state = 'done';
    cancel(timer);
    if (dialog.open) dialog.close();
    dialog.remove();
    giveFocusBack(before);
    onclose?.();
  }

  function close(now = false) {
    if (state === 'done') return;
    if (state === 'closing') {
      if (now === true) finish();
      return;
    }
    state = 'closing';
    dialog.classList.add('closing');
    if (now === true || reduceMotion()) finish();
    else timer = later(finish, CLOSING_MS);
  }

  dialog.oncancel = (event) => {
    event.preventDefault();
    if (!locked) close();
  };
  // The engine closes a dialog by itself on a repeated Esc (its close watcher stops honouring
  // a prevented cancel): a locked sheet opens again, any other takes the ordinary way out.
  dialog.onclose = () => {
    if (state !== 'open') return;
    if (locked) dialog.showModal();
    else close(true);
  };
  dialog.onpointerdown = (event) => {
    if (event.target === dialog && !locked) close();
  };
  dialog.shut = close;

  document.body.append(dialog);
  dialog.showModal();
  const first = dialog.querySelector('[autofocus]');
  if (first) first.focus({ preventScroll: true });
  else {
    part.tabIndex = -1;
    part.focus({ preventScroll: true });
  }
  return { node: dialog, close };
}

/** Ends every sheet at once, without animation, and hides every menu; toasts stay. */
export function closeOverlays() {
  for (const dialog of document.querySelectorAll('dialog')) if (typeof dialog.shut === 'function') dialog.shut(true);
  for (const menu of document.querySelectorAll('.menu')) {
    if (menu.matches(':popover-open')) menu.hidePopover();
  }
}

/**
 * Asks a yes-or-no question; resolves true only when the yes button was pressed. With a
 * typeWord the yes button waits until that word is typed (case and surrounding spaces aside).
 */
export function ask({ title, body, confirm = 'OK', cancel: no = 'Cancel', danger = false, typeWord = '', art = null }) {
  return new Promise((resolve) => {
    let yes = false;
    let sheet = null;
    const agree = h('button.btn.tap', {
      class: danger ? 'red' : 'green',
      disabled: !!typeWord,
      onclick: () => {
        yes = true;
        sheet.close();
      },
    }, confirm);
    const word = typeWord
      ? h('input.input', {
        placeholder: `Type “${typeWord}”`,
        'aria-label': `Type ${typeWord} to go on`,
        autofocus: true,
        spellcheck: 'false',
        autocomplete: 'off',
        oninput: () => {
          agree.disabled = word.value.trim().toLowerCase() !== typeWord;
        },
        onkeydown: (event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          if (!agree.disabled) agree.click();
        },
      })
      : null;
    const refuse = h('button.btn.tap', { autofocus: !typeWord, onclick: () => sheet.close() }, no);
    sheet = openSheet({
      cls: 'ask',
      body: [art, h('h2', title), body ? h('p.sub', body) : null, word, h('div.dlg-acts', refuse, agree)],
      onclose: () => resolve(yes),
    });
    sheet.node.setAttribute('role', 'alertdialog');
    sheet.node.setAttribute('aria-label', title ?? '');
  });
}
