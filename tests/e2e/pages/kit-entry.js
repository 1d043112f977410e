// Loaded into the real page by the kit's end-to-end test: the kit (with its own copy of the
// core), a gallery of every piece for the reference pictures, and the steps the test drives.
// Every function answers JSON; elements the test presses are found by `mark`.
import {
  S, now, setClock, useStorage, readLocal, PIN_KEY,
  toast as coreToast, ask as coreAsk, closeOverlays as coreCloseOverlays,
} from '../../../windows/panel/core/index.js';
import {
  h, icon, drawOn, sketch, tileIcon, groupLabel, row, switchRow, segmented, whileBusy, providerButton,
  openSheet, ask, openMenu, toast, closeOverlays, floatScene, codeCells, paintCells, drainBar, waveClock,
  resetClocks, pinPad, choosePin, reduceMotion, gentleMotion, nextPaint,
} from '../../../windows/panel/kit/index.js';
import { checkClocks } from '../../../windows/panel/kit/clocks.js';

const marked = new Map();
const log = [];
const delays = [];
const pending = new Map();

/** Gives a node a name the test can press it by. */
function mark(name, node) {
  marked.set(name, node);
  node.dataset.mark = name;
  return node;
}

/** The centre of a marked node in viewport pixels, for the test's pointer. */
export function where(name) {
  const box = marked.get(name).getBoundingClientRect();
  return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
}

function focusName() {
  const node = document.activeElement;
  return node?.dataset?.mark ?? node?.localName ?? null;
}

/** The page as the test sees it. */
export function state() {
  return {
    log: log.splice(0),
    focus: focusName(),
    dialogs: [...document.querySelectorAll('dialog')].map((d) => ({ open: d.open, cls: d.className, label: d.getAttribute('aria-label') })),
    menus: document.querySelectorAll('.menu').length,
  };
}

/** A clean stage: no overlays, no gallery, the wall clock, Reduce motion off, the real storage. */
export function reset() {
  // The program's own screens (its door) stay out of the way of the pieces under test.
  for (const id of ['lock', 'app']) document.getElementById(id).hidden = true;
  closeOverlays();
  for (const node of document.querySelectorAll('.menu, .stage-box')) node.remove();
  for (const line of document.querySelectorAll('.toast')) line.remove();
  marked.clear();
  log.length = 0;
  delays.length = 0;
  S.ui.calm = false;
  document.documentElement.classList.remove('calm');
  setClock({ now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms) });
  useStorage({ localStorage: globalThis.localStorage, indexedDB: globalThis.indexedDB });
  const stage = h('div.stage-box', { css: { position: 'fixed', inset: '0', padding: '40px', overflow: 'hidden', background: 'var(--bg)' } });
  document.body.append(stage);
  return true;
}

function stage(...children) {
  document.querySelector('.stage-box').append(...children);
}

/** Records the core timers the kit starts (their delays), still running them. */
export function recordTimers() {
  setClock({
    setTimeout: (fn, ms) => {
      delays.push(ms);
      return setTimeout(fn, ms);
    },
  });
}

/** Core timers never fire (a toast stays until the next reset, however slow the machine). */
export function holdTimers() {
  setClock({ setTimeout: () => 0 });
}

export function timers() {
  return delays.splice(0);
}

export function calm(on) {
  S.ui.calm = on;
  document.documentElement.classList.toggle('calm', on);
}

