// Loaded into the real page by the look's end-to-end tests: a page of logos, letter chips,
// washes, glyphs and sketches in a chosen theme and accent, and the theme switch under a view
// transition that never settles. Every function answers JSON.
import { S, setScreens } from '../../../windows/panel/core/index.js';
import { h, icon, sketch } from '../../../windows/panel/kit/dom.js';
import { applyTheme, followSystemScheme } from '../../../windows/panel/theme/themes.js';
import { switchTheme, themeMenu, REVEAL_LIMIT_MS } from '../../../windows/panel/theme/switch.js';
import { logo, paintLogo, setWash } from '../../../windows/panel/theme/logos.js';
import { assignChipHues, chipHue } from '../../../windows/panel/theme/chips.js';

setScreens({ applyUi: applyTheme });

const MARKS = ['GitHub', 'Google', 'Microsoft', 'Cloudflare', 'Discord', 'Dropbox', 'Coinbase', 'Zoom', 'Spotify',
  'Snapchat', 'X', 'Apple', 'Twitch', 'Netflix', 'Proton Mail', 'Bitwarden', 'Steam', 'npm'];
const CHIPS = [
  { issuer: 'Acme Bank' }, { issuer: 'Alpha' }, { issuer: 'Apex' }, { issuer: 'Aqua' }, { issuer: 'Atlas' },
  { issuer: 'Azure Pay' }, { issuer: 'Bank of Example' }, { issuer: 'RFC 6238 demo' }, { issuer: 'constructor' },
  { issuer: '__proto__' }, { issuer: '' }, { issuer: 'GitHub', icon: { hue: 0 } }, { issuer: 'GitHub', icon: { hue: 3 } },
  { issuer: 'My chat', icon: { brand: 'discord' } }, { issuer: 'Émile' }, { issuer: 'Банк' },
];
const GLYPHS = ['f-sun', 'f-flower', 'f-moon', 'f-moon-stars', 'f-circle-half'];

let style = null;
// The wash the code panel mixes in, for this page only (the accounts page has its own rule).
function washRule() {
  if (style) return;
  style = document.styleSheets[0];
  style.insertRule('.look-wash { background: color-mix(in srgb, var(--brand-l) var(--wash-k), var(--card)); }', style.cssRules.length);
  style.insertRule(':root[data-theme="dark"] .look-wash { background: color-mix(in srgb, var(--brand-d) var(--wash-k), var(--card)); }', style.cssRules.length);
}

function cell(account) {
  return h('figure', { css: { margin: '0', display: 'grid', 'justify-items': 'center', gap: '4px', width: '84px' } },
    logo(account), h('figcaption.cap.clip', { css: { 'max-width': '84px', 'font-size': '11px', color: 'var(--ink3)' } }, account.issuer || '(none)'));
}

