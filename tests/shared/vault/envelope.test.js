import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  createVault,
  unlockVault,
  unlockWithKey,
  saveVault,
  rewrapVault,
  newServerKey,
  vaultKeyBytes,
  vaultKeyFromBytes,
  keepVaultKey,
  openKeptKey,
  vaultKeyMeta,
  joinVault,
  sealJson,
  openJson,
  importVmk,
  seal,
  deriveKek,
  randomBytes,
  fromBase64,
  toBase64,
} from '../../../shared/vault/src/vault.js';
import { FAST, fastMeta, fastVault, flipByte, countDerivations, without } from './helpers.js';

const decryptMessage = (what) => `could not decrypt ${what} (wrong passphrase, or the data was modified)`;
const KEY_FAILS = { name: 'VaultError', message: decryptMessage('the vault key') };
const VAULT_FAILS = { name: 'VaultError', message: decryptMessage('the vault') };
const RECORD_FAILS = { name: 'VaultError', message: decryptMessage('a synced record') };
const NEWER = { name: 'VaultError', message: 'this vault was written by a newer version of Quorvane' };
const ENGINE_FIELDS = ['v', 'cipher', 'kdf', 'wrappedVmk', 'vault', 'updatedAt'];
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

const body = { accounts: [{ id: 'a', issuer: 'Ünïcode ✓', secret: 'JBSWY3DPEHPK3PXP' }], groups: ['Work'] };

