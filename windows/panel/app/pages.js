// The settings and information pages in the main screen's content column:
// the page framework (a page is drawn again only when what it shows
// changed, keeping focus and scroll), Appearance, Security, What's
// next, Help and about, and Licenses; and three names of the screen
// contract: renderSync, applyUi and syncBusy. Sync and backup and the join
// dialog are in sync-page.js, Profile in profile-page.js.

import {
  S, DEVICE, UI_DEFAULTS, THEME_NAMES, setScreens, saveUi, themeNow, toast, ask, render, tick,
  pinOn, checkPin, savePin, pinUntil, wipeDevice, flushClipboard, showLock, realCount, backupDue,
  writeClipboard, openUrl, later, cancel,
} from '../core/index.js';
import {
  $, h, icon, plural, row, switchRow, segmented, groupLabel, tileIcon, openSheet, pinPad, choosePin, sketch, drawOn,
} from '../kit/index.js';
import { applyTheme, ACCENTS } from '../theme/themes.js';
import { switchTheme } from '../theme/switch.js';
import { brandSvg } from '../theme/logos.js';
import { BRANDS } from '../theme/brands.js';
import { applyScale, stepScale, SCALES } from './scale.js';
import { cat } from './shared.js';
import { setParts } from './parts.js';
import { paintSide } from './side.js';
import { win, setOnTop, autostart, checkUpdate, installUpdate, onWindowChange } from './window.js';
import { syncPage, syncWait, openJoin, syncBusyState } from './sync-page.js';
import { SHIPPED, ROADMAP, FAQ, KEYS, THEME_MINI, SUPPORT_EMAIL } from './about.js';
import { CREDITS } from './credits.js';
import { profilePage, forgetNameDraft } from './profile-page.js';

const COUNTDOWN = 5;

/** The version details the Help page copies and mails. */
const versionDetails = () => `Quorvane ${win.version} for Linux`;

/** What a page shows; it is drawn again only when this changes. */
function pageSig() {
  return JSON.stringify([
    S.page, S.ui, S.syncCred?.email ?? '', S.sync.busy, S.sync.error, S.sync.lastSync, !!S.sync.join,
    syncWait, pinOn(), S.accounts.length, themeNow(), win.startsAtLogin,
  ]);
}

/** A preference set from its own control: the page under the pointer is not drawn again. */
function prefHere(key, value) {
  S.ui[key] = value;
  saveUi();
  $('page').keptSig = pageSig();
  applyUi();
}

function card(...rows) {
  return h('div.card', rows);
}

// ---- Appearance -------------------------------------------------------------

function mini(theme) {
  const [bg, cardColour, ink, accent] = THEME_MINI[theme];
  return h(
    'span.mini',
    { css: { '--m-bg': bg, '--m-card': cardColour, '--m-ink': ink, '--m-acc': accent } },
    h('i.m-side'), h('i.m-line'), h('span.m-tiles', h('i.on'), h('i'), h('i'), h('i')),
  );
}

function themePicker() {
  const choices = [['system', `Match ${DEVICE}`], ...Object.entries(THEME_NAMES)];
  return h(
    'div.themes',
    { role: 'radiogroup', 'aria-label': 'Theme' },
    choices.map(([id, label]) => {
      const preview = id === 'system' ? h('span.mini-pair', mini('light'), mini('oled')) : mini(id);
      const button = h('button.theme-pick.tap', { role: 'radio', 'aria-checked': String(S.ui.theme === id), 'data-theme-id': id }, preview, h('span', label));
      button.onclick = () => switchTheme(id, button);
      return button;
    }),
  );
}

function accentPicker() {
  return h(
    'div.accents',
    { role: 'radiogroup', 'aria-label': 'Accent colour' },
    ACCENTS.map(([colour, label]) =>
      h('button.accent.tap', {
        role: 'radio',
        'aria-label': label,
        title: label,
        'aria-checked': String((S.ui.accent || '') === colour),
        css: { '--dot': colour || '#22a65a' },
        onclick: () => {
          S.ui.accent = colour;
          saveUi();
          applyUi();
        },
      }),
    ),
  );
}

function sizeStepper() {
  const size = SCALES.includes(S.ui.scale) ? S.ui.scale : 100;
  const step = (by) => () => stepScale(by, true);
  return h(
    'div.stepper',
    h('button.round.bare.tap', { 'aria-label': 'Smaller', title: 'Smaller (Ctrl −)', disabled: size === SCALES[0], onclick: step(-1) }, icon('b-minus')),
    h('button.size.tap', { 'aria-label': `Size ${size}%. Back to 100%`, title: 'Back to 100%', onclick: step(0) }, `${size}%`),
    h('button.round.bare.tap', { 'aria-label': 'Bigger', title: 'Bigger (Ctrl +)', disabled: size === SCALES.at(-1), onclick: step(1) }, icon('b-plus')),
  );
}