// The builder's own cases: [spec, props, children] → what it made.
export function builderCases() {
  const describe = (node) => ({
    tag: node.localName,
    id: node.id,
    classes: [...node.classList],
    type: node.getAttribute('type'),
    attributes: Object.fromEntries([...node.attributes].filter((a) => !['class', 'id', 'type'].includes(a.name)).map((a) => [a.name, a.value])),
    children: [...node.childNodes].map((c) => (c.nodeType === Node.TEXT_NODE ? `text:${c.data}` : `<${c.localName}>`)),
    hidden: node.hidden,
    value: node.value ?? null,
    tabIndex: node.tabIndex,
  });
  let pressed = 0;
  const clicked = h('button', { onclick: () => (pressed += 1) });
  clicked.click();
  const styled = h('i', { css: { '--h': 'var(--sky)', 'margin-left': '3px' } });
  return {
    text: describe(h('p', 'first', ' second')),
    spec: describe(h('button.btn.green#go')),
    empty: describe(h('.row')),
    nulls: describe(h('span', null, 0, false, undefined, '', [['deep', [['deeper']]]])),
    skipped: describe(h('input', { disabled: false, title: null, placeholder: undefined, hidden: true, 'aria-label': 'Find', autofocus: true, value: 'v', tabIndex: -1 })),
    classes: describe(h('div.a', { class: ' b  c ' })),
    pressed,
    styled: styled.style.marginLeft,
    custom: styled.style.getPropertyValue('--h'),
    onclickAttribute: clicked.hasAttribute('onclick'),
  };
}

/** The core's screen contract, as the core calls it: the kit's own toast, question and close. */
export async function contract() {
  coreToast('From the core', 'err');
  const line = document.querySelector('#toasts .toast:not(.go)');
  const answer = coreAsk({ title: 'From the core?' });
  const asked = document.querySelector('dialog.ask')?.getAttribute('aria-label') ?? null;
  coreCloseOverlays();
  return { toast: line ? [line.textContent, [...line.classList]] : null, asked, answer: await answer, left: document.querySelectorAll('dialog').length };
}

/** A button to open things from (focus comes back to it). */
export function opener(name = 'opener', css = {}) {
  const button = mark(name, h('button.btn.tap', { css }, name));
  stage(button);
  button.focus();
  return true;
}

export function sheet({ locked = false, title = 'A sheet' } = {}) {
  const field = mark('field', h('input.input', { placeholder: 'first field' }));
  const { node, close } = openSheet({
    title,
    locked,
    body: [h('p.sub', 'Body text'), field],
    onclose: () => log.push('onclose'),
  });
  mark('sheet', node);
  const closeButton = node.querySelector('.dlg-top button');
  if (closeButton) mark('close', closeButton);
  pending.set('close', close);
  return { closeButton: !!closeButton, focus: focusName(), role: node.getAttribute('role') };
}

/** The engine's own close of the open dialog, as a repeated Esc does it. */
export function closeNatively() {
  document.querySelector('dialog[open]').close();
  return true;
}

export function closeSheetNow() {
  pending.get('close')(true);
  return state();
}

export function closeAll() {
  closeOverlays();
  return true;
}

export function asking(options) {
  ask(options).then((answer) => log.push(`ask:${answer}`));
  const node = document.querySelector('dialog.ask');
  mark('sheet', node);
  const [no, yes] = node.querySelectorAll('.dlg-acts button');
  mark('no', no);
  mark('yes', yes);
  const input = node.querySelector('input');
  if (input) mark('word', input);
  return {
    role: node.getAttribute('role'),
    label: node.getAttribute('aria-label'),
    yesClasses: [...yes.classList],
    yesDisabled: yes.disabled,
    placeholder: input?.placeholder ?? null,
    inputLabel: input?.getAttribute('aria-label') ?? null,
    spellcheck: input?.getAttribute('spellcheck') ?? null,
    focus: focusName(),
    texts: [...node.querySelectorAll('h2, p.sub')].map((n) => n.textContent),
  };
}

export function yesDisabled() {
  return document.querySelector('dialog.ask .dlg-acts button:last-child')?.disabled ?? null;
}

/** A menu from the marked button; answers its box and the window's size. */
export function menuAt(name) {
  const menu = openMenu(marked.get(name), [
    'Heading',
    { label: 'First', icon: 'b-plus', go: () => log.push('go:first') },
    { label: 'Checked', on: true, go: () => log.push('go:checked') },
    null,
    '-',
    { label: 'Red', red: true, dot: '#dc3e42', go: () => log.push('go:red') },
  ], 'Test menu');
  for (const [i, b] of menu.querySelectorAll('button').entries()) mark(`item${i}`, b);
  return menuBox(menu);
}