async function deviceKey() {
  return crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

describe('createVault and unlockVault (600,000 iterations)', () => {
  it('makes an envelope of the stored layout that opens with its secret only', async () => {
    const made = await createVault('correct horse', body);
    const { envelope } = made;
    assert.deepEqual(Object.keys(envelope), ENGINE_FIELDS);
    assert.equal(envelope.v, 1);
    assert.equal(envelope.cipher, 'AES-256-GCM');
    assert.deepEqual(Object.keys(envelope.kdf), ['alg', 'iterations', 'salt']);
    assert.equal(envelope.kdf.alg, 'PBKDF2-SHA256');
    assert.equal(envelope.kdf.iterations, 600000);
    assert.match(envelope.kdf.salt, /^[A-Za-z0-9+/]{22}==$/);
    assert.equal(envelope.wrappedVmk.nonce.length, 16);
    assert.equal(envelope.wrappedVmk.ct.length, 64);
    assert.equal(envelope.vault.nonce.length, 16);
    assert.match(envelope.updatedAt, ISO_UTC);
    assert.equal(made.vmk.extractable, true);
    assert.deepEqual(made.data, body);

    const opened = await unlockVault('correct horse', envelope);
    assert.deepEqual(opened.data, body);
    assert.equal(opened.envelope, envelope);
    await assert.rejects(unlockVault('correct horsE', envelope), KEY_FAILS);
    await assert.rejects(unlockVault('correct horse', { ...envelope, vault: flipByte(envelope.vault, 'ct', 3) }), VAULT_FAILS);
  });
});

describe('unlockVault: cheap checks come first', () => {
  it('opens an envelope without v', async () => {
    const { envelope } = await fastVault('secret', body);
    const old = without(envelope, 'v');
    assert.deepEqual((await unlockVault('secret', old)).data, body);
  });

  it('refuses each kind of bad envelope with its message, before deriving a key', async () => {
    const { envelope } = await fastVault('secret', body);
    const shortKey = await fastMeta('secret', randomBytes(16));
    const cases = [
      ['no envelope', null, NEWER],
      ['a text for an envelope', 'vault', NEWER],
      ['v 2', { ...envelope, v: 2 }, NEWER],
      ['another cipher', { ...envelope, cipher: 'AES-128-GCM' }, { message: 'unsupported vault format (AES-128-GCM / PBKDF2-SHA256)' }],
      ['no kdf', { ...envelope, kdf: undefined }, { message: 'unsupported vault format (AES-256-GCM / undefined)' }],
      ['another kdf', { ...envelope, kdf: { ...envelope.kdf, alg: 'scrypt' } }, { message: 'unsupported vault format (AES-256-GCM / scrypt)' }],
      ['no cipher', { ...envelope, cipher: undefined }, { message: 'unsupported vault format (undefined / PBKDF2-SHA256)' }],
      ['a salt that is not base64', { ...envelope, kdf: { ...envelope.kdf, salt: 'not base64!' } }, { name: 'InvalidCharacterError' }],
      ['an empty salt', { ...envelope, kdf: { ...envelope.kdf, salt: '' } }, { message: 'unsupported key settings' }],
      ['unusable iterations', { ...envelope, kdf: { ...envelope.kdf, iterations: 10000001 } }, { message: 'unsupported key settings' }],
      ['no wrapped key', { ...envelope, wrappedVmk: undefined }, KEY_FAILS],
      ['a truncated wrapped key', { ...envelope, wrappedVmk: { ...envelope.wrappedVmk, ct: 'AAAA' } }, KEY_FAILS],
      ['a wrapped key that is not 32 bytes', { ...envelope, wrappedVmk: shortKey.wrappedVmk }, { message: 'the vault key is damaged' }],
      ['no body', { ...envelope, vault: undefined }, VAULT_FAILS],
    ];
    for (const [why, bad, expected] of cases) {
      const { count, error } = await countDerivations(() => unlockVault('secret', bad));
      assert.ok(error, why);
      for (const [field, value] of Object.entries(expected)) assert.equal(error[field], value, why);
      assert.equal(count, 0, `${why}: derived a key`);
    }
    const empty = await countDerivations(() => unlockVault('', envelope));
    assert.equal(empty.error.message, 'passphrase is required');
    assert.equal(empty.count, 0);
  });

  it('refuses a body that can never open as the vault, with the right or a wrong passphrase, though it is read while the key is derived', async () => {
    const { envelope } = await fastVault('secret', body);
    const ct = envelope.vault.ct;
    const bodies = [
      ['a character that is not base64 deep inside', { ...envelope.vault, ct: `${ct.slice(0, -8)}!${ct.slice(-7)}` }],
      ['no nonce', { ...envelope.vault, nonce: '' }],
      ['whitespace for a ciphertext', { ...envelope.vault, ct: ' '.repeat(40) }],
    ];
    for (const [why, vault] of bodies) {
      for (const secret of ['secret', 'wrong']) {
        await assert.rejects(unlockVault(secret, { ...envelope, vault }), VAULT_FAILS, `${why}, ${secret}`);
      }
    }
  });

  it('accepts up to 10,000,000 stored iterations (refused here only for the truncated wrapped key)', async () => {
    const { envelope } = await fastVault('secret', body);
    const heavy = { ...envelope, kdf: { ...envelope.kdf, iterations: 10000000 }, wrappedVmk: { nonce: 'AAAA', ct: '' } };
    const { count, error } = await countDerivations(() => unlockVault('secret', heavy));
    assert.equal(error.message, KEY_FAILS.message);
    assert.equal(count, 0);
  });
});

describe('unlockWithKey', () => {
  it('opens with the VMK and ignores kdf', async () => {
    const { vmk, envelope } = await fastVault('secret', body);
    assert.deepEqual((await unlockWithKey(vmk, envelope)).data, body);
    const noKdf = without(envelope, 'kdf');
    const opened = await unlockWithKey(vmk, noKdf);
    assert.deepEqual(opened.data, body);
    assert.equal(opened.envelope, noKdf);
    assert.equal(opened.vmk, vmk);
  });

  it('reads a version as a number or a text holding one; anything else there is no version', async () => {
    const { vmk, envelope } = await fastVault('secret', body);
    for (const v of [2, '2', 1e9]) await assert.rejects(unlockWithKey(vmk, { ...envelope, v }), NEWER, JSON.stringify(v));
    // An object there could throw while being compared (a hostile file's "toString" that is no function).
    for (const v of [{ toString: '' }, { valueOf: 5 }, [2], true, null]) {
      assert.deepEqual((await unlockWithKey(vmk, { ...envelope, v })).data, body, JSON.stringify(v));
    }
  });

  it('refuses bad envelopes and keys with their messages', async () => {
    const { vmk, envelope } = await fastVault('secret', body);
    const other = await importVmk(randomBytes(32));
    const noBody = without(envelope, 'vault');
    const cases = [
      ['no envelope', vmk, undefined, NEWER],
      ['v 2', vmk, { ...envelope, v: 2 }, NEWER],
      ['another cipher', vmk, { ...envelope, cipher: 'AES-128-GCM' }, { message: 'unsupported vault format' }],
      ['no body', vmk, noBody, { message: 'unsupported vault format' }],
      ['another VMK', other, envelope, VAULT_FAILS],
      ['a changed body', vmk, { ...envelope, vault: flipByte(envelope.vault, 'ct', -1) }, VAULT_FAILS],
    ];
    for (const [why, key, bad, expected] of cases) {
      await assert.rejects(unlockWithKey(key, bad), expected, why);
    }
  });
});

describe('saveVault', () => {
  it('replaces only the body and its time, keeps every other field in place, derives nothing', async () => {
    const opened = await fastVault('secret', body);
    const stored = { ...opened.envelope, updatedAt: '2020-01-01T00:00:00.000Z', keep: { dpapi: 'AQID' }, account: 'me@example.com', future: [1] };
    const before = JSON.stringify(stored);
    const next = { accounts: [], groups: [] };
    let saved;
    const { count } = await countDerivations(async () => {
      saved = await saveVault({ ...opened, envelope: stored }, next);
    });
    assert.equal(count, 0);
    assert.equal(JSON.stringify(stored), before, 'the argument was changed');
    assert.deepEqual(Object.keys(saved.envelope), [...ENGINE_FIELDS, 'keep', 'account', 'future']);
    for (const field of ['v', 'cipher', 'kdf', 'wrappedVmk', 'keep', 'account', 'future']) {
      assert.equal(JSON.stringify(saved.envelope[field]), JSON.stringify(stored[field]), field);
    }
    assert.notDeepEqual(saved.envelope.vault, stored.vault);
    assert.notEqual(saved.envelope.updatedAt, stored.updatedAt);
    assert.match(saved.envelope.updatedAt, ISO_UTC);
    assert.equal(saved.vmk, opened.vmk);
    assert.deepEqual(saved.data, next);
    assert.deepEqual((await unlockWithKey(saved.vmk, saved.envelope)).data, next);
    assert.deepEqual((await unlockVault('secret', saved.envelope)).data, next);
  });

  it('seals and opens a vault of several thousand accounts', async () => {
    const opened = await fastVault('secret', null);
    const accounts = Array.from({ length: 5000 }, (_, i) => ({
      id: `id-${i}`,
      issuer: `Service ${i} ✓`,
      accountName: `person${i}@example.com`,
      secret: 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP',
      note: 'n'.repeat(400),
    }));
    const saved = await saveVault(opened, { accounts });
    assert.ok(saved.envelope.vault.ct.length > 2_000_000);
    assert.deepEqual((await unlockWithKey(saved.vmk, saved.envelope)).data.accounts, accounts);
  });
});

describe('rewrapVault (600,000 iterations)', () => {
  it('wraps the same VMK under a new secret and leaves the body and other fields alone', async () => {
    const opened = await fastVault('old secret', body);
    const stored = { ...opened.envelope, keep: { dpapi: 'AQID' }, account: 'me@example.com' };
    const serverKey = newServerKey();
    const rewrapped = await rewrapVault({ ...opened, envelope: stored }, serverKey);
    assert.deepEqual(Object.keys(rewrapped.envelope), [...ENGINE_FIELDS, 'keep', 'account']);
    for (const field of ['v', 'cipher', 'vault', 'keep', 'account']) {
      assert.equal(JSON.stringify(rewrapped.envelope[field]), JSON.stringify(stored[field]), field);
    }
    assert.equal(rewrapped.envelope.kdf.iterations, 600000);
    assert.notEqual(rewrapped.envelope.kdf.salt, stored.kdf.salt);
    assert.deepEqual(rewrapped.data, body);
    assert.deepEqual((await unlockVault(serverKey, rewrapped.envelope)).data, body);
    await assert.rejects(unlockVault('old secret', rewrapped.envelope), KEY_FAILS);
  });

  it('fails with the platform\'s error for a VMK that cannot be exported, before deriving', async () => {
    const opened = await fastVault('secret', body);
    const raw = await vaultKeyBytes(opened.vmk);
    const locked = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['encrypt', 'decrypt']);
    const { count, error } = await countDerivations(() => rewrapVault({ ...opened, vmk: locked }, 'new'));
    assert.ok(error);
    assert.notEqual(error.name, 'VaultError');
    assert.equal(count, 0);
  });
});