/** Draws the page in a theme ("light", "sakura", "github", "oled") with an accent ('' for none). */
export function showLogos(theme, accent = '') {
  washRule();
  S.ui.theme = theme;
  S.ui.accent = accent;
  S.ui.webIcons = false;
  applyTheme();
  const accounts = [...MARKS.map((issuer) => ({ issuer })), ...CHIPS];
  S.accounts = accounts;
  assignChipHues(accounts);
  const grid = (items) => h('div', { css: { display: 'flex', 'flex-wrap': 'wrap', gap: '10px 6px' } }, items);
  const washes = ['GitHub', 'Google', 'Discord', 'Acme Bank', 'Spotify'].map((issuer) => {
    const panel = h('div.look-wash', { css: { 'border-radius': '14px', padding: '10px 14px', display: 'flex', gap: '10px', 'align-items': 'center', color: 'var(--ink2)' } },
      logo({ issuer }), issuer);
    setWash([panel], { issuer });
    return panel;
  });
  const accentRow = h('div', { css: { display: 'flex', gap: '10px', 'align-items': 'center' } },
    h('span', { css: { background: 'var(--acc)', color: 'var(--on-acc)', padding: '6px 14px', 'border-radius': '999px', 'font-weight': '600' } }, 'Copy'),
    h('span', { css: { color: 'var(--acc-ink)', 'font-weight': '600' } }, 'Accent ink'),
    h('span', { css: { font: '500 26px/1 var(--code)', color: 'var(--acc-ink)' } }, '482 913'),
    h('span', { css: { font: '20px var(--hand)', color: 'var(--ink2)' } }, 'your codes, by hand'),
    GLYPHS.map((name) => icon(name)),
    h('span.copied', (() => {
      const copied = logo({ issuer: 'GitHub' });
      copied.append(icon('b-check', 'ok'));
      return copied;
    })()));
  const art = h('div', { css: { display: 'flex', gap: '14px', 'align-items': 'center', color: 'var(--ink)' } },
    sketch('sk-arrow', 192, 80), sketch('sk-qr', 120, 120), sketch('sk-backup', 120, 120), sketch('sk-signature', 280, 88), sketch('sk-spark', 56, 56),
    h('span.look-app-logo', { css: { width: '48px', height: '48px' } }, (() => {
      const svg = sketch('logo', 48, 48);
      svg.removeAttribute('class');
      return svg;
    })()));
  const page = h('div#look', { css: { position: 'fixed', inset: '0', overflow: 'auto', background: 'var(--bg)', color: 'var(--ink)', padding: '18px 22px', display: 'grid', gap: '14px', 'align-content': 'start', font: '14px/20px var(--ui)' } },
    grid(MARKS.map((issuer) => cell({ issuer }))),
    grid(CHIPS.map(cell)),
    h('div', { css: { display: 'grid', 'grid-template-columns': 'repeat(5, 1fr)', gap: '10px' } }, washes),
    accentRow,
    art);
  for (const svg of page.querySelectorAll('svg.i:not(.ok)')) { svg.style.setProperty('width', '22px'); svg.style.setProperty('height', '22px'); svg.style.setProperty('fill', 'currentColor'); }
  document.getElementById('look')?.remove();
  document.body.append(page);
  return { hues: Object.fromEntries(accounts.map((a) => [a.issuer, chipHue(a.issuer)])) };
}

/** What the logos show: per element its classes, text, colours and view box. */
export function describeLogos() {
  return [...document.querySelectorAll('#look figure .logo')].map((node) => ({
    name: node.nextElementSibling.textContent,
    classes: [...node.classList].sort().join(' '),
    text: node.textContent,
    c: node.style.getPropertyValue('--c'),
    cd: node.style.getPropertyValue('--cd'),
    color: getComputedStyle(node).color,
    viewBox: node.querySelector('svg')?.getAttribute('viewBox') ?? null,
    use: node.querySelector('use')?.getAttribute('href') ?? null,
  }));
}

// Paints a logo and answers the images made meanwhile: a website icon waits off the page until
// it has loaded, so it is caught as it is made.
function paintCatching(node, issuer, choice, site) {
  const made = [];
  const create = document.createElement;
  document.createElement = function (tag, ...rest) {
    const element = create.call(this, tag, ...rest);
    if (element.localName === 'img') made.push(element);
    return element;
  };
  try {
    paintLogo(node, issuer, choice, site);
  } finally {
    document.createElement = create;
  }
  return made;
}

/** Paints one logo with website logos on; reports the image it asked for. */
export function websiteIcon(issuer, site, choice) {
  S.ui.webIcons = true;
  const node = h('span.logo');
  document.body.append(node);
  const [image] = paintCatching(node, issuer, choice, site);
  return { src: image?.getAttribute('src') ?? null, referrer: image?.getAttribute('referrerpolicy') ?? null, alt: image?.getAttribute('alt') ?? null, text: node.textContent };
}

/**
 * The late icon: a logo asks for a website icon, is painted again for a new name before the
 * icon arrives, then the first icon "arrives" (its load event fires). Answers what shows.
 */