function menuBox(menu) {
  const anchor = menu.getBoundingClientRect();
  return {
    left: menu.offsetLeft, top: menu.offsetTop, width: menu.offsetWidth, height: menu.offsetHeight,
    right: menu.offsetLeft + menu.offsetWidth, bottom: menu.offsetTop + menu.offsetHeight,
    oy: menu.style.getPropertyValue('--oy'), ox: menu.style.getPropertyValue('--ox'),
    view: { width: innerWidth, height: innerHeight }, open: menu.matches(':popover-open'), shown: anchor.width > 0,
    parent: menu.parentElement.localName, role: menu.getAttribute('role'), label: menu.getAttribute('aria-label'),
    focus: focusName(),
  };
}

export function anchorBox(name) {
  const box = marked.get(name).getBoundingClientRect();
  return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
}

/** A menu opened from a button inside an open sheet. */
export function menuInSheet() {
  const inside = mark('inside', h('button.btn', 'inside'));
  openSheet({ title: 'Holder', body: inside });
  inside.focus();
  return menuAt('inside');
}

export function toastNow(text, kind) {
  toast(text, kind);
  const lines = [...document.querySelectorAll('#toasts .toast')];
  return {
    lines: lines.map((l) => ({ cls: [...l.classList], text: l.textContent })),
    open: document.getElementById('toasts').matches(':popover-open'),
    boxes: document.querySelectorAll('#toasts').length,
  };
}

export function toastBox() {
  const line = document.querySelector('#toasts .toast:not(.go)');
  const box = line.getBoundingClientRect();
  // In the line's right padding: the toast's own colour, not its icon's or its text's.
  return { x: Math.round(box.right - 6), y: Math.round(box.top + box.height / 2), lines: document.querySelectorAll('#toasts .toast').length };
}

const deferred = () => {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => {
    resolve = a;
    reject = b;
  });
  return { promise, resolve, reject };
};

/** The busy button: a second press while the first runs. */
export async function busy() {
  const button = h('button.btn.green', icon('b-check'), 'Save');
  stage(button);
  const work = deferred();
  let runs = 0;
  const first = whileBusy(button, () => {
    runs += 1;
    return work.promise;
  });
  const during = { busy: button.classList.contains('busy'), ariaBusy: button.getAttribute('aria-busy'), spinner: !!button.querySelector('i.spin'), icon: !!button.querySelector('svg.i') };
  const second = whileBusy(button, () => {
    runs += 1;
  });
  const secondAnswer = await Promise.race([second, new Promise((r) => setTimeout(() => r('waited'), 50))]);
  work.resolve('done');
  const answer = await first;
  const after = { busy: button.classList.contains('busy'), ariaBusy: button.getAttribute('aria-busy'), spinner: !!button.querySelector('i.spin'), icon: button.firstElementChild?.localName };
  let thrown = null;
  try {
    await whileBusy(button, async () => {
      throw new Error('refused');
    });
  } catch (error) {
    thrown = error.message;
  }
  const bare = h('button.btn', 'Plain');
  stage(bare);
  const bareDuring = await whileBusy(bare, async () => bare.firstChild.className);
  return { during, secondAnswer, runs, answer, after, thrown, afterThrow: button.classList.contains('busy'), bareDuring, bareAfter: bare.innerHTML };
}

/** A switch row whose set answers as told; answers its states. */
export function switchWith(kind) {
  // "later" and "fails" wait until the test settles them (settleSwitch).
  const answers = {
    yes: () => true,
    no: () => false,
    later: () => {
      const wait = deferred();
      pending.set('switch', () => wait.resolve(false));
      return wait.promise;
    },
    fails: () => {
      const wait = deferred();
      pending.set('switch', () => wait.reject(new Error('no')));
      return wait.promise;
    },
  };
  const node = mark(`switch-${kind}`, switchRow({ icon: 'f-lock-simple', hue: 'sky', label: 'Lock', on: false, set: (v) => (log.push(`set:${v}`), answers[kind]()) }));
  stage(node);
  return switchState(kind);
}