describe('the VMK as bytes and its kept copy', () => {
  it('turns the VMK into its 32 bytes and back into a key that opens the vault', async () => {
    const { vmk, envelope } = await fastVault('secret', body);
    const raw = await vaultKeyBytes(vmk);
    assert.equal(raw.length, 32);
    assert.deepEqual((await unlockWithKey(await vaultKeyFromBytes(raw), envelope)).data, body);
  });

  it('refuses kept bytes of any other length', async () => {
    for (const n of [0, 16, 31, 33]) {
      await assert.rejects(vaultKeyFromBytes(randomBytes(n)), { name: 'VaultError', message: 'the kept vault key is damaged' });
    }
    await assert.rejects(vaultKeyFromBytes(undefined), { message: 'the kept vault key is damaged' });
  });

  it('keeps the VMK under a device key and opens it only with that key', async () => {
    const { vmk, envelope } = await fastVault('secret', body);
    const device = await deviceKey();
    const kept = await keepVaultKey(device, vmk);
    assert.deepEqual(Object.keys(kept), ['nonce', 'ct']);
    assert.equal(kept.ct.length, 64);
    const back = await openKeptKey(device, kept);
    assert.equal(back.extractable, true);
    assert.deepEqual((await unlockWithKey(back, envelope)).data, body);
    const kept2 = { message: decryptMessage('the kept vault key') };
    await assert.rejects(openKeptKey(await deviceKey(), kept), kept2);
    await assert.rejects(openKeptKey(device, flipByte(kept, 'ct', 5)), kept2);
  });

  it('reports a kept copy of the wrong length as damaged', async () => {
    const device = await deviceKey();
    await assert.rejects(openKeptKey(device, await seal(device, randomBytes(16))), { message: 'the kept vault key is damaged' });
  });

  it('makes server keys of 43 base64url characters holding 32 random bytes', () => {
    const keys = new Set();
    for (let i = 0; i < 50; i++) {
      const key = newServerKey();
      assert.match(key, /^[A-Za-z0-9_-]{43}$/);
      assert.equal(fromBase64(key.replace(/-/g, '+').replace(/_/g, '/')).length, 32);
      keys.add(key);
    }
    assert.equal(keys.size, 50);
  });
});