export function lateIcon() {
  S.ui.webIcons = true;
  const node = h('span.logo');
  document.body.append(node);
  const made = paintCatching(node, 'Acme Bank', null, 'acme.example');
  const [first] = made;
  const asked = first?.getAttribute('src');
  paintLogo(node, 'Beta Bank', null, '');
  Object.defineProperty(first, 'naturalWidth', { value: 32 });
  first.onload?.(new Event('load'));
  return {
    asked, classes: [...node.classList].sort().join(' '), text: node.textContent,
    shows: node.querySelector('img')?.getAttribute('src') ?? null,
  };
}

/** An icon that loads for the name still shown replaces the letter; a narrow one does not. */
export function arrivingIcon(width) {
  S.ui.webIcons = true;
  const node = h('span.logo');
  document.body.append(node);
  const made = paintCatching(node, 'Acme Bank', null, 'acme.example');
  Object.defineProperty(made[0], 'naturalWidth', { value: width });
  made[0].onload?.(new Event('load'));
  return { classes: [...node.classList].sort().join(' '), text: node.textContent, image: !!node.querySelector('img') };
}

/**
 * Switches the theme with the page's view transitions made to stall (their update never runs,
 * their promises never settle, as some WebKitGTK builds do), and reports the root after
 * `waitMs`.
 */
export async function switchUnderStall(to, waitMs) {
  const real = document.startViewTransition;
  const skipped = [];
  document.startViewTransition = () => ({
    ready: new Promise(() => {}),
    finished: new Promise(() => {}),
    updateCallbackDone: new Promise(() => {}),
    skipTransition: () => skipped.push(true),
  });
  try {
    switchTheme(to, document.body);
    const during = root();
    await new Promise((resolve) => setTimeout(resolve, waitMs));
    return { during, after: root(), skipped: skipped.length, limit: REVEAL_LIMIT_MS, stored: JSON.parse(localStorage.getItem('quorvane.ui.v1')).theme };
  } finally {
    document.startViewTransition = real;
  }
}

/** Switches the theme with the engine's own view transition; reports the root after waitMs. */
export async function switchForReal(to, waitMs) {
  S.ui.calm = false;
  switchTheme(to, document.body);
  const during = root();
  await new Promise((resolve) => setTimeout(resolve, waitMs));
  return { during, after: root(), transitions: typeof document.startViewTransition === 'function' };
}

function root() {
  const r = document.documentElement;
  return { theme: r.dataset.theme, variant: r.dataset.variant, swapping: r.classList.contains('theme-swap'), bg: getComputedStyle(r).getPropertyValue('--bg').trim() };
}

/** Opens the theme menu at the middle of the window as a right-click would; answers its items. */
export function openThemeMenu(theme) {
  S.ui.theme = theme;
  const menu = themeMenu(new MouseEvent('contextmenu', { clientX: 300, clientY: 200 }));
  return [...menu.querySelectorAll('[role^="menuitem"]')].map((item) => [item.textContent.trim(), item.getAttribute('aria-checked'), item.querySelector('use')?.getAttribute('href') ?? null]);
}

/**
 * The page following the system's light or dark: a stand-in media query (the host's part, which
 * passes the desktop's setting on, is tested with the host) switches while the theme is
 * "system", then while a theme is chosen.
 */
export function followStandInQuery() {
  const query = new EventTarget();
  query.matches = false;
  const real = globalThis.matchMedia;
  globalThis.matchMedia = (text) => (text.includes('prefers-color-scheme') ? query : real.call(globalThis, text));
  try {
    S.ui.theme = 'system';
    applyTheme();
    const light = root();
    followSystemScheme();
    query.matches = true;
    query.dispatchEvent(new Event('change'));
    const dark = root();
    query.matches = false;
    query.dispatchEvent(new Event('change'));
    const back = root();
    S.ui.theme = 'sakura';
    applyTheme();
    query.matches = true;
    query.dispatchEvent(new Event('change'));
    return { light, dark, back, chosen: root() };
  } finally {
    globalThis.matchMedia = real;
  }
}
