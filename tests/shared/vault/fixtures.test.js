// Files written by an independent implementation (node:crypto's classic API,
// tests/fixtures/vault/make-fixtures.node.js) must open here, in Node and in
// the web view alike.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  restoreBackup,
  unlockVault,
  unlockWithKey,
  vaultKeyFromBytes,
  openKeptKey,
  openJson,
  saveVault,
  fromBase64,
} from '../../../shared/vault/src/vault.js';
import { FIXTURES, KEYS, VAULT_BODY, BACKUP_DATA, ACCOUNT } from '../../fixtures/vault/index.js';
import { countDerivations } from './helpers.js';

const file = (name) => JSON.parse(FIXTURES[name]);
const decryptMessage = (what) => `could not decrypt ${what} (wrong passphrase, or the data was modified)`;

async function deviceKey() {
  return crypto.subtle.importKey('raw', fromBase64(KEYS.deviceKey), 'AES-GCM', false, ['encrypt', 'decrypt']);
}

describe('backup files from another writer', () => {
  it('backup.quorvane restores with its passphrase', async () => {
    assert.deepEqual(await restoreBackup(KEYS.backupPassphrase, file('backup.quorvane')), BACKUP_DATA);
  });

  it('backup.quorvane is refused with any other passphrase', async () => {
    await assert.rejects(restoreBackup(KEYS.backupPassphrase + ' ', file('backup.quorvane')), {
      message: decryptMessage('the backup'),
    });
  });

  const refused = [
    ['backup-flipped-tag.quorvane', decryptMessage('the backup'), 1],
    ['backup-truncated-payload.quorvane', decryptMessage('the backup'), 0],
    ['backup-newer-version.quorvane', 'this backup was written by a newer version of Quorvane', 0],
    ['backup-hostile-iterations.quorvane', 'unsupported key settings', 0],
  ];
  for (const [name, message, derivations] of refused) {
    it(`${name} is refused${derivations ? '' : ' before any key is derived'}`, async () => {
      const { count, error } = await countDerivations(() => restoreBackup(KEYS.backupPassphrase, file(name)));
      assert.equal(error?.name, 'VaultError');
      assert.equal(error.message, message);
      assert.equal(count, derivations);
    });
  }
});

describe('a vault from another writer', () => {
  it('envelope.json opens with its passphrase (UTF-8 of a non-ASCII text)', async () => {
    const opened = await unlockVault(KEYS.vaultPassphrase, file('envelope.json'));
    assert.deepEqual(opened.data, VAULT_BODY);
  });

  it('envelope.json opens with its vault key, and its kept copy gives that key', async () => {
    const envelope = file('envelope.json');
    const byBytes = await vaultKeyFromBytes(fromBase64(KEYS.vmk));
    assert.deepEqual((await unlockWithKey(byBytes, envelope)).data, VAULT_BODY);
    const kept = await openKeptKey(await deviceKey(), file('kept-key.json'));
    assert.deepEqual((await unlockWithKey(kept, envelope)).data, VAULT_BODY);
    assert.deepEqual(envelope.keep, file('kept-key.json'));
  });

  it('envelope-changed-body.json fails as a vault that does not open, by passphrase and by key', async () => {
    const changed = file('envelope-changed-body.json');
    await assert.rejects(unlockVault(KEYS.vaultPassphrase, changed), { message: decryptMessage('the vault') });
    const vmk = await vaultKeyFromBytes(fromBase64(KEYS.vmk));
    await assert.rejects(unlockWithKey(vmk, changed), { message: decryptMessage('the vault') });
  });

  it('saving envelope.json keeps its wrapping, kept copy and account', async () => {
    const envelope = file('envelope.json');
    const opened = await unlockWithKey(await vaultKeyFromBytes(fromBase64(KEYS.vmk)), envelope);
    const saved = await saveVault(opened, { accounts: [] });
    for (const field of ['kdf', 'wrappedVmk', 'keep', 'account']) {
      assert.equal(JSON.stringify(saved.envelope[field]), JSON.stringify(envelope[field]), field);
    }
    assert.deepEqual((await unlockVault(KEYS.vaultPassphrase, saved.envelope)).data, { accounts: [] });
  });

  it('record.json and record-with-bom.json open as the account', async () => {
    const opened = { vmk: await vaultKeyFromBytes(fromBase64(KEYS.vmk)) };
    assert.deepEqual(await openJson(opened, file('record.json')), ACCOUNT);
    assert.deepEqual(await openJson(opened, file('record-with-bom.json')), ACCOUNT);
  });
});