describe('vaultKeyMeta and joinVault', () => {
  it('gives another device what opens the vault: kdf and wrappedVmk, unchanged', async () => {
    const { envelope } = await fastVault('secret', body);
    const meta = vaultKeyMeta({ ...envelope, keep: { dpapi: 'x' }, account: 'a@b' });
    assert.deepEqual(Object.keys(meta), ['kdf', 'wrappedVmk']);
    assert.deepEqual(meta, { kdf: envelope.kdf, wrappedVmk: envelope.wrappedVmk });
  });

  it('joins with the account\'s secret: same wrapping, records open across devices', async () => {
    const first = await fastVault('server key', body);
    const meta = { ...vaultKeyMeta(first.envelope), serverKey: 'server key', probe: { nonce: '', ct: '' } };
    const second = await joinVault('server key', meta, { accounts: [] });
    assert.deepEqual(Object.keys(second.envelope), ENGINE_FIELDS);
    assert.equal(JSON.stringify(second.envelope.kdf), JSON.stringify(first.envelope.kdf));
    assert.equal(JSON.stringify(second.envelope.wrappedVmk), JSON.stringify(first.envelope.wrappedVmk));
    assert.deepEqual((await unlockVault('server key', second.envelope)).data, { accounts: [] });
    assert.equal(second.vmk.extractable, true);

    const record = await sealJson(first, body.accounts[0]);
    assert.deepEqual(await openJson(second, record), body.accounts[0]);
    const stranger = await fastVault('server key', body);
    await assert.rejects(openJson(stranger, record), RECORD_FAILS);
  });

  it('with data null only tests the secret: the body opens to null', async () => {
    const { envelope, vmk } = await fastVault('k', body);
    const probe = await joinVault('k', vaultKeyMeta(envelope), null);
    assert.equal(probe.data, null);
    assert.equal((await unlockWithKey(vmk, probe.envelope)).data, null);
  });

  it('refuses a wrong secret with the vault key message', async () => {
    const { envelope } = await fastVault('right', body);
    await assert.rejects(joinVault('wrong', vaultKeyMeta(envelope), body), KEY_FAILS);
  });

  it('refuses unknown key formats, bad settings and impossible wrapped keys before deriving', async () => {
    const meta = await fastMeta('secret');
    const short = await fastMeta('secret', randomBytes(24));
    const cases = [
      ['no meta', undefined, 'secret', 'unsupported vault key format'],
      ['no kdf', { wrappedVmk: meta.wrappedVmk }, 'secret', 'unsupported vault key format'],
      ['PBKDF2-SHA512', { ...meta, kdf: { ...meta.kdf, alg: 'PBKDF2-SHA512' } }, 'secret', 'unsupported vault key format'],
      ['an empty secret', meta, '', 'passphrase is required'],
      ['iterations as a word', { ...meta, kdf: { ...meta.kdf, iterations: 'many' } }, 'secret', 'unsupported key settings'],
      ['no wrapped key', { kdf: meta.kdf }, 'secret', KEY_FAILS.message],
      ['a 24-byte wrapped key', short, 'secret', 'the vault key is damaged'],
    ];
    for (const [why, bad, secret, message] of cases) {
      const { count, error } = await countDerivations(() => joinVault(secret, bad, body));
      assert.equal(error?.message, message, why);
      assert.equal(count, 0, `${why}: derived a key`);
    }
  });

  it('reads stored iterations given as text', async () => {
    const salt = randomBytes(16);
    const raw = randomBytes(32);
    const kek = await deriveKek('secret', salt, FAST);
    const meta = { kdf: { alg: 'PBKDF2-SHA256', iterations: String(FAST), salt: toBase64(salt) }, wrappedVmk: await seal(kek, raw) };
    const joined = await joinVault('secret', meta, body);
    assert.deepEqual(await vaultKeyBytes(joined.vmk), raw);
  });
});

