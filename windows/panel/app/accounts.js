// The accounts page: the filter chips, the accounts in tiles, circles or a
// list, the code on top with its actions, the search dock, the menus and the
// empty states. Rows are built once per signature and reused, so a redraw
// touches only what changed and keeps the focus and the scroll.

import {
  S, SORTS, VIEWS, EXPIRING_SECONDS, setScreens, visibleAccounts, focusOf, groups, tagsOf, copyCode, reveal, isMasked,
  grouped, copySetupLink, toggleFavourite, deleteGroup, removeAccount, addSamples, persist, saveUi, later, cancel, render,
} from '../core/index.js';
import {
  $, h, icon, openMenu, sketch, drawOn, floatScene, codeCells, paintCells, drainBar, waveClock, secondsLeft,
  resetClocks, gentleMotion, reduceMotion,
} from '../kit/index.js';
import { logo, setWash } from '../theme/logos.js';
import { assignChipHues, chipHue } from '../theme/chips.js';
import { normName } from '../theme/brands.js';
import { keep, name } from './shared.js';
import { setParts, addSheet, keySheet, importSheet, paintSide, paintPage } from './parts.js';
import { editSheet, groupSheet, groupMenu } from './edit-sheet.js';

const COPIED_MS = 1800;
const SPARK_MS = 2600;
const ENTER_ROWS = 24;
const VIEW_ICONS = { tiles: 'b-squares-four', circles: 'b-circles-four', list: 'b-list' };
const VIEW_NAMES = { tiles: 'Tiles', circles: 'Circles', list: 'List' };
const CANT = 'Can’t make a code';
/** The performance mark set when the page first shows a code (read by the start-up benchmark). */
const FIRST_CODE = 'quorvane-first-code';
let firstCode = false;

/** Account id → {node, sig, cells, current}: the row built for that signature. */
const rows = new Map();
/** The rows within reach of the screen (an observer keeps it, so nothing reads layout for it). */
const onScreen = new Set();
let watcher = null;
/** How far outside the list's visible part a row is filled in and counts as shown (glides, rolling digits). */
const NEAR_PX = 800;
/** Row button → its cached row. */
const rowOf = new WeakMap();
let painted = { id: '' };
let copiedId = '';
let copiedTimer = 0;

const view = () => (VIEWS.includes(S.ui.view) ? S.ui.view : 'tiles');
const query = () => (typeof S.query === 'string' ? S.query.trim() : '');
const byId = (id) => S.accounts.find((a) => a.id === id);
const current = (account) => byId(account.id) ?? account;
const onAccounts = () => S.screen === 'main' && S.page === 'accounts';

/** The line under the service in tiles and circles; '' when it adds nothing. */
function secondLine(account) {
  if (!S.ui.showNames) return '';
  let text = String(account.accountName ?? '').trim();
  const at = text.indexOf('@');
  if (at > 0) text = text.slice(0, at);
  if (!text || normName(text) === normName(account.issuer ?? '')) return '';
  return text;
}

/**
 * A text with the first case-insensitive match of the search marked: text
 * nodes and one span only, so a name holding markup shows as its text.
 */
function found(text, q = query()) {
  const needle = q.toLowerCase();
  const at = needle ? text.toLowerCase().indexOf(needle) : -1;
  if (at < 0) return [document.createTextNode(text)];
  return [
    document.createTextNode(text.slice(0, at)),
    h('span.hit', text.slice(at, at + needle.length)),
    document.createTextNode(text.slice(at + needle.length)),
  ];
}

function rowSig(account, second) {
  return JSON.stringify([
    view(), account.issuer, second, account.icon ?? null, account.site ?? '', !!account.favourite, query(),
    !!S.ui.webIcons, chipHue(account.issuer, account.icon),
  ]);
}

// A row is built as its button alone (label, handlers, state); what it shows is filled in
// once, when it first comes near the screen. So a redraw of many accounts builds and styles
// only the rows one can see, and the rest cost one element each until scrolled to.
function buildRow(account, second) {
  const label = [account.issuer || 'Unknown', account.accountName, account.favourite ? 'favourite' : ''].filter(Boolean).join(', ');
  const node = h('button.acct.tap', {
    'data-id': account.id,
    'aria-label': label,
    onclick: () => pickAccount(account.id),
    oncontextmenu: (event) => {
      event.preventDefault();
      accountMenu(event, current(account));
    },
  });
  const row = { node, id: account.id, sig: '', cells: null, current: null, stale: false, fill: { account, second, kind: view(), q: query() } };
  rowOf.set(node, row);
  watch(node);
  return row;
}