const KEPT_ON_RESET = ['lastBackup', 'backupSeen', 'focus', 'username', 'avatar', 'usernamePending', 'profileStamp', 'version'];

async function resetLook() {
  const yes = await ask({
    title: 'Reset settings?',
    body: 'Theme, layout and the switches go back to how they started. Your accounts stay.',
    confirm: 'Reset',
  });
  if (!yes) return;
  if (S.ui.onTop) await setOnTop(false);
  for (const [key, value] of Object.entries(UI_DEFAULTS)) if (!KEPT_ON_RESET.includes(key)) S.ui[key] = structuredClone(value);
  saveUi();
  applyUi();
  toast('Settings reset');
}

function lookPage() {
  const sw = (label, key, glyph, hue) => switchRow({ icon: glyph, hue, label, on: !!S.ui[key], set: (on) => prefHere(key, on) });
  return [
    groupLabel('Theme'),
    h('div.card.theme-card', themePicker(), h('div.row', tileIcon('f-palette', 'violet'), h('span.grow', 'Accent colour'), accentPicker())),
    groupLabel('Accounts'),
    h(
      'div.card.two',
      h('div.row.span', h('span.grow', 'Layout'), segmented([['tiles', 'Tiles'], ['circles', 'Circles'], ['list', 'List']], S.ui.view, (v) => prefHere('view', v), 'Layout')),
      sw('Show the next code', 'showNext', 'f-clock-clockwise', 'teal'),
      sw('Website logos', 'webIcons', 'f-globe', 'sky'),
    ),
    groupLabel('Window'),
    h(
      'div.card.two',
      h('div.row', tileIcon('f-text-aa', 'indigo'), h('span.grow', 'Size'), sizeStepper()),
      sw('Reduce motion', 'calm', 'f-wind', 'mint'),
      switchRow({ icon: 'f-push-pin', hue: 'amber', label: 'Keep on top', on: !!S.ui.onTop, set: (on) => setOnTop(on) }),
      win.startsAtLogin === null
        ? null
        : switchRow({ icon: 'f-power', hue: 'blue', label: 'Open when Linux starts', on: win.startsAtLogin, set: (on) => autostart(on) }),
    ),
    h('button.quiet.tap', { onclick: resetLook }, 'Reset settings'),
  ];
}

// ---- Security ---------------------------------------------------------------

function pinOffSheet() {
  let sheet = null;
  const pad = pinPad({
    title: 'Enter PIN',
    submit: async (pin) => {
      const answer = await checkPin(pin);
      if (answer === 'wrong') return 'Wrong PIN';
      if (answer !== 'ok') {
        pad.rest(answer);
        return '';
      }
      savePin(null);
      sheet.close(true);
      paintPage();
      toast('PIN off');
      return '';
    },
  });
  sheet = openSheet({ title: ' ', cls: 'ask', body: pad.node });
  sheet.node.setAttribute('aria-label', 'Enter PIN');
  const until = pinUntil();
  if (until) pad.rest(until);
}

async function pinSwitch(on) {
  if (on) {
    if (await choosePin()) {
      paintPage(false, true);
      toast('PIN on');
    }
  } else pinOffSheet();
  return false;
}

function deleteVault() {
  const count = plural(realCount(), 'account');
  const rest = S.syncCred ? 'What you synced stays in your Quorvane account.' : 'Save a backup first if you might need them.';
  let left = COUNTDOWN;
  let timer = 0;
  const erase = h('button.btn.red.tap', { disabled: true }, `Delete vault in ${left}`);
  const keepIt = h('button.btn.ghost.tap', { autofocus: true }, 'Keep my vault');
  const count1 = () => {
    left -= 1;
    erase.textContent = left > 0 ? `Delete vault in ${left}` : 'Delete vault';
    erase.disabled = left > 0;
    if (left > 0) timer = later(count1, 1000);
  };
  const sheet = openSheet({
    cls: 'ask',
    body: [
      h('h2', 'Delete this vault?'),
      h('p.sub', `This erases the ${count} on this ${DEVICE}. ${rest}`),
      h('div.dlg-acts', keepIt, erase),
    ],
    onclose: () => cancel(timer),
  });
  sheet.node.setAttribute('role', 'alertdialog');
  sheet.node.setAttribute('aria-label', 'Delete this vault?');
  keepIt.onclick = () => sheet.close();
  erase.onclick = async () => {
    await flushClipboard(true);
    sheet.close(true);
    wipeDevice();
    showLock('signin');
    toast('Vault deleted');
  };
  timer = later(count1, 1000);
}

