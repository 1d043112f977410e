// The sidebar: the profile button with the sync state, the counts, the group
// list, the navigation, the update button, the foot, and its folding (to
// icons by choice, by itself in a narrow window, lying over the page).

import {
  S, DARK_THEMES, saveUi, themeNow, groups, tagsOf, backupNudge, badgeTurns, paintAvatar, pinOn, lockNow,
  signOut, showAccounts,
} from '../core/index.js';
import { $, h, icon, plural } from '../kit/index.js';
import { switchTheme, themeMenu } from '../theme/switch.js';
import { keep } from './shared.js';
import { setParts, paintUpdate, showPage } from './parts.js';

const NAV = Object.freeze([
  ['accounts', 'Accounts', 'f-squares-four'],
  ['profile', 'Profile', 'f-user'],
  ['look', 'Appearance', 'f-paint-brush'],
  ['security', 'Security', 'f-shield-check'],
  ['sync', 'Sync and backup', 'f-cloud-check'],
  ['next', 'What’s next', 'f-paper-plane-tilt'],
]);

const narrowQuery = matchMedia('(max-width: 979px)');
let sideOver = false;
let foldersOpen = false;

/** The sync state in two words, its icon (null: a spinner) and its hue. */
function syncState() {
  if (!S.syncCred) return { words: 'Sign in to sync', glyph: 'f-user-plus', hue: 'sky' };
  if (badgeTurns()) return { words: 'Syncing', glyph: null, hue: 'acc' };
  if (S.sync.error || S.sync.join) return { words: 'Sync needs you', glyph: 'f-cloud-warning', hue: 'amber' };
  return { words: 'Synced', glyph: 'f-cloud-check', hue: 'acc' };
}

/** Folds the sidebar to its icons, lays it over the page, or opens it, as the window and the preference say. */
function paintFold() {
  const narrow = narrowQuery.matches;
  // Only a narrow window lays the sidebar over the page; a wider one forgets that state, so the
  // next narrowing starts folded.
  if (!narrow) sideOver = false;
  const folded = narrow ? !sideOver : !!S.ui.rail;
  document.documentElement.dataset.side = folded ? 'rail' : narrow ? 'over' : 'open';
  const words = folded ? 'Open the sidebar' : 'Shrink the sidebar';
  const fold = $('fold');
  fold.setAttribute('aria-label', words);
  fold.title = `${words} (Ctrl B)`;
  fold.setAttribute('aria-expanded', String(!folded));
  if (!fold.firstChild) fold.append(icon('f-sidebar-simple'));
}

/** The fold button and Ctrl+B. */
export function foldSide() {
  if (narrowQuery.matches) sideOver = !sideOver;
  else {
    S.ui.rail = !S.ui.rail;
    saveUi();
  }
  paintFold();
}

/** Folds a sidebar lying over the page back; true when there was one. */
export function closeOver() {
  if (!sideOver) return false;
  sideOver = false;
  paintFold();
  return true;
}

function filterTo(kind, tag = null) {
  S.filter = { kind, tag };
  showAccounts();
}

function paintMe() {
  const state = syncState();
  const who = S.ui.username || 'Your vault';
  keep($('me'), [who, S.ui.avatar, S.ui.profileStamp, state], () => {
    const me = $('me');
    me.setAttribute('aria-label', `Profile, ${S.ui.username || 'your vault'}, ${state.words}`);
    const avatar = h('span.avatar');
    paintAvatar(avatar);
    return [
      avatar,
      h('i.state-dot', { css: { '--h': `var(--${state.hue})` } }),
      h(
        'span.me-text',
        h('span.me-name.clip', who),
        h('span.pill', { css: { '--h': `var(--${state.hue})` } }, state.glyph ? icon(state.glyph) : h('i.spin'), state.words),
      ),
    ];
  });
}

function stat(glyph, hue, count, one, go, extra = {}) {
  return h(
    'button.stat.tap',
    { 'aria-label': plural(count, one), title: plural(count, one), onclick: go, ...extra },
    h('span.stat-i', { css: { '--h': `var(--${hue})` } }, icon(glyph)),
    h('b', String(count)),
  );
}