describe('sealJson and openJson', () => {
  it('seals each value with a fresh nonce and gives back an equal value', async () => {
    const opened = await fastVault('secret', null);
    const values = [
      0,
      -1.5e-7,
      9007199254740991,
      'plain',
      'Ünïcödé ✓ 日本語 😀',
      null,
      true,
      [],
      [1, [2, [3, { deep: ['x'] }]]],
      { groups: ['Work', 'Home'] },
      { id: 'a', note: 'line\nbreak "quoted" \\ back', tags: [] },
    ];
    for (const value of values) {
      const a = await sealJson(opened, value);
      const b = await sealJson(opened, value);
      assert.notEqual(a.nonce, b.nonce);
      assert.deepEqual(await openJson(opened, a), value);
      assert.deepEqual(await openJson(opened, b), value);
    }
  });

  it('reports every box that does not open as "a synced record"', async () => {
    const opened = await fastVault('secret', null);
    const box = await sealJson(opened, { id: 'x' });
    for (const bad of [{ nonce: '', ct: '' }, undefined, {}, flipByte(box, 'ct', 0), flipByte(box, 'nonce', 11)]) {
      await assert.rejects(openJson(opened, bad), RECORD_FAILS);
    }
  });

  it('gives a ct of 4 * ceil((n + 16) / 3) characters for n bytes of JSON', async () => {
    const opened = await fastVault('secret', null);
    for (const n of [2, 3, 4, 100, 14500]) {
      const value = 'x'.repeat(n - 2);
      const box = await sealJson(opened, value);
      assert.equal(box.ct.length, 4 * Math.ceil((n + 16) / 3), `${n}`);
    }
  });
});