function securityPage() {
  const sw = (label, key, glyph, hue) => switchRow({ icon: glyph, hue, label, on: !!S.ui[key], set: (on) => prefHere(key, on) });
  return [
    groupLabel('Codes'),
    card(
      sw('Hide codes', 'hideCodes', 'f-eye-slash', 'slate'),
      sw('Show account names', 'showNames', 'f-identification-card', 'sky'),
      sw('Click to copy', 'copyOnClick', 'f-cursor-click', 'indigo'),
      sw('Clear clipboard after 30 s', 'clearClipboard', 'f-broom', 'teal'),
    ),
    groupLabel('Lock'),
    card(switchRow({ icon: 'f-lock-simple', hue: 'amber', label: 'PIN lock', on: pinOn(), set: pinSwitch })),
    h('p.note', 'Asks at start, and after a minute away.'),
    h('div.card.gap', row({ icon: 'f-trash', hue: 'red-fill', label: 'Delete vault', cls: 'danger', go: deleteVault, chev: false })),
  ];
}

// ---- What's next ------------------------------------------------------------

function roadIcon(name) {
  if (!name.startsWith('brand:')) return icon(name);
  const brand = BRANDS.get(name.slice(6));
  return brand ? brandSvg(brand[2]) : icon('f-star');
}

function nextPage() {
  return [
    h(
      'div.road',
      ROADMAP.map(([when, hue, items], i) =>
        h(
          'section.stop',
          { css: { '--h': `var(--${hue})` } },
          h('h3.group', h('i.dot'), when, i < ROADMAP.length - 1 ? h('i.dash') : null),
          h('div.card', items.map(([glyph, text]) => h('div.row.item', h('span.tile', { class: hue === 'acc' ? 'mint' : '' }, roadIcon(glyph)), h('span.grow', text)))),
        ),
      ),
    ),
    groupLabel('Shipped'),
    h(
      'ol.card.shipped',
      SHIPPED.map(([version, words], i) =>
        h('li', { class: i === 0 ? 'new' : '' }, h('i.dot'), h('b', version), h('span.grow', words), i === 0 ? h('span.tag', 'NEW') : null),
      ),
    ),
  ];
}

// ---- Help and about --------------------------------------------------------

function updateChip() {
  const chip = h('button.chip.acc.tap');
  const show = (text) => (chip.textContent = text);
  if (win.update) {
    show('Restart to update');
    chip.onclick = () => installUpdate();
    return chip;
  }
  show('Check for updates');
  chip.onclick = async () => {
    if (chip.textContent === 'Checking…') return;
    if (win.update) {
      installUpdate();
      return;
    }
    show('Checking…');
    try {
      show((await checkUpdate()) ? 'Restart to update' : 'Up to date');
    } catch {
      show('Couldn’t check. Try again');
    }
  };
  return chip;
}

async function copyVersion() {
  try {
    await writeClipboard(versionDetails());
    toast('Version copied');
  } catch {
    toast('The clipboard is blocked.', 'err');
  }
}

function mailEntry(label, hue, glyph, subject) {
  const url = `mailto:${SUPPORT_EMAIL}?subject=${encodeURIComponent(`${subject}: ${versionDetails()}`)}`;
  return h('button.say.tap', { css: { '--h': hue }, 'data-mail': url, onclick: () => openUrl(url) }, h('span.sq', icon(glyph)), h('span', label));
}

