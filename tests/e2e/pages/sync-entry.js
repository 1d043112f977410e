// Loaded into the real page by the pages' end-to-end tests: the Sync and backup page drawn for a
// given sync state, and the sidebar's state pill and backup dot. A fresh copy of the core and the
// pages (their own state), drawing into the page's own elements. Every function answers JSON.
import { S, now } from '../../../windows/panel/core/index.js';
import { showPage } from '../../../windows/panel/app/pages.js';
import { syncBusyState } from '../../../windows/panel/app/sync-page.js';
import { paintSide } from '../../../windows/panel/app/side.js';

const visible = (node) => node.getClientRects().length > 0;

/** Draws the Sync and backup page for the state; answers its lines, buttons and the sidebar's pill. */
export function syncCard({ cred = null, sync = {}, wait = null, accounts = 0, lastBackup = '', backupSeen = 0 }) {
  S.screen = 'main';
  S.syncCred = cred;
  S.sync = { token: '', expires: 0, lastSync: 0, busy: false, error: '', join: null, ...sync };
  if (sync.lastSync) S.sync.lastSync = now() - sync.lastSync;
  S.accounts = Array.from({ length: accounts }, (_, i) => ({ id: `a${i}`, issuer: `Service ${i}` }));
  S.ui.lastBackup = lastBackup;
  S.ui.backupSeen = backupSeen;
  syncBusyState(wait?.provider ?? null, wait?.error ?? '');
  showPage('sync');
  const card = document.querySelector('#page .card');
  return {
    title: card.querySelector('b')?.textContent ?? '',
    line: card.querySelector('.cap')?.textContent ?? '',
    error: card.querySelector('.said')?.textContent ?? '',
    buttons: [...card.querySelectorAll('button')].filter(visible).map((b) => [b.textContent.trim(), b.disabled]),
    pill: document.querySelector('#me .pill')?.textContent ?? '',
    due: !!document.querySelector('#page .tag.due'),
    signOut: [...document.querySelectorAll('#page .row')].some((r) => r.textContent.startsWith('Sign out')),
    dotAfter: !!document.querySelector('#nav .nudge'),
    backupSeen: S.ui.backupSeen,
  };
}

/** The sidebar drawn on the accounts page with that many real accounts: whether the backup dot shows. */
export function sidebarDot({ accounts, backupSeen }) {
  S.page = 'accounts';
  S.accounts = Array.from({ length: accounts }, (_, i) => ({ id: `a${i}`, issuer: `Service ${i}` }));
  S.ui.lastBackup = '';
  S.ui.backupSeen = backupSeen;
  paintSide();
  return !!document.querySelector('#nav .nudge');
}