export function settleSwitch() {
  pending.get('switch')();
  return true;
}

export function switchState(kind) {
  const node = marked.get(`switch-${kind}`);
  return { row: node.getAttribute('aria-checked'), knob: node.querySelector('.switch').getAttribute('aria-checked'), role: node.getAttribute('role') };
}

export function segment() {
  const node = segmented([['a', 'One', 'b-plus'], ['b', 'Two'], ['c', 'Three']], 'b', (v) => log.push(`seg:${v}`), 'Pick');
  node.querySelectorAll('button').forEach((b, i) => mark(`seg${i}`, b));
  stage(node);
  return segState();
}

export function segState() {
  const node = document.querySelector('.seg');
  return {
    at: node.style.getPropertyValue('--at'),
    of: node.style.getPropertyValue('--of'),
    checked: [...node.querySelectorAll('button')].map((b) => [b.getAttribute('aria-checked'), b.tabIndex]),
    focus: focusName(),
    log: log.splice(0),
  };
}

/** A PIN pad whose submit answers from a script: '' takes, text refuses, 'throw' throws, 'wait' holds. */
export function pad(script = []) {
  const answers = [...script];
  const hold = deferred();
  pending.set('hold', hold);
  const made = pinPad({
    title: 'Enter PIN',
    submit: async (pin) => {
      log.push(`submit:${pin}`);
      const answer = answers.shift() ?? '';
      if (answer === 'throw') throw new Error('the store is gone');
      if (answer === 'wait') await hold.promise;
      return answer;
    },
  });
  pending.set('pad', made);
  made.node.querySelectorAll('.keys button').forEach((b) => mark(`key-${b.getAttribute('aria-label')}`, b));
  mark('pad', made.node);
  const text = mark('text', h('input.input', { placeholder: 'elsewhere' }));
  stage(made.node, text);
  return padState();
}

export function padState() {
  const node = marked.get('pad');
  return {
    dots: [...node.querySelectorAll('.dots i')].map((i) => (i.classList.contains('on') ? 1 : 0)).join(''),
    label: node.querySelector('.dots').getAttribute('aria-label'),
    said: node.querySelector('.said').textContent,
    heading: node.querySelector('h2').textContent,
    off: node.classList.contains('off'),
    shake: node.querySelector('.dots').classList.contains('shake'),
    log: log.splice(0),
  };
}

export function release() {
  pending.get('hold').resolve('');
  return true;
}

export function blur() {
  document.activeElement?.blur();
  return true;
}

export function hidePad(hidden) {
  marked.get('pad').hidden = hidden;
  return true;
}

export function removePad() {
  marked.get('pad').remove();
  return true;
}

export function rest(ms) {
  pending.get('pad').rest(Date.now() + ms);
  return padState();
}

export function skipAhead(ms) {
  setClock({ now: () => Date.now() + ms });
}

export function choose() {
  choosePin().then((set) => log.push(`chosen:${set}`));
  const node = document.querySelector('dialog.ask');
  mark('sheet', node);
  mark('pad', node.querySelector('.pinpad'));
  node.querySelectorAll('.keys button').forEach((b) => mark(`key-${b.getAttribute('aria-label')}`, b));
  mark('close', node.querySelector('.dlg-top button'));
  return { ...padState(), sheetLabel: node.getAttribute('aria-label') };
}

export function storedPin() {
  return readLocal(PIN_KEY);
}

/** Storage that refuses every write, as a full or locked profile does. */
export function refuseStorage() {
  const real = globalThis.localStorage;
  useStorage({
    localStorage: {
      getItem: (k) => real.getItem(k),
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
      removeItem: (k) => real.removeItem(k),
    },
    indexedDB: globalThis.indexedDB,
  });
}

export function clearPin() {
  localStorage.removeItem(PIN_KEY);
}

