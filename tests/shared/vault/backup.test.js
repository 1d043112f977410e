import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createBackup, restoreBackup, deriveKek, seal, randomBytes, toBase64 } from '../../../shared/vault/src/vault.js';
import { FAST, utf8, flipByte, countDerivations, without } from './helpers.js';

const BACKUP_FAILS = { name: 'VaultError', message: 'could not decrypt the backup (wrong passphrase, or the data was modified)' };
const data = { accounts: [{ id: 'a', issuer: 'Éxample', secret: 'JBSWY3DPEHPK3PXP' }] };

/** A backup file as any writer of the format makes it, with few iterations. */
async function fastBackup(passphrase, plaintext = utf8(JSON.stringify(data))) {
  const salt = randomBytes(16);
  const kek = await deriveKek(passphrase, salt, FAST);
  return {
    format: 'quorvane.backup',
    v: 1,
    createdAt: '2026-03-05T10:00:00.000Z',
    cipher: 'AES-256-GCM',
    kdf: { alg: 'PBKDF2-SHA256', iterations: FAST, salt: toBase64(salt) },
    accountCount: 1,
    payload: await seal(kek, plaintext),
  };
}

describe('createBackup (600,000 iterations)', () => {
  it('writes the file layout and restores with the same passphrase', async () => {
    // Four characters outside the Basic Multilingual Plane are eight UTF-16 code units: long enough.
    const passphrase = '𝄞𝄞𝄞𝄞';
    const file = await createBackup(passphrase, data, 1);
    assert.deepEqual(Object.keys(file), ['format', 'v', 'createdAt', 'cipher', 'kdf', 'accountCount', 'payload']);
    assert.deepEqual(Object.keys(file.kdf), ['alg', 'iterations', 'salt']);
    assert.deepEqual(Object.keys(file.payload), ['nonce', 'ct']);
    assert.equal(file.format, 'quorvane.backup');
    assert.equal(file.v, 1);
    assert.match(file.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(file.cipher, 'AES-256-GCM');
    assert.deepEqual({ ...file.kdf, salt: file.kdf.salt.length }, { alg: 'PBKDF2-SHA256', iterations: 600000, salt: 24 });
    assert.equal(file.accountCount, 1);

    const text = JSON.stringify(file, null, 2);
    assert.match(text, /^\{\n {2}"format": "quorvane.backup",\n {2}"v": 1,\n/);
    assert.match(text, /\n {2}"kdf": \{\n {4}"alg": "PBKDF2-SHA256",\n {4}"iterations": 600000,\n/);
    assert.match(text, /\n {2}\}\n\}$/);
    assert.match(text, /^[\x20-\x7e\n]*$/, 'the file is ASCII');

    assert.deepEqual(await restoreBackup(passphrase, JSON.parse(text)), data);
    await assert.rejects(restoreBackup('𝄞𝄞𝄞', JSON.parse(text)), BACKUP_FAILS);
  });

  it('makes a different salt, nonce and ciphertext each time', async () => {
    const a = await createBackup('12345678', data, 1);
    const b = await createBackup('12345678', data, 1);
    assert.notEqual(a.kdf.salt, b.kdf.salt);
    assert.notEqual(a.payload.nonce, b.payload.nonce);
    assert.notEqual(a.payload.ct, b.payload.ct);
  });

  it('refuses a passphrase shorter than 8 characters before deriving', async () => {
    for (const passphrase of ['1234567', '𝄞𝄞𝄞', '', undefined]) {
      const { count, error } = await countDerivations(() => createBackup(passphrase, data, 1));
      assert.equal(error?.message, 'backup passphrase must be at least 8 characters');
      assert.equal(count, 0);
    }
  });
});

describe('restoreBackup', () => {
  it('restores a file without v, with no version in v, with a wrong accountCount or without createdAt', async () => {
    const noVersion = without(await fastBackup('secret passphrase'), 'v');
    assert.deepEqual(await restoreBackup('secret passphrase', noVersion), data);
    assert.deepEqual(await restoreBackup('secret passphrase', { ...noVersion, v: { toString: '' } }), data);
    const noTime = without(await fastBackup('secret passphrase'), 'createdAt');
    assert.deepEqual(await restoreBackup('secret passphrase', { ...noTime, accountCount: 42 }), data);
  });

  it('does not hold a short passphrase against a restore: it fails only by not opening the file', async () => {
    const file = await fastBackup('x');
    assert.deepEqual(await restoreBackup('x', file), data);
    await assert.rejects(restoreBackup('y', file), BACKUP_FAILS);
  });

  it('refuses each kind of bad file with its message, before deriving a key', async () => {
    const file = await fastBackup('secret passphrase');
    const cases = [
      ['no file', null, 'that is not an Quorvane backup file'],
      ['another format', { ...file, format: 'quorvane.vault' }, 'that is not an Quorvane backup file'],
      ['no format', { ...file, format: undefined }, 'that is not an Quorvane backup file'],
      ['v 2', { ...file, v: 2 }, 'this backup was written by a newer version of Quorvane'],
      ['v "2"', { ...file, v: '2' }, 'this backup was written by a newer version of Quorvane'],
      ['another cipher', { ...file, cipher: 'AES-128-GCM' }, 'unsupported backup format'],
      ['no kdf', { ...file, kdf: undefined }, 'unsupported backup format'],
      ['another kdf', { ...file, kdf: { ...file.kdf, alg: 'argon2id' } }, 'unsupported backup format'],
      ['iterations above the limit', { ...file, kdf: { ...file.kdf, iterations: 10000001 } }, 'unsupported key settings'],
      ['no iterations', { ...file, kdf: { ...file.kdf, iterations: undefined } }, 'unsupported key settings'],
      ['no payload', { ...file, payload: undefined }, BACKUP_FAILS.message],
      ['a truncated payload', { ...file, payload: { ...file.payload, ct: file.payload.ct.slice(0, 16) } }, BACKUP_FAILS.message],
    ];
    for (const [why, bad, message] of cases) {
      const { count, error } = await countDerivations(() => restoreBackup('secret passphrase', bad));
      assert.equal(error?.message, message, why);
      assert.equal(count, 0, `${why}: derived a key`);
    }
    const empty = await countDerivations(() => restoreBackup('', file));
    assert.equal(empty.error?.message, 'passphrase is required');
    assert.equal(empty.count, 0);
    await assert.rejects(restoreBackup('secret passphrase', { ...file, kdf: { ...file.kdf, salt: '%%' } }), {
      name: 'InvalidCharacterError',
    });
  });

  it('tells a changed payload apart only as a file that does not open', async () => {
    const file = await fastBackup('secret passphrase');
    await assert.rejects(restoreBackup('secret passphrase', { ...file, payload: flipByte(file.payload, 'ct', 10) }), BACKUP_FAILS);
    await assert.rejects(restoreBackup('secret passphrase', { ...file, payload: flipByte(file.payload, 'nonce', 0) }), BACKUP_FAILS);
  });

  it('fails with the JSON reader\'s error when the payload opens but is not JSON', async () => {
    const file = await fastBackup('secret passphrase', utf8('{"accounts": ['));
    await assert.rejects(restoreBackup('secret passphrase', file), { name: 'SyntaxError' });
  });

  it('restores a backup of several megabytes', async () => {
    const accounts = Array.from({ length: 8000 }, (_, i) => ({ id: `${i}`, issuer: `Issuer ${i}`, note: 'é'.repeat(200) }));
    const file = await fastBackup('secret passphrase', utf8(JSON.stringify({ accounts })));
    assert.ok(file.payload.ct.length > 4_000_000);
    assert.deepEqual(await restoreBackup('secret passphrase', file), { accounts });
  });
});