/** Fills a row in with its logo, names, star and (in the list) its code, once. */
function fillRow(row) {
  if (!row?.fill) return;
  const { account, second, kind, q } = row.fill;
  row.fill = null;
  const shownLogo = logo(account);
  shownLogo.append(h('span.ok', icon('b-check')));
  row.cells = kind === 'list' ? codeCells() : null;
  row.node.append(
    kind === 'circles' ? h('span.disc', shownLogo) : shownLogo,
    h('span.words', h('b.name', found(account.issuer || 'Unknown', q)), second ? h('span.second', found(second, q)) : null),
    account.favourite ? icon('f-star', 'star') : '',
    row.cells ?? '',
  );
  const live = byId(account.id);
  if (row.cells && live && onAccounts()) paintOne(row.cells, live, true);
}

/**
 * The rows of a grid (in their order on screen) that lie near the list's visible part: found by
 * halving, so only a few rows far away are measured. Reads layout only; writes nothing.
 */
function nearRows(kids) {
  const box = $('list').getBoundingClientRect();
  if (!kids.length || box.height === 0) return [];
  const top = box.top - NEAR_PX;
  const bottom = box.bottom + NEAR_PX;
  let lo = 0;
  let hi = kids.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (kids[mid].getBoundingClientRect().bottom < top) lo = mid + 1;
    else hi = mid;
  }
  const near = [];
  for (let i = lo; i < kids.length && kids[i].getBoundingClientRect().top <= bottom; i++) near.push(kids[i]);
  return near;
}

function watch(node) {
  watcher ??= new IntersectionObserver((changes) => {
    for (const change of changes) {
      if (!change.isIntersecting) {
        onScreen.delete(change.target);
        continue;
      }
      onScreen.add(change.target);
      const row = rowOf.get(change.target);
      fillRow(row);
      catchUp(row);
    }
  }, { root: $('list'), rootMargin: `${NEAR_PX}px` });
  watcher.observe(node);
}

// A filled row away from the screen is not repainted with each tick: its cells take the code
// they missed, without a roll, when it comes near again.
function catchUp(row) {
  if (!row?.stale) return;
  row.stale = false;
  const account = byId(row.id);
  if (row.cells && account && onAccounts()) paintOne(row.cells, account, true);
}

function unwatch(row) {
  watcher?.unobserve(row.node);
  onScreen.delete(row.node);
}

/** The cached row of an account, built again when its signature changed. */
function rowFor(account) {
  const second = view() === 'list' ? String(account.accountName ?? '').trim() : secondLine(account);
  const sig = rowSig(account, second);
  const cached = rows.get(account.id);
  if (cached && cached.sig === sig) return cached;
  if (cached) unwatch(cached);
  const made = buildRow(account, second);
  made.sig = sig;
  rows.set(account.id, made);
  if (copiedId === account.id) made.node.classList.add('copied');
  return made;
}

function emptyReason(list) {
  if (list.length) return '';
  if (!S.accounts.length) return 'empty';
  if (query()) return `search:${query()}`;
  return `${S.filter.kind}:${S.filter.tag ?? ''}`;
}

/** aria-current on every cached row, written only where it changes. */
function markCurrent(pick) {
  for (const [id, row] of rows) {
    const on = id === pick;
    if (row.current === on) continue;
    row.current = on;
    row.node.setAttribute('aria-current', String(on));
  }
}

/** Where the rows near the screen are, read in one go before anything is written. */
function placesOf(nodes) {
  return new Map(nearRows(nodes).map((node) => [node, node.getBoundingClientRect()]));
}

/**
 * Rows that moved glide from where they were; new rows fade in. Only rows near the screen
 * move: every place is read first and every animation started after, so the layout is worked
 * out once.
 */
function glide(grid, before) {
  const gentle = gentleMotion();
  const now = placesOf(grid.children);
  for (const node of before.keys()) if (node.parentNode === grid && !now.has(node)) now.set(node, node.getBoundingClientRect());
  for (const [node, at] of now) {
    const was = before.get(node);
    if (!was) {
      node.animate(gentle ? [{ opacity: 0 }, { opacity: 1 }] : [{ opacity: 0, transform: 'scale(0.9)' }, { opacity: 1, transform: 'none' }], { duration: 260, easing: 'cubic-bezier(0.05, 0.7, 0.1, 1)' });
      continue;
    }
    const dx = was.left - at.left;
    const dy = was.top - at.top;
    if ((dx || dy) && !gentle) node.animate([{ transform: `translate(${dx}px, ${dy}px)` }, { transform: 'none' }], { duration: 320, easing: 'cubic-bezier(0.2, 0, 0, 1)' });
  }
}