function helpPage() {
  const logo = h('button.logo.tap', { 'aria-label': 'Quorvane' }, cat('mark'));
  logo.onclick = () => {
    logo.classList.remove('wiggle');
    void logo.offsetWidth;
    logo.classList.add('wiggle');
  };
  const signature = sketch('sk-signature', 140, 44, 'signature');
  later(() => drawOn(signature), 500);
  const versionChip = h('button.chip.tap', { title: 'Copy', onclick: copyVersion }, `v${win.version} · Linux`);
  return [
    h(
      'div.card.letter',
      h('i.tape'),
      logo,
      h('h2', 'Quorvane'),
      h('div.chips', versionChip, updateChip()),
      h('p.hand', 'Made by hand, by one person. If something breaks or you wish it did more, tell me. I read every message.'),
      signature,
    ),
    SUPPORT_EMAIL
      ? [groupLabel('Say hi'), h('div.card.says', mailEntry('Bug', '#6366f1', 'f-bug', 'Bug report'), mailEntry('Idea', '#8b5cf6', 'f-lightbulb', 'Feature request'))]
      : null,
    groupLabel('Quick answers'),
    card(FAQ.map(([question, answer]) => h('details.faq', { name: 'faq' }, h('summary', h('span.grow', question), icon('b-caret-down', 'chev')), h('p', answer)))),
    groupLabel('Keys'),
    card(KEYS.map(([what, keys]) => h('div.row.flush', h('span.grow', what), h('span.keys', keys.map((key) => h('kbd', key)))))),
    h('button.quiet.tap', { onclick: () => showPage('licenses') }, 'Licenses'),
  ];
}

function licensesPage() {
  return [
    CREDITS.map(([group, items]) => [groupLabel(group), card(items.map(([what, licence]) => h('div.row.flush', h('span.grow', what), h('span.cap', licence))))]),
    h('p.note', 'Brand names and logos belong to their owners and are used only to identify the service.'),
    h('button.quiet.tap', { onclick: () => showPage('help') }, 'Back to Help'),
  ];
}

/** Page id → [title, drawing function]. */
const PAGES = new Map([
  ['profile', ['Profile', profilePage]],
  ['look', ['Appearance', lookPage]],
  ['security', ['Security', securityPage]],
  ['sync', ['Sync and backup', syncPage]],
  ['next', ['What’s next', nextPage]],
  ['help', ['Help and about', helpPage]],
  ['licenses', ['Licenses', licensesPage]],
]);

// ---- The framework ----------------------------------------------------------

const CONTROLS = 'button, input, summary';

/** Draws the open page when what it shows changed (or always with force). */
export function paintPage(entering = false, force = false) {
  const page = $('page');
  if (page.hidden || !PAGES.has(S.page)) return;
  const sig = pageSig();
  if (!force && page.keptSig === sig) return;
  page.keptSig = sig;
  const active = document.activeElement;
  const at = active && page.contains(active) ? [...page.querySelectorAll(CONTROLS)].indexOf(active) : -1;
  const scroll = page.scrollTop;
  const [title, draw] = PAGES.get(S.page);
  const pieces = [h('h1', title), draw()].flat(Infinity).filter(Boolean);
  if (entering) {
    pieces.forEach((piece, i) => {
      piece.classList.add('rise');
      piece.style.setProperty('--n', String(Math.min(i, 8)));
    });
  }
  page.setAttribute('aria-label', title);
  page.dataset.page = S.page;
  page.replaceChildren(h('div.col', pieces));
  page.scrollTop = scroll;
  if (at >= 0) page.querySelectorAll(CONTROLS)[at]?.focus({ preventScroll: true });
}

/** Opens a page in the content column. */
export function showPage(id) {
  if (!PAGES.has(id)) return;
  S.page = id;
  if (id === 'profile') forgetNameDraft();
  if (id === 'sync' && backupDue()) {
    S.ui.backupSeen = realCount();
    saveUi();
  }
  for (const other of ['mid', 'code']) $(other).hidden = true;
  const page = $('page');
  page.hidden = false;
  $('app').dataset.state = 'page';
  document.body.classList.add('paged');
  page.keptSig = '';
  page.scrollTop = 0;
  paintSide();
  paintPage(true);
  page.tabIndex = -1;
  page.focus({ preventScroll: true });
}

/** Sync, sign-in, profile or PIN state changed. */
export function renderSync() {
  if (S.screen !== 'main') return;
  paintSide();
  paintPage();
}

let nextShown = false;

/** A preference changed: theme, text size, then the screen. */
export function applyUi() {
  applyTheme();
  applyScale();
  if (S.screen === 'main') {
    paintSide();
    if (S.page === 'accounts') render();
    else paintPage();
  }
  // Codes made without their next one need it once "Show the next code" turns on; no other
  // preference changes a code.
  if (S.ui.showNext && !nextShown) tick(true);
  nextShown = !!S.ui.showNext;
}

/** The sign-in from the Sync page waits for a provider's browser (null: no longer), with its error. */
export function syncBusy(provider, error = '') {
  syncBusyState(provider, error);
  paintPage();
}

onWindowChange((force) => paintPage(false, force));

setParts({ showPage, paintPage: () => paintPage() });
setScreens({ renderSync, applyUi, syncBusy, openJoin });
