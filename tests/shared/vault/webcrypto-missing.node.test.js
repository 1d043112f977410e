// Node only: the web view's global `crypto` cannot be taken away by a script, so the missing
// Web Crypto path is shown here.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deriveKek, importVmk, open, randomBytes, seal, subtle, unlockWithKey } from '../../../shared/vault/src/vault.js';
import { utf8, withoutWebCrypto } from './helpers.js';

describe('without Web Crypto', () => {
  it('fails with its own message, never one that reads as a wrong passphrase', async () => {
    const key = await importVmk(randomBytes(32));
    const box = await seal(key, utf8('{}'));
    const envelope = { v: 1, cipher: 'AES-256-GCM', vault: box };
    await withoutWebCrypto(async () => {
      assert.throws(() => subtle(), { name: 'VaultError', message: 'WebCrypto is unavailable in this environment' });
      assert.throws(() => randomBytes(4), { message: 'WebCrypto is unavailable in this environment' });
      for (const attempt of [
        () => deriveKek('secret', utf8('salt'), 1),
        () => seal(key, utf8('x')),
        () => open(key, box, 'the vault'),
        () => unlockWithKey(key, envelope),
        () => importVmk(new Uint8Array(32)),
      ]) {
        await assert.rejects(attempt(), { name: 'VaultError', message: 'WebCrypto is unavailable in this environment' });
      }
    });
  });
});
