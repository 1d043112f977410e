// Backups on an open vault that saves for real: the export written through
// the host's save dialog and opened here with node:crypto alone, backups
// made by an independent implementation restored, every failure as the
// restore dialog words it, and the counts of what came in.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, setScreens, setCloud, persist, STORAGE_REFUSED, VAULT_CLOSED, nextVaultGen } from '../../../windows/panel/core/index.js';
import { keptVault } from '../../../windows/panel/core/vault-store.js';
import { readStoredEnvelope } from '../../../windows/panel/core/save-queue.js';
import { createBackup } from '../../../shared/vault/src/vault.js';
import {
  exportBackup, backupName, NOT_SAVED,
} from '../../../windows/panel/backup/export.js';
import {
  importBackup, backupText, restoredWords, restoreLine, restoreFailure, BACKUP_MAX_BYTES, NO_ACCOUNTS, WRONG_PASSPHRASE, FILE_TOO_LARGE,
} from '../../../windows/panel/backup/restore.js';
import { FIXTURES, KEYS, ACCOUNT } from '../../fixtures/vault/index.js';
import { openVault } from '../support/open-vault.js';
import { openWithNodeCrypto } from './node-crypto.js';

const WALL = Date.UTC(2026, 2, 5, 10, 0, 0);
const PASS = 'a passphrase of ours';
const account = (issuer, changes = {}) => ({ id: `id-${issuer}`, issuer, accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, favourite: false, tags: [], updatedAt: 1, ...changes });

async function vault(accounts = []) {
  const v = await openVault({ accounts, wall: WALL });
  v.syncs = 0;
  v.rendered = 0;
  S.ui.lastBackup = '';
  setCloud({ scheduleSync: () => (v.syncs += 1) });
  setScreens({ renderSync: () => (v.rendered += 1) });
  v.saved = [];
  v.host.commands['dialog|save_file'] = async (args) => {
    v.saved.push(args);
    return v.saveAnswer ?? true;
  };
  return v;
}

const stored = async () => (await keptVault(readStoredEnvelope())).data.accounts;

describe('exportBackup', () => {
  it('hands the save dialog the dated name and the backup text, which node:crypto opens; then the reminder goes', async () => {
    const v = await vault([account('A'), account('Sample', { sample: true }), account('B')]);
    assert.equal(await exportBackup(PASS), true);
    assert.equal(v.saved.length, 1);
    const { name, text } = v.saved[0];
    assert.equal(name, 'quorvane-backup-2026-03-05.quorvane');
    const backup = JSON.parse(text);
    assert.equal(text, JSON.stringify(backup, null, 2));
    assert.deepEqual(Object.keys(backup), ['format', 'v', 'createdAt', 'cipher', 'kdf', 'accountCount', 'payload']);
    assert.equal(backup.accountCount, 3);
    assert.deepEqual(openWithNodeCrypto(text, PASS), { accounts: S.accounts });
    assert.deepEqual([S.ui.lastBackup, v.rendered], [new Date(WALL).toISOString(), 1]);
  });

  const unsaved = [
    ['a cancelled dialog', (v) => (v.saveAnswer = false), { value: false }],
    ['a failed write', (v) => (v.host.commands['dialog|save_file'] = async () => { throw 'Could not save the file: Permission denied'; }), { message: 'Could not save the file: Permission denied' }],
    ['no host', () => delete globalThis.window, { message: NOT_SAVED }],
  ];
  for (const [what, arrange, outcome] of unsaved) {
    it(`records no backup after ${what}`, async () => {
      const v = await vault([account('A')]);
      arrange(v);
      if (Object.hasOwn(outcome, 'value')) assert.equal(await exportBackup(PASS), outcome.value);
      else await assert.rejects(exportBackup(PASS), outcome);
      assert.deepEqual([S.ui.lastBackup, v.rendered], ['', 0]);
    });
  }

  it('names the file by the date in UTC, whatever the local zone', () => {
    // 5 March 2026, 00:30 at UTC+2 is still 4 March in UTC.
    assert.equal(backupName(Date.UTC(2026, 2, 4, 22, 30)), 'quorvane-backup-2026-03-04.quorvane');
    assert.equal(backupName(Date.UTC(2026, 11, 31, 23, 59, 59, 999)), 'quorvane-backup-2026-12-31.quorvane');
  });
});

