// The Sync and backup page: the sync card in each of its states, the backup
// card with export, restore and import, signing out; and the "Join your
// synced vault" dialog.

import {
  S, DEVICE, FORGOT, PROVIDER_NAME, ask, syncWith, syncNow, joinSynced, startFresh, isGitHubOrGoogle,
  cancelSignIn, signOut, backupDue, friendly, fmtDate, now,
} from '../core/index.js';
import { h, icon, row, groupLabel, tileIcon, openSheet, whileBusy, sketch, providerMark } from '../kit/index.js';
import { exportSheet, restoreSheet, importSheet, paintPage } from './parts.js';
import { passphraseField } from './shared.js';

const PROVIDERS = ['github', 'google'];
const SIGN_AGAIN = /\bsign(ed)? (out|in again)\b/i;

/** The provider whose browser sign-in this page waits for (null: none), and the last sign-in error. */
export let syncWait = { provider: null, error: '' };

/** Sets the wait (syncBusy of the screen contract). */
export function syncBusyState(provider, error = '') {
  syncWait = { provider: provider ?? null, error: error ?? '' };
}

/** Minutes since a stamp in words. */
function ago(stamp) {
  const minutes = Math.round((now() - stamp) / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes} min ago`;
  if (minutes < 1440) return `${Math.round(minutes / 60)} h ago`;
  return fmtDate(stamp);
}

function providerButtons() {
  return h(
    'div.providers',
    PROVIDERS.map((id) =>
      h('button.btn.tap', { class: id === 'github' ? 'dark' : undefined, 'data-provider': id, onclick: () => syncWith(id) }, providerMark(id), PROVIDER_NAME[id]),
    ),
  );
}

function signedOutCard() {
  const waiting = syncWait.provider;
  const cancelWait = () => {
    cancelSignIn();
    syncBusyState(null);
    paintPage();
  };
  return h(
    'div.card.sync-card',
    h(
      'div.row',
      tileIcon('f-cloud', 'sky'),
      h('span.grow', h('b', waiting ? 'Finish in your browser' : 'Sign in to sync'), h('span.cap', waiting ? `Waiting for ${PROVIDER_NAME[waiting] ?? waiting}.` : 'Your codes on every device.')),
      waiting ? h('i.spin') : null,
    ),
    syncWait.error ? h('p.said.err', { role: 'alert' }, syncWait.error) : null,
    waiting ? h('button.btn.ghost.tap', { onclick: cancelWait }, 'Cancel') : providerButtons(),
  );
}

function stateLine() {
  if (S.sync.busy) return ['Syncing…', ''];
  if (S.sync.join) return ['Your account holds another vault.', ''];
  if (S.sync.error) return [S.sync.error, 'err'];
  if (S.sync.lastSync) return [`Updated ${ago(S.sync.lastSync)}`, ''];
  return ['Signed in', ''];
}

function signedInCard() {
  const troubled = !!S.sync.error || !!S.sync.join;
  const again = SIGN_AGAIN.test(S.sync.error || '');
  const [line, kind] = stateLine();
  const action = S.sync.join
    ? h('button.btn.green.tap', { onclick: () => openJoin() }, 'Join it')
    : h('button.btn.tap', { disabled: S.sync.busy, onclick: () => syncNow({ manual: true }) }, icon('b-arrows-clockwise'), 'Sync now');
  return h(
    'div.card.sync-card',
    h(
      'div.row',
      troubled ? tileIcon('f-cloud-warning', 'sky') : tileIcon('f-cloud-check', 'mint'),
      h('span.grow', h('b.clip', S.syncCred.email ?? ''), h('span.cap', { class: kind }, line)),
      again ? null : action,
    ),
    again ? providerButtons(false) : null,
  );
}

function backupCard() {
  const due = backupDue();
  const done = !!S.ui.lastBackup;
  return h(
    'div.card.backup',
    h(
      'div.row',
      h('span.art', sketch('sk-backup', 44, 44)),
      h('span.grow', h('b', done ? 'Backed up' : 'No backup yet'), h('span.cap', done ? fmtDate(S.ui.lastBackup) : 'Keep a copy somewhere safe.')),
      due ? h('span.tag.due', 'DUE') : null,
    ),
    h(
      'div.acts',
      h('button.btn.tap', { disabled: S.accounts.length === 0, onclick: () => exportSheet() }, icon('f-export'), 'Export'),
      h('button.btn.tap', { onclick: () => restoreSheet() }, icon('f-clock-counter-clockwise'), 'Restore'),
      h('button.btn.tap', { onclick: () => importSheet('') }, icon('f-download-simple'), 'Import'),
    ),
  );
}

/** The Sync and backup page. */
export function syncPage() {
  const signedIn = !!S.syncCred && !syncWait.provider;
  return [
    groupLabel('Sync'),
    signedIn ? signedInCard() : signedOutCard(),
    groupLabel('Backup'),
    backupCard(),
    signedIn
      ? h(
          'div.card.gap',
          row({
            icon: 'f-sign-out',
            hue: 'red-fill',
            label: 'Sign out',
            sub: `Your accounts leave this ${DEVICE} and stay in your Quorvane account.`,
            go: () => signOut('Sign out?'),
          }),
        )
      : null,
  ];
}

let joinOpen = false;

/** The "Join your synced vault" dialog, while a join is pending. */
export function openJoin() {
  if (joinOpen || !S.sync.join) return;
  joinOpen = true;
  const input = passphraseField();
  const line = h('p.said.err', { role: 'alert', hidden: true });
  const say = (text) => {
    line.textContent = text;
    line.hidden = !text;
  };
  const join = h('button.btn.green.big.wide.tap', { type: 'submit' }, 'Join');
  const forgot = isGitHubOrGoogle() ? h('button.btn.ghost.tap', 'Forgot it?') : null;
  const form = h(
    'form.join',
    h('p.sub', `The passphrase your other devices used. This ${DEVICE}’s accounts are added to it.`),
    input,
    line,
    join,
    forgot,
  );
  const sheet = openSheet({ title: 'Join your synced vault', body: form, onclose: () => (joinOpen = false) });
  form.onsubmit = (event) => {
    event.preventDefault();
    say('');
    whileBusy(join, async () => {
      try {
        await joinSynced(input.value, S.sync.join);
      } catch (error) {
        say(String(error?.message ?? error).includes('decrypt') ? 'That didn’t open it. Check it and try again.' : friendly(error));
        input.select();
        return;
      }
      sheet.close();
      syncNow({ manual: true });
    });
  };
  if (forgot) {
    forgot.onclick = async () => {
      const yes = await ask({
        ...FORGOT,
        danger: true,
        body: `The codes synced under that passphrase stay locked: nobody can open them without it. The accounts on this ${DEVICE} take their place, and Quorvane never asks for a passphrase again.`,
      });
      if (!yes) return;
      say('');
      whileBusy(forgot, async () => {
        try {
          await startFresh();
        } catch (error) {
          say(friendly(error));
          return;
        }
        sheet.close();
        syncNow({ manual: true });
      });
    };
  }
}