function enter(nodes) {
  const gentle = gentleMotion();
  nodes.slice(0, ENTER_ROWS).forEach((node, i) => {
    const from = gentle ? { opacity: 0 } : { opacity: 0, transform: 'translateY(12px)' };
    node.animate([from, { opacity: 1, transform: 'none' }], { duration: 360, delay: i * 22, easing: 'cubic-bezier(0.05, 0.7, 0.1, 1)', fill: 'backwards' });
  });
}

/** Draws the list: an empty state, or the rows in the view's grid, replacing children only when order or membership changed. */
function paintList(list) {
  const box = $('list');
  const ids = new Set(S.accounts.map((a) => a.id));
  for (const [id, row] of rows) {
    if (ids.has(id)) continue;
    unwatch(row);
    rows.delete(id);
  }
  const why = emptyReason(list);
  if (why) {
    if (box.why !== why) {
      box.why = why;
      box.replaceChildren(why === 'empty' ? emptyHome() : nothingHere());
    }
    box.entering = false;
    return;
  }
  box.why = '';
  const made = list.map(rowFor);
  markCurrent(focusOf(list)?.id);
  let grid = box.querySelector(`:scope > .grid.${view()}`);
  if (!grid) {
    grid = h('div.grid', { class: view(), role: 'list' });
    if (view() === 'list') box.replaceChildren(h('div.clock', waveClock()), grid);
    else box.replaceChildren(grid);
  }
  grid.classList.toggle('short', view() === 'circles' && !S.ui.showNames);
  const nodes = made.map((row) => row.node);
  const old = grid.children;
  const same = old.length === nodes.length && nodes.every((node, i) => old[i] === node);
  if (!same) {
    const moving = !box.entering && !reduceMotion();
    const before = moving ? placesOf(old) : null;
    const active = document.activeElement;
    const hadFocus = active && box.contains(active);
    grid.replaceChildren(...nodes);
    for (const node of nearRows(grid.children)) fillRow(rowOf.get(node));
    if (hadFocus && active.isConnected) active.focus({ preventScroll: true });
    if (moving) glide(grid, before);
  }
  if (box.entering && !reduceMotion()) enter(nodes);
  box.entering = false;
}

/** The filter chips, the hide button and the view button. */
function paintChips() {
  const chips = $('chips');
  const names = groups();
  const chip = (label, f) =>
    h('button.chip.tap', {
      'aria-pressed': String(S.filter.kind === f.kind && (S.filter.tag ?? null) === (f.tag ?? null)),
      onclick: () => setFilter(f),
      oncontextmenu: f.kind === 'tag' ? (event) => { event.preventDefault(); groupMenu(event, f.tag); } : undefined,
    }, label);
  const redrew = keep(chips, [S.filter, names], () => [
    chip('All', { kind: 'all', tag: null }),
    chip('Favourites', { kind: 'fav', tag: null }),
    names.map((g) => chip(g, { kind: 'tag', tag: g })),
    h('button.chip.add.tap', { 'aria-label': 'New group', title: 'New group', onclick: () => groupSheet() }, icon('b-plus')),
  ]);
  if (redrew) chips.querySelector('[aria-pressed="true"]')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  paintHide();
  keep($('view'), ['view', view()], () => icon(VIEW_ICONS[view()]));
}

/** The hide button follows Hide codes: pressed, and a struck eye while codes are hidden. */
function paintHide() {
  const hide = $('hide');
  hide.setAttribute('aria-pressed', String(!!S.ui.hideCodes));
  keep(hide, ['hide', !!S.ui.hideCodes], () => icon(S.ui.hideCodes ? 'b-eye-slash' : 'b-eye'));
}

/** Sets the filter, empties the search, and shows the accounts. */
export function setFilter(f) {
  S.filter = { kind: f.kind, tag: f.tag ?? null };
  S.query = '';
  $('q').value = '';
  dockState();
  if (S.page !== 'accounts') showAccounts();
  else render();
}