function paintStats(names) {
  const favourites = S.accounts.filter((a) => a.favourite).length;
  keep($('stats'), [S.accounts.length, favourites, names.length, foldersOpen], () => [
    stat('f-users', 'acc-ink', S.accounts.length, 'account', () => filterTo('all')),
    stat('f-star', 'amber', favourites, 'favourite', () => filterTo('fav')),
    stat('f-folder-simple', 'sky', names.length, 'group', toggleFolders, { 'aria-expanded': String(foldersOpen) }),
  ]);
}

function toggleFolders() {
  foldersOpen = !foldersOpen;
  paintSide();
}

function paintFolders(names) {
  const box = $('folders');
  box.hidden = !foldersOpen;
  // Counted only while the list shows, in one pass over the accounts.
  const counts = new Map();
  if (foldersOpen) for (const account of S.accounts) for (const tag of new Set(tagsOf(account))) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  keep(box, [foldersOpen, names, [...counts]], () =>
    !foldersOpen
      ? []
      : names.length
        ? names.map((name) =>
            h('button.folder.tap', { onclick: () => filterTo('tag', name) }, icon('f-folder-simple'), h('span.clip', name), h('small', String(counts.get(name) ?? 0))),
          )
        : h('p.none', 'No groups yet'),
  );
}

function paintNav() {
  const current = S.page === 'licenses' ? 'help' : S.page;
  const nudge = backupNudge();
  keep($('nav'), [current, nudge], () =>
    NAV.map(([id, label, glyph]) =>
      h(
        'button.nav.tap',
        {
          'data-nav': id,
          'aria-current': id === current ? 'page' : undefined,
          title: label,
          onclick: () => (id === 'accounts' ? filterTo('all') : showPage(id)),
        },
        icon(glyph),
        h('span.clip', label),
        id === 'sync' && nudge ? h('i.nudge', { title: 'Back up your accounts' }) : null,
      ),
    ),
  );
}

function footButton(glyph, text, label, go, extra = {}) {
  return h('button.foot-b.tap', { 'aria-label': label, onclick: go, ...extra }, icon(glyph), h('span', text));
}

function paintFoot() {
  const dark = DARK_THEMES.includes(themeNow());
  const help = S.page === 'help' || S.page === 'licenses';
  keep($('foot'), [dark, pinOn(), !!S.syncCred, help], () => {
    const theme = footButton(dark ? 'f-sun' : 'f-moon', dark ? 'Light' : 'Dark', dark ? 'Light theme' : 'Dark theme', () =>
      switchTheme(dark ? 'light' : 'github', theme), { title: 'Right-click for every theme' });
    theme.oncontextmenu = (event) => {
      event.preventDefault();
      themeMenu(event);
    };
    return [
      theme,
      footButton('f-question', 'Help', 'Help and about', () => showPage('help'), { 'data-nav': 'help', 'aria-current': help ? 'page' : undefined }),
      pinOn() ? footButton('f-lock-simple', 'Lock', 'Lock now', () => lockNow(), { title: 'Lock (Ctrl L)' }) : null,
      S.syncCred ? footButton('f-sign-out', 'Sign out', 'Sign out', () => signOut('Sign out?'), { class: 'red' }) : null,
    ];
  });
}

/** Redraws the sidebar's parts whose inputs changed. */
export function paintSide() {
  const names = groups();
  paintFold();
  paintMe();
  paintStats(names);
  paintFolders(names);
  paintNav();
  paintUpdate();
  paintFoot();
}

/** Wires the sidebar once: the fold button, the narrow window, clicks that fold an over-lying sidebar. */
function wireSide() {
  $('fold').onclick = foldSide;
  // Not resetting here: a resize may have drawn the narrow layout before this event arrives, and
  // a press on the fold button made in between must stand.
  narrowQuery.addEventListener('change', paintFold);
  document.addEventListener(
    'click',
    (event) => {
      const at = event.target instanceof Element ? event.target : null;
      if (at?.closest('#fold, #stats')) return;
      closeOver();
    },
    true,
  );
  paintFold();
  // The sidebar draws itself whenever the main screen appears.
  new MutationObserver(() => {
    if (!$('app').hidden) paintSide();
  }).observe($('app'), { attributes: true, attributeFilter: ['hidden'] });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireSide, { once: true });
else wireSide();

setParts({ foldSide, closeOver, paintSide });
