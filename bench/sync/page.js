// One sync run inside the program's web view, on a copy of the panel's core
// and cloud modules of its own (loaded by measure.js), through the real host
// to the cloud stand-in.
import { unlockVault } from '../../shared/vault/src/vault.js';
import { S, syncStart } from '../../windows/panel/core/index.js';
import '../../windows/panel/cloud/transport.js';
import { settleMeta } from '../../windows/panel/cloud/vault-key.js';
import { syncNow } from '../../windows/panel/cloud/sync.js';

let opened = null;

/**
 * Opens the vault (once), signs in, holds these accounts, puts the vault key
 * up (not timed), then times one sync run. Answers the time and what the run
 * left.
 */
export async function syncRound({ envelope, passphrase, cred, accounts }) {
  opened ??= await unlockVault(passphrase, envelope);
  S.unlocked = opened;
  S.syncCred = cred;
  S.accounts = accounts;
  S.deleted = Object.create(null);
  S.groups = [];
  S.groupsAt = 0;
  S.sync = syncStart();
  await settleMeta();
  const start = performance.now();
  await syncNow();
  const ms = performance.now() - start;
  return { ms, error: S.sync.error, accounts: S.accounts.length, finished: S.sync.lastSync > 0 };
}
