// The four-digit PIN pad, pressed or typed, and choosing a new PIN with it.

import { friendly, now, setPin, sleep, waitWords } from '../core/index.js';
import { h, icon } from './dom.js';
import { openSheet } from './sheet.js';

const LENGTH = 4;
const LAST_DOT_MS = 110;
const REST_STEP_MS = 500;
const DIGIT = /^[0-9]$/;

// A pad takes typed keys only while a person can see it: in the page, drawn, and not under a
// modal sheet that it is not part of.
function canType(node) {
  if (!node.isConnected || node.getClientRects().length === 0) return false;
  const sheets = document.querySelectorAll('dialog[open]');
  return sheets.length === 0 || sheets[sheets.length - 1].contains(node);
}

/**
 * A PIN pad. submit(pin) resolves to "" when the PIN is taken, else to the words shown under
 * the dots; a submit that throws shows its error the same way. Answers {node, title, rest}.
 */
export function pinPad({ title, submit, bare = null }) {
  let digits = '';
  let busy = false;
  let waits = 0;
  let seen = false;

  const heading = h('h2', title);
  const dots = h('div.dots', { role: 'img', 'aria-label': `0 of ${LENGTH}` }, Array.from({ length: LENGTH }, () => h('i')));
  const said = h('div.said.err', { role: 'alert' });
  const key = (digit) => h('button.tap', { 'aria-label': digit, onclick: () => press(digit) }, digit);
  const keys = h(
    'div.keys',
    ['1', '2', '3', '4', '5', '6', '7', '8', '9'].map(key),
    bare ?? h('span'),
    key('0'),
    h('button.bare.tap', { 'aria-label': 'Delete', onclick: () => press('delete') }, icon('b-backspace')),
  );
  const node = h('div.pinpad', heading, dots, said, keys);

  function paint() {
    [...dots.children].forEach((dot, i) => dot.classList.toggle('on', i < digits.length));
    dots.setAttribute('aria-label', `${digits.length} of ${LENGTH}`);
  }

  function shake() {
    dots.classList.remove('shake');
    void dots.offsetWidth;
    dots.classList.add('shake');
  }

  async function press(which) {
    if (busy || waits) return;
    if (which === 'delete') {
      digits = digits.slice(0, -1);
      paint();
      return;
    }
    if (digits.length >= LENGTH) return;
    digits += which;
    said.textContent = '';
    paint();
    if (digits.length < LENGTH) return;
    busy = true;
    let answer;
    try {
      await sleep(LAST_DOT_MS); // the last dot is seen filling
      answer = await submit(digits);
    } catch (error) {
      answer = friendly(error);
    } finally {
      busy = false;
      digits = '';
      paint();
    }
    if (answer) {
      said.textContent = answer;
      shake();
    }
  }

  function onKey(event) {
    if (!node.isConnected) {
      // Gone for good once it has been in the page: the listener goes with it.
      if (seen) document.removeEventListener('keydown', onKey);
      return;
    }
    seen = true;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target instanceof Element && event.target.closest('input, textarea')) return;
    if (!canType(node)) return;
    if (DIGIT.test(event.key)) {
      event.preventDefault();
      press(event.key);
    } else if (event.key === 'Backspace') {
      event.preventDefault();
      press('delete');
    }
  }
  document.addEventListener('keydown', onKey);
  requestAnimationFrame(() => {
    if (node.isConnected) seen = true;
  });

  function rest(until) {
    clearInterval(waits);
    const show = () => {
      node.classList.add('off');
      said.textContent = `Try again in ${waitWords(until)}`;
    };
    show();
    waits = setInterval(() => {
      if (until > now() && node.isConnected) return show();
      node.classList.remove('off');
      said.textContent = '';
      clearInterval(waits);
      waits = 0;
    }, REST_STEP_MS);
  }

  return {
    node,
    title: (text) => {
      heading.textContent = text;
    },
    rest,
  };
}

/**
 * Asks for a new PIN twice in a sheet and stores it; resolves true only once it is stored.
 * A PIN that storage refuses is not reported as set: the pad says why and starts over.
 */
export function choosePin() {
  return new Promise((resolve) => {
    let first = '';
    let stored = false;
    let sheet = null;
    const pad = pinPad({
      title: 'New PIN',
      submit: async (pin) => {
        if (!first) {
          first = pin;
          pad.title('Once more');
          return '';
        }
        const again = pin === first;
        first = '';
        pad.title('New PIN');
        if (!again) return 'Those don’t match';
        try {
          await setPin(pin);
        } catch (error) {
          return friendly(error);
        }
        stored = true;
        sheet.close();
        return '';
      },
    });
    sheet = openSheet({ title: ' ', cls: 'ask', body: pad.node, onclose: () => resolve(stored) });
    sheet.node.setAttribute('aria-label', 'New PIN');
  });
}