function drawPage() {
  if (S.screen !== 'main') return;
  assignChipHues(S.accounts);
  paintSide();
  if (S.page !== 'accounts') {
    paintPage();
    return;
  }
  if (S.filter.kind === 'tag' && !groups().includes(S.filter.tag)) S.filter = { kind: 'all', tag: null };
  const app = $('app');
  const none = S.accounts.length === 0;
  if (none) app.dataset.state = 'empty';
  else delete app.dataset.state;
  $('top').hidden = none;
  $('dock').hidden = none;
  paintChips();
  const list = none ? [] : visibleAccounts();
  paintList(list);
  paintFocus(focusOf(list) ?? byId(S.ui.focus) ?? S.accounts[0] ?? null);
  paintCodes();
}

/** Back to the accounts from any page. */
export function showAccounts() {
  S.page = 'accounts';
  $('page').hidden = true;
  $('mid').hidden = false;
  $('code').hidden = false;
  document.body.classList.remove('paged');
  delete $('app').dataset.state;
  $('list').entering = true;
  drawPage();
  resetClocks();
}

/** A click on a row: pick it; copy (or reveal) as the view and Click to copy say. */
function pickAccount(id) {
  const account = byId(id);
  if (!account) return;
  const shown = focusOf(visibleAccounts());
  const already = shown?.id === id;
  if (!already) {
    S.ui.focus = id;
    saveUi();
    markCurrent(id);
    paintFocus(account);
    paintCodes();
  }
  if (S.ui.copyOnClick) {
    if (view() === 'list' || already) copyCode(account);
  } else if (already && isMasked(account)) reveal(account);
}

function focusSig(account) {
  return JSON.stringify([
    account.id, account.issuer, account.accountName, account.icon ?? null, account.site ?? '', account.note ?? '', tagsOf(account),
    !!account.favourite, account.period, account.digits, !!S.ui.showNext, !!S.ui.webIcons, chipHue(account.issuer, account.icon),
  ]);
}

function copyLabel(account) {
  return `Copy the code for ${name(account)}`;
}

function action(glyph, label, go, extra = {}) {
  return h('button.round.act.tap', { 'aria-label': label, title: extra.title ?? label, 'aria-pressed': extra.pressed, onclick: go }, icon(glyph));
}

function buildFocus(account, again) {
  const live = () => current(account);
  const cells = codeCells(Number(account.digits) > 6 ? 'long' : '');
  const copy = h('button.btn.copy.tap#copy', { 'aria-label': copyLabel(account), title: 'Copy (Enter)', onclick: () => copyCode(live()) }, icon('b-copy'), h('span', 'Copy'));
  const left = h('span.left');
  const next = h('span.next');
  const tags = tagsOf(account);
  const chips = [
    ...tags.map((t) => h('button.tag.tap', { onclick: () => setFilter({ kind: 'tag', tag: t }) }, t)),
    account.note ? h('button.tag.note.tap', { title: account.note, onclick: () => editSheet(live()) }, icon('b-note'), h('span.clip', account.note)) : null,
  ];
  const body = h(
    'div.body',
    { class: again ? 'again' : undefined },
    h('div.head', { 'data-drag-region': true },
      logo(account, 'big'),
      h('div.title', h('h1', account.issuer || 'Unknown'), account.accountName ? h('p.who', { title: account.accountName }, account.accountName) : null),
      chips.some(Boolean) ? h('div.tags', chips) : null,
    ),
    h('div.line',
      h('button.cellbox', {
        'aria-label': copyLabel(account),
        onclick: () => {
          const now = live();
          if (isMasked(now)) reveal(now);
          else if (S.ui.copyOnClick) copyCode(now);
        },
      }, cells),
      copy,
      h('div.acts',
        action(account.favourite ? 'f-star' : 'b-star', 'Favourite', () => toggleFavourite(live()), { pressed: String(!!account.favourite), title: account.favourite ? 'Remove from favourites' : 'Add to favourites' }),
        action('b-pencil-simple', 'Edit', () => editSheet(live())),
        action('b-link', 'Copy setup link', () => copySetupLink(live())),
        action('b-trash', 'Remove', () => removeAccount(live())),
      ),
    ),
    drainBar(Number(account.period) || 30),
    h('div.under', left, next),
  );
  return { body, cells, copy, left, next };
}