export function cells() {
  const node = codeCells('big');
  stage(node);
  const look = () => ({
    text: [...node.querySelectorAll('.cell')].map((c) => c.querySelector('span:not(.old)').textContent).join(''),
    layout: [...node.children].map((c) => (c.classList.contains('gap') ? '_' : c.classList.contains('roll') ? 'R' : 'c')).join(''),
    masked: node.classList.contains('masked'),
    code: node.dataset.code,
    delays: [...node.querySelectorAll('.cell.roll > span:not(.old)')].map((s) => getComputedStyle(s).animationDelay),
  });
  const seen = {};
  paintCells(node, '123456');
  seen.first = look();
  paintCells(node, '123457');
  seen.lastOnly = look();
  paintCells(node, '123457', true);
  seen.masked = look();
  paintCells(node, '123457');
  seen.unmasked = look();
  paintCells(node, '12345678');
  seen.eight = look();
  calm(true);
  paintCells(node, '12345679');
  seen.calm = { ...look(), spans: node.querySelectorAll('.cell span').length };
  calm(false);
  return seen;
}

/** Bars made `into` seconds into a 30-second period. */
export function clocks(into) {
  setClock({ now: () => Math.floor(Date.now() / 30000) * 30000 + into * 1000 });
  const drain = drainBar(30);
  const wave = waveClock(30);
  stage(drain, wave);
  return clockState();
}

export function clockState() {
  return [...document.querySelectorAll('.stage-box .drain, .stage-box .wave')].map((n) => ({
    at: n.style.getPropertyValue('--at'),
    period: n.style.getPropertyValue('--period'),
    delay: getComputedStyle(n.firstElementChild).animationDelay,
  }));
}

/** The wall clock jumps (a sleep) and the kit's watcher looks. */
export function sleepFor(ms) {
  checkClocks();
  const from = now();
  const start = Date.now();
  setClock({ now: () => from + ms + (Date.now() - start) });
  checkClocks();
  return clockState();
}

export function resyncClocks() {
  resetClocks();
  return clockState();
}

export function sketchUnderCalm() {
  const node = sketch('sk-spark', 56, 56);
  stage(node);
  calm(true);
  drawOn(node, 100);
  const underCalm = node.getAttribute('class');
  calm(false);
  drawOn(node, 100);
  // A sketch shown smaller than its drawing's own box keeps to its size once it draws itself.
  const small = sketch('sk-arrow', 46, 19);
  stage(small);
  drawOn(small);
  const drawing = [...small.children].map((part) => part.getBoundingClientRect());
  const fits = drawing.length > 0 && drawing.every((box) => box.width <= 47 && box.height <= 20);
  return { underCalm, moving: node.getAttribute('class'), delay: node.style.getPropertyValue('--draw-delay'), width: node.getAttribute('width'), fits };
}

/** What the motion settings say, and which animations a sheet, a toast and the scene run. */
export async function motionNow() {
  const started = performance.now();
  await nextPaint();
  const paintWait = performance.now() - started;
  openSheet({ title: 'Motion', body: 'x' });
  toast('Motion');
  const scene = floatScene(h('i'));
  stage(scene);
  const item = scene.querySelector('.f');
  const result = {
    reduce: reduceMotion(),
    gentle: gentleMotion(),
    sheet: getComputedStyle(document.querySelector('dialog[open]')).animationName,
    toast: getComputedStyle(document.querySelector('.toast')).animationName,
    scene: getComputedStyle(item).animationName,
    bob: getComputedStyle(item.firstElementChild).getPropertyValue('--bob').trim(),
    paintWait,
  };
  closeOverlays();
  return result;
}

// ——— the gallery of every piece, for the reference pictures ———

export function theme(name) {
  document.documentElement.dataset.theme = name;
  return true;
}

function column(...children) {
  return h('div', { css: { display: 'flex', 'flex-direction': 'column', gap: '12px', width: '330px' } }, children);
}

