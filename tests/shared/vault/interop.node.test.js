// What the engine writes must open with an independent implementation of
// the same formats: node:crypto's classic API (pbkdf2Sync, createDecipheriv).
// Node only.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { pbkdf2Sync, createDecipheriv, createCipheriv, randomBytes as nodeRandomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import {
  createVault,
  createBackup,
  sealJson,
  keepVaultKey,
  vaultKeyBytes,
  deriveKek,
  seal,
  open,
  toBase64,
  fromBase64,
} from '../../../shared/vault/src/vault.js';
import { buildFixtures, buildIndex } from '../../fixtures/vault/make-fixtures.node.js';
import { fastVault } from './helpers.js';

const FIXTURE_DIR = join(dirname(fileURLToPath(import.meta.url)), '../../fixtures/vault');

/** AES-256-GCM open of a sealed box: the last 16 bytes of ct are the tag. */
function nodeOpen(key, box) {
  const nonce = Buffer.from(box.nonce, 'base64');
  const ct = Buffer.from(box.ct, 'base64');
  assert.equal(nonce.length, 12, 'a 96-bit nonce');
  const decipher = createDecipheriv('aes-256-gcm', key, nonce);
  decipher.setAuthTag(ct.subarray(ct.length - 16));
  return Buffer.concat([decipher.update(ct.subarray(0, ct.length - 16)), decipher.final()]);
}

const kek = (secret, kdf) => pbkdf2Sync(Buffer.from(secret, 'utf8'), Buffer.from(kdf.salt, 'base64'), kdf.iterations, 32, 'sha256');

describe('the engine\'s output opens with node:crypto', () => {
  it('createVault: the wrapped VMK opens with PBKDF2 of the secret, the body with the VMK', async () => {
    const data = { accounts: [{ id: 'a', issuer: 'Ünïcode ✓' }], groups: [] };
    const secret = 'pässwörd ✓';
    const { envelope, vmk } = await createVault(secret, data);
    const raw = nodeOpen(kek(secret, envelope.kdf), envelope.wrappedVmk);
    assert.equal(raw.length, 32);
    assert.deepEqual(new Uint8Array(raw), await vaultKeyBytes(vmk));
    assert.equal(nodeOpen(raw, envelope.vault).toString('utf8'), JSON.stringify(data));
  });

  it('createBackup: the payload opens with PBKDF2 of the passphrase', async () => {
    const data = { accounts: [{ id: 'b', secret: 'JBSWY3DPEHPK3PXP' }] };
    const file = JSON.parse(JSON.stringify(await createBackup('correct horse battery', data, 1), null, 2));
    assert.equal(file.kdf.iterations, 600000);
    assert.equal(nodeOpen(kek('correct horse battery', file.kdf), file.payload).toString('utf8'), JSON.stringify(data));
  });

  it('sealJson and keepVaultKey: records open with the VMK, the kept copy with the device key', async () => {
    const opened = await fastVault('secret', null);
    const raw = Buffer.from(await vaultKeyBytes(opened.vmk));
    const record = { id: 'r', issuer: '日本語', tags: ['x'] };
    assert.equal(nodeOpen(raw, await sealJson(opened, record)).toString('utf8'), JSON.stringify(record));

    const deviceRaw = nodeRandomBytes(32);
    const device = await crypto.subtle.importKey('raw', deviceRaw, 'AES-GCM', false, ['encrypt', 'decrypt']);
    assert.deepEqual(nodeOpen(deviceRaw, await keepVaultKey(device, opened.vmk)), raw);
  });

  it('deriveKek matches pbkdf2Sync for a one-byte salt, a long salt and a lone surrogate', async () => {
    const cases = [
      ['secret', Buffer.from([0]), 1],
      ['secret', nodeRandomBytes(64), 3],
      ['a\uD800b', Buffer.from('salt'), 2],
    ];
    for (const [passphrase, salt, iterations] of cases) {
      const key = await deriveKek(passphrase, new Uint8Array(salt), iterations);
      const box = await seal(key, new TextEncoder().encode('probe'));
      const expected = pbkdf2Sync(Buffer.from(passphrase, 'utf8'), salt, iterations, 32, 'sha256');
      assert.equal(nodeOpen(expected, box).toString(), 'probe');
    }
  });

  it('opens boxes sealed by node:crypto, including a nonce of another length', async () => {
    const raw = nodeRandomBytes(32);
    const key = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['encrypt', 'decrypt']);
    for (const nonceLength of [12, 16]) {
      const nonce = nodeRandomBytes(nonceLength);
      const cipher = createCipheriv('aes-256-gcm', raw, nonce);
      const ct = Buffer.concat([cipher.update('hello'), cipher.final(), cipher.getAuthTag()]);
      const plain = await open(key, { nonce: nonce.toString('base64'), ct: ct.toString('base64') }, 'x');
      assert.equal(Buffer.from(plain).toString(), 'hello');
    }
  });

  it('writes and reads base64 exactly as Buffer does, for megabytes', () => {
    const big = nodeRandomBytes(6 * 1024 * 1024 + 2);
    const text = big.toString('base64');
    assert.equal(toBase64(new Uint8Array(big)), text);
    assert.ok(Buffer.from(fromBase64(text)).equals(big));
  });
});

describe('the fixtures', () => {
  it('are exactly what their recipe makes, and index.js carries the same texts', () => {
    const files = buildFixtures();
    for (const [name, content] of Object.entries(files)) {
      assert.equal(readFileSync(join(FIXTURE_DIR, name), 'utf8'), content, name);
    }
    assert.equal(readFileSync(join(FIXTURE_DIR, 'index.js'), 'utf8'), buildIndex(files));
  });
});