/** The code on top for an account, rebuilt only when its signature changed. */
function paintFocus(account) {
  const box = $('code');
  const show = !!account && S.page === 'accounts' && view() !== 'list';
  box.hidden = !show;
  $('app').classList.toggle('bare', !show);
  if (!show) return;
  const sig = focusSig(account);
  if (painted.sig === sig) {
    painted.a = account;
    paintTimers();
    return;
  }
  let wash = box.querySelector(':scope > .wash');
  if (!wash) {
    wash = h('div.wash', { 'aria-hidden': 'true' }, h('i'), h('i'));
    box.append(wash);
  }
  setWash([wash], account);
  const made = buildFocus(account, painted.id === account.id);
  box.querySelector(':scope > .body')?.remove();
  box.append(made.body);
  painted = { id: account.id, sig, ...made, a: account };
  if (copiedId === account.id) markTop(true);
  paintTimers();
}

function paintOne(cells, account, still = false) {
  const entry = S.codes.get(account.id);
  if (!entry) return;
  if (entry.error) {
    if (cells.dataset.code === CANT) return;
    cells.dataset.code = CANT;
    cells.replaceChildren(h('span.cant', CANT));
    return;
  }
  if (cells.dataset.code === CANT) delete cells.dataset.code;
  paintCells(cells, entry.code, isMasked(account), still);
  if (!firstCode) {
    firstCode = true;
    performance.mark(FIRST_CODE);
  }
}

/** Puts the current codes into the code on top and, in the list, into every row near the screen (the others catch up as they come near); unchanged cells stay as they are. */
export function paintCodes() {
  if (!onAccounts()) return;
  paintHide(); // Hide codes changes through here, without a render
  const top = painted.id ? byId(painted.id) : null;
  if (top && painted.cells) {
    paintOne(painted.cells, top);
    const entry = S.codes.get(top.id);
    const text = S.ui.showNext && entry?.next && !isMasked(top) ? `Next ${grouped(entry.next)}` : '';
    if (painted.next.textContent !== text) painted.next.textContent = text;
  }
  if (view() !== 'list') return;
  const ids = accountsById();
  for (const [id, row] of rows) {
    if (!row.cells) continue;
    if (!onScreen.has(row.node)) {
      row.stale = true;
      continue;
    }
    const account = ids.get(id);
    if (account) paintOne(row.cells, account);
  }
}

function accountsById() {
  const map = new Map();
  for (const account of S.accounts) map.set(account.id, account);
  return map;
}

/** The words under the code and the list clock's late colour; run every second. */
export function paintTimers() {
  if (!onAccounts()) return;
  const clock = $('list').querySelector('.clock .wave');
  clock?.classList.toggle('late', secondsLeft(30) <= EXPIRING_SECONDS);
  if (!painted.id || !painted.left) return;
  const n = secondsLeft(Number(painted.a?.period) || 30);
  const text = `New code in ${n} s`;
  if (painted.left.textContent !== text) painted.left.textContent = text;
  painted.left.classList.toggle('late', n <= EXPIRING_SECONDS);
}

function markTop(on) {
  if (!painted.copy) return;
  painted.body.querySelector('.line').classList.toggle('copied', on);
  painted.copy.replaceChildren(icon(on ? 'b-check' : 'b-copy'), h('span', on ? 'Copied' : 'Copy'));
}

function mark(id, on) {
  rows.get(id)?.node.classList.toggle('copied', on);
  if (painted.id === id) markTop(on);
}

/** The copied feedback: the row and the code on top marked for 1.8 s, and the copy announced. */
export function codeCopied(account) {
  cancel(copiedTimer);
  if (copiedId && copiedId !== account.id) mark(copiedId, false);
  copiedId = account.id;
  mark(account.id, true);
  const say = $('say');
  say.textContent = '';
  later(() => {
    say.textContent = `Copied the code for ${name(account)}`;
  }, 30);
  copiedTimer = later(() => {
    mark(account.id, false);
    copiedId = '';
  }, COPIED_MS);
}

/** After an account was added: the samples leave, and the new row is pointed out. */
export async function accountAdded(id) {
  if (S.accounts.some((a) => a.sample)) {
    for (let i = S.accounts.length - 1; i >= 0; i--) {
      if (!S.accounts[i].sample) continue;
      S.codes.delete(S.accounts[i].id);
      S.accounts.splice(i, 1);
    }
    try {
      await persist();
    } finally {
      render();
    }
  }
  const row = rows.get(id);
  if (!row || !row.node.isConnected) return;
  row.node.scrollIntoView({ block: 'nearest' });
  const spark = sketch('sk-spark', 28, 28, 'new');
  row.node.classList.add('spark');
  row.node.append(spark);
  drawOn(spark);
  later(() => {
    spark.remove();
    row.node.classList.remove('spark');
  }, SPARK_MS);
}

