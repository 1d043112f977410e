// Loaded into the real page by the sign-in end-to-end tests: a fresh copy of the core, the
// pages and the cloud side (their own state) over the real host and its cloud commands. It
// opens an offline vault, signs it in to a stand-in account, runs the vault-key check that
// every sync starts with, and shows the Sync and backup page and the join dialog when the
// check asks for a passphrase. Every function answers JSON.
import '../../../windows/panel/kit/index.js';
import { S, startOffline, setCloud } from '../../../windows/panel/core/index.js';
import { showPage } from '../../../windows/panel/app/pages.js';
import { openJoin } from '../../../windows/panel/app/sync-page.js';
import '../../../windows/panel/cloud/transport.js';
import { settleMeta } from '../../../windows/panel/cloud/vault-key.js';
import { takeAuth } from '../../../windows/panel/cloud/sign-in.js';

// The dialog's "Join" and "Forgot it?" ask for a sync afterwards; here it is only counted.
let syncs = 0;
setCloud({ syncNow: async () => void (syncs += 1) });

/** An offline vault with these accounts, signed in to the account; then the check and the dialog. */
export async function signInAndCheck({ uid, refreshToken, idToken, accounts }) {
  await startOffline();
  // This copy's main screen (the program's own door stays behind it, out of sight).
  document.getElementById('lock').hidden = true;
  document.getElementById('app').hidden = false;
  S.accounts = accounts;
  takeAuth({ localId: uid, email: 'join@example.com', refreshToken, idToken, expiresIn: '3600' }, 'github');
  const same = await settleMeta();
  showPage('sync');
  if (!same) openJoin();
  return { same, join: !!S.sync.join };
}

/** What the vault in memory holds now. */
export function state() {
  return {
    join: !!S.sync.join,
    serverKey: S.serverKey,
    accounts: S.accounts.map((a) => a.id),
    syncs,
    dialog: [...document.querySelectorAll('dialog[open] h2')].map((n) => n.textContent),
    line: document.querySelector('dialog[open] .said')?.textContent ?? '',
  };
}