export function gallery() {
  const code = codeCells();
  paintCells(code, '482913');
  const masked = codeCells();
  masked.style.setProperty('--cell', '30px');
  paintCells(masked, '482913', true);
  const late = waveClock(30);
  late.classList.add('late');
  const padMade = pinPad({ title: 'Enter PIN', submit: async () => 'Wrong PIN', bare: h('button.bare.tap', 'Use') });
  padMade.node.querySelectorAll('.dots i').forEach((d, i) => d.classList.toggle('on', i < 2));
  const scene = floatScene(h('div.round.green', icon('f-lock-simple')), ['Google', 'GitHub', 'Discord', 'Microsoft']);
  scene.style.setProperty('--k', '0.78');
  const drawing = sketch('sk-spark', 56, 56);
  drawOn(drawing, 200);
  const left = column(
    h('h1', 'Kit'),
    h('div', { css: { display: 'flex', gap: '8px', 'flex-wrap': 'wrap' } },
      h('button.btn.green.tap', icon('b-check'), 'Save'),
      h('button.btn.red.tap', 'Erase'),
      h('button.btn.red.tap', { disabled: true }, 'Erase'),
      h('button.btn.ghost.tap', 'Later'),
      h('button.btn.tap', h('i.spin'), 'Busy'),
      h('button.round.tap', { 'aria-label': 'Add' }, icon('b-plus')),
      h('button.round.green.tap', { 'aria-label': 'Yes' }, icon('b-check')),
      h('button.round.danger.tap', { 'aria-label': 'No' }, icon('b-x')),
      h('button.round.bare.tap', { 'aria-label': 'Close' }, icon('b-x'))),
    providerButton('github'),
    providerButton('google'),
    groupLabel('Security', 'var(--violet)'),
    h('div.card',
      row({ icon: 'f-lock-simple', hue: 'sky', label: 'Lock now', sub: 'The PIN guards the vault', go: () => {} }),
      switchRow({ icon: 'f-sparkle', hue: 'violet', label: 'Reduce motion', on: true, set: () => true }),
      switchRow({ icon: 'f-check-circle', hue: 'teal', label: 'Clear clipboard', on: false, set: () => true }),
      row({ tile: tileIcon('b-plus', 'amber'), label: 'Add account', go: () => {} }),
      row({ label: 'Version', end: h('span.cap', '2.3.0') })),
  );
  const middle = column(
    code, masked, drainBar(30), waveClock(30), late,
    segmented([['tiles', 'Tiles', 'b-plus'], ['list', 'List'], ['circles', 'Circles']], 'list', () => {}, 'Layout'),
    h('input.input', { placeholder: 'Search accounts' }),
    h('div', { css: { display: 'flex', gap: '10px', 'align-items': 'center' } },
      h('span.tag', 'NEW'), h('span.tag.due', 'DUE'), h('a.link', 'A link'), h('a.link.soft', 'soft'),
      h('span.sub', 'sub'), h('span.cap', 'cap'), h('span.err', 'error')),
    h('div', { css: { display: 'flex', gap: '14px', 'align-items': 'center' } }, drawing, h('div.hand', 'a handwritten aside')),
  );
  const right = column(padMade.node, scene);
  stage(h('div', { css: { display: 'flex', gap: '36px', 'align-items': 'flex-start' } }, left, middle, right));
  return true;
}

/** Over the gallery: a question, a menu inside it and a toast above both. */
export function overlays() {
  ask({ title: 'Erase this vault?', body: 'Its accounts can’t be recovered.', confirm: 'Erase', danger: true, typeWord: 'delete' });
  const node = document.querySelector('dialog.ask');
  const input = node.querySelector('input');
  input.value = 'delete';
  input.dispatchEvent(new Event('input'));
  const anchor = node.querySelector('h2');
  openMenu(anchor, ['Theme', { label: 'Light', on: true }, { label: 'Dark', on: false }, '-', { label: 'Coral', dot: '#f2998d' }, { label: 'Sign out', icon: 'b-x', red: true }]);
  toast('Copied the code for Example', 'ok');
  return true;
}