/** Forgets every row, the code on top and the empty state; the next render builds everything again. */
export function forgetRows() {
  for (const row of rows.values()) unwatch(row);
  rows.clear();
  painted = { id: '' };
  cancel(copiedTimer);
  copiedId = '';
  const list = $('list');
  list.why = undefined;
  list.replaceChildren();
  $('code').replaceChildren();
  $('chips').keptSig = undefined;
}

/** The search dock's button: Clear search while a search is typed, else Add account. */
export function dockState() {
  const add = $('add');
  const on = !!S.query;
  add.classList.toggle('cancel', on);
  add.setAttribute('aria-label', on ? 'Clear search' : 'Add account');
}

function setPref(key, value) {
  const changed = S.ui[key] !== value;
  S.ui[key] = value;
  saveUi();
  if (key === 'view' && changed) $('list').entering = true;
  render();
}

/** The view button's menu: the three views, the four sorts, and the filtered group's entries. */
export function viewMenu(at) {
  const tag = S.filter.kind === 'tag' ? S.filter.tag : null;
  openMenu(at, [
    ...VIEWS.map((v) => ({ label: VIEW_NAMES[v], icon: VIEW_ICONS[v], on: view() === v, go: () => setPref('view', v) })),
    'Sort by',
    ...Object.entries(SORTS).map(([key, label]) => ({ label, on: (S.ui.sort || 'issuer') === key, go: () => setPref('sort', key) })),
    ...(tag === null ? [] : ['-', { label: 'Rename group…', icon: 'b-pencil-simple', go: () => groupSheet(tag) }, { label: 'Delete group…', icon: 'b-trash', red: true, go: () => deleteGroup(tag) }]),
  ], 'Layout and order');
}

/** The right-click menu of an account. */
function accountMenu(at, account) {
  openMenu(at, [
    { label: isMasked(account) ? 'Show code' : 'Copy code', icon: isMasked(account) ? 'b-eye' : 'b-copy', go: () => copyCode(current(account)) },
    { label: account.favourite ? 'Remove from favourites' : 'Add to favourites', icon: 'b-star', go: () => toggleFavourite(current(account)) },
    { label: 'Edit…', icon: 'b-pencil-simple', go: () => editSheet(current(account)) },
    { label: 'Copy setup link…', icon: 'b-link', go: () => copySetupLink(current(account)) },
    '-',
    { label: 'Remove…', icon: 'b-trash', red: true, go: () => removeAccount(current(account)) },
  ], name(account));
}

/** The state of a vault with no account: the scene, the heading and the ways to add one. */
function emptyHome() {
  const qr = sketch('sk-qr', 84, 84);
  later(() => drawOn(qr), 200);
  const card = h('div.qr-card', qr, h('i.sweep'));
  return h('div.empty.home',
    floatScene(card),
    h('h2.rise', 'Add your first ', h('span.grad', 'account')),
    h('p.sub.rise', 'Scan the QR code a site shows you.'),
    h('div.ways.rise',
      h('button.btn.green.big.tap.scan', { onclick: () => addSheet() }, icon('b-qr-code'), 'Scan QR code'),
      h('button.btn.tap', { onclick: () => keySheet() }, icon('b-key'), 'Setup key'),
      h('button.btn.tap', { onclick: () => importSheet('') }, icon('b-download-simple'), 'Import'),
    ),
    h('button.link.rise.tap', { onclick: () => addSamples() }, 'Try sample accounts'),
  );
}

/** The state of a filter or search that shows nothing. */
function nothingHere() {
  const q = query();
  let sign;
  let title;
  let line;
  if (q) [sign, title, line] = [['b-magnifying-glass', 'sky'], 'No matches', `Nothing for “${q}”.`];
  else if (S.filter.kind === 'fav') [sign, title, line] = [['f-star', 'amber'], 'No favourites yet', 'Right-click an account to star it.'];
  else [sign, title, line] = [['f-folder', 'sky'], `Nothing in ${S.filter.tag} yet`, 'Right-click an account, then Edit, to add it.'];
  return h('div.empty.none',
    h('div.fan', { 'aria-hidden': 'true' }, h('i'), h('i'), h('i'), h('span.sign', { class: sign[1] }, icon(sign[0]))),
    h('h2', title),
    h('p.sub', line),
  );
}

setScreens({ showAccounts, render: drawPage, paintCodes, codeCopied, accountAdded, forgetRows });
setParts({ viewMenu, paintTimers, dockState });