describe('importBackup', () => {
  it('restores a backup made by an independent implementation, groups kept, saved, shown and coded', async () => {
    const v = await vault();
    const counts = await importBackup(JSON.parse(FIXTURES['backup.quorvane']), KEYS.backupPassphrase);
    assert.deepEqual(counts, { added: 1, repeats: 0, unreadable: 0 });
    assert.equal(restoredWords(counts), 'Restored 1 account');
    const [restored] = await stored();
    assert.deepEqual([restored.issuer, restored.accountName, restored.tags, restored.updatedAt], [ACCOUNT.issuer, ACCOUNT.accountName, ['Work'], WALL]);
    assert.notEqual(restored.id, ACCOUNT.id);
    assert.ok(S.codes.get(restored.id), 'its code is made');
    assert.equal(v.calls.shown, 1);
    // The same backup again brings nothing new.
    assert.equal(restoredWords(await importBackup(JSON.parse(FIXTURES['backup.quorvane']), KEYS.backupPassphrase)), 'Nothing new in that backup');
  });

  it('brings back a backup made here, samples as samples, into another vault', async () => {
    const v = await vault([account('A'), account('Sample', { sample: true })]);
    await exportBackup(PASS);
    const text = v.saved[0].text;
    await vault();
    assert.deepEqual(await importBackup(JSON.parse(text), PASS), { added: 2, repeats: 0, unreadable: 0 });
    assert.deepEqual(S.accounts.map((a) => [a.issuer, !!a.sample]), [['A', false], ['Sample', true]]);
  });

  const failures = [
    ['a wrong passphrase', FIXTURES['backup.quorvane'], 'not the passphrase', WRONG_PASSPHRASE],
    ['a changed byte', FIXTURES['backup-flipped-tag.quorvane'], KEYS.backupPassphrase, WRONG_PASSPHRASE],
    // A damaged payload cannot be told from a wrong passphrase: the cipher's tag fails either way.
    ['a cut payload', FIXTURES['backup-truncated-payload.quorvane'], KEYS.backupPassphrase, WRONG_PASSPHRASE],
    ['a newer format', FIXTURES['backup-newer-version.quorvane'], KEYS.backupPassphrase, 'This backup was written by a newer version of Quorvane.'],
    ['hostile key settings', FIXTURES['backup-hostile-iterations.quorvane'], KEYS.backupPassphrase, 'Unsupported key settings.'],
  ];
  for (const [what, text, passphrase, sentence] of failures) {
    it(`says “${sentence}” for ${what}, adding nothing`, async () => {
      await vault([account('A')]);
      await assert.rejects(importBackup(JSON.parse(text), passphrase), (error) => restoreFailure(error) === sentence || assert.fail(restoreFailure(error)));
      assert.deepEqual(S.accounts.map((a) => a.issuer), ['A']);
    });
  }

  it('says so when the backup holds no account list', async () => {
    await vault();
    const text = JSON.stringify(await createBackup(PASS, { notes: [] }, 0), null, 2);
    await assert.rejects(importBackup(JSON.parse(text), PASS), { message: NO_ACCOUNTS });
  });

  it('counts what is already here apart from what cannot be used', async () => {
    await vault([account('Here')]);
    const text = JSON.stringify(await createBackup(PASS, { accounts: [account('Here'), account('New'), account('Bad', { digits: 7 })] }, 3), null, 2);
    const counts = await importBackup(JSON.parse(text), PASS);
    assert.deepEqual(counts, { added: 1, repeats: 1, unreadable: 1 });
    assert.equal(restoredWords(counts), 'Restored 1 account, 1 already here, 1 unreadable');
  });

  it('takes the accounts out again when the save fails, and fails with the save’s sentence', async () => {
    const v = await vault([account('A')]);
    const text = JSON.stringify(await createBackup(PASS, { accounts: [account('New')] }, 1), null, 2);
    v.local.refuseWrites = true;
    await assert.rejects(importBackup(JSON.parse(text), PASS), { message: STORAGE_REFUSED });
    assert.deepEqual(S.accounts.map((a) => a.issuer), ['A']);
    assert.equal(S.ui.focus, '');
    // The next save, for any change, writes nothing of it.
    v.local.refuseWrites = false;
    await persist();
    assert.deepEqual((await stored()).map((a) => a.issuer), ['A']);
  });

  it('adds nothing to a vault closed while the key was derived', async () => {
    await vault([account('A')]);
    const pending = importBackup(JSON.parse(FIXTURES['backup.quorvane']), KEYS.backupPassphrase);
    nextVaultGen();
    await assert.rejects(pending, { message: VAULT_CLOSED });
    assert.deepEqual(S.accounts.map((a) => a.issuer), ['A']);
  });

  it('refuses a file over the size cap without reading it', async () => {
    await vault();
    const huge = { size: BACKUP_MAX_BYTES + 1, text: () => assert.fail('read') };
    await assert.rejects(backupText(huge), { message: FILE_TOO_LARGE });
  });
});

describe('the restore dialog’s words', () => {
  it('sums a restore up', () => {
    const cases = [
      [{ added: 3, repeats: 0, unreadable: 0 }, 'Restored 3 accounts'],
      [{ added: 1, repeats: 2, unreadable: 0 }, 'Restored 1 account, 2 already here'],
      [{ added: 0, repeats: 2, unreadable: 0 }, 'Nothing new in that backup'],
      [{ added: 0, repeats: 1, unreadable: 2 }, 'Nothing new in that backup: 1 already here, 2 unreadable'],
    ];
    for (const [counts, words] of cases) assert.equal(restoredWords(counts), words);
  });

  it('shows the file’s unchecked account count only when it is a whole number of 0 or more', () => {
    const skip = 'Ones you already have are skipped.';
    const cases = [
      [1, `This backup holds 1 account. ${skip}`],
      [0, `This backup holds 0 accounts. ${skip}`],
      [12, `This backup holds 12 accounts. ${skip}`],
      ...[-1, 1.5, '3', 1e300, NaN, Infinity, null, undefined, { n: 1 }].map((count) => [count, skip]),
    ];
    for (const [count, line] of cases) assert.equal(restoreLine(count), line, String(count));
  });
});
