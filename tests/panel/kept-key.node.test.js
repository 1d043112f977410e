// Keeping the vault key beside the stored vault, and opening it at the next start.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { webcrypto } from 'node:crypto';
import { S, VAULT_KEY, KEEP_DB, KEEP_STORE } from '../../windows/panel/core/state.js';
import { startOffline, openHere, holdVault, persist, CANNOT_KEEP } from '../../windows/panel/core/index.js';
import { deviceKey, forgetDeviceKeyCache, lockedInKey } from '../../windows/panel/core/kept-key.js';
import { createVault, vaultKeyBytes, toBase64 } from '../../shared/vault/src/vault.js';
import { fakeLocalStorage, fakeIndexedDB } from './support/fake-storage.js';
import { installHost, fakeKeyring } from './support/fake-host.js';
import { newPage } from './support/page.js';

const stored = (local) => JSON.parse(local.map.get(VAULT_KEY));
const entry = (idb, key) => idb.peek(KEEP_DB, KEEP_STORE, key);
const sealFails = (host) => {
  host.commands.keep_seal = () => {
    throw 'sealed key unavailable';
  };
};

/** Makes a new offline vault with one account and returns its page. */
async function offlineVault(options) {
  const page = await newPage(options);
  assert.equal(await startOffline(), true);
  S.accounts.push({ id: 'a1', issuer: 'Example', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP' });
  assert.equal(await persist(), true);
  return page;
}

describe('a vault without an account', () => {
  const cases = [
    { name: 'sealed by the host', setup: () => ({}), keep: ['dpapi'], device: false },
    { name: 'under the device key when sealing fails', setup: async () => {
      const host = await installHost();
      sealFails(host);
      return { host };
    }, keep: ['nonce', 'ct'], device: true },
    { name: 'under the device key without a host', setup: () => ({ host: false }), keep: ['nonce', 'ct'], device: true },
  ];
  for (const c of cases) {
    it(`keeps its key ${c.name}, and the next start opens it without a passphrase`, async () => {
      const options = await c.setup();
      const { local, idb, host } = await offlineVault(options);
      assert.equal(S.screen, 'main');
      assert.equal(S.fresh, true);
      const envelope = stored(local);
      assert.deepEqual(Object.keys(envelope.keep), c.keep);
      assert.equal(entry(idb, 'device') !== undefined, c.device);
      assert.equal(envelope.account, undefined);

      const next = await newPage({ local, idb, host: host ?? false });
      await openHere();
      assert.equal(S.screen, 'main');
      assert.deepEqual(next.seen.locks, []);
      assert.equal(S.accounts[0].issuer, 'Example');
    });
  }

  it('refuses, and makes no vault, when neither sealing nor a device key can keep the key', async () => {
    const host = await installHost();
    sealFails(host);
    const idb = fakeIndexedDB();
    idb.broken = true;
    const { local } = await newPage({ host, idb });
    await assert.rejects(startOffline(), { message: CANNOT_KEEP });
    assert.equal(CANNOT_KEEP, 'This PC couldn’t keep the vault key, so the next start can’t open it.');
    assert.equal(local.map.has(VAULT_KEY), false);
    assert.equal(S.unlocked, null);
    assert.notEqual(S.screen, 'main');
  });
});

describe('a kept key that does not open here', () => {
  it('shows the sign-in door with the "couldn’t be opened" line, naming sign-in only when the vault has an account', async () => {
    for (const account of [undefined, 'me@example.com']) {
      const { local } = await offlineVault();
      if (account) {
        const envelope = stored(local);
        envelope.account = account;
        local.map.set(VAULT_KEY, JSON.stringify(envelope));
      }
      // Another user: the same stored text, another keyring.
      const other = await newPage({ local: fakeLocalStorage(Object.fromEntries(local.map)) });
      await openHere();
      const line = 'This PC’s vault couldn’t be opened.' + (account ? ' Sign in to get your codes back.' : '');
      assert.deepEqual(other.seen.locks, [['signin', line]]);
      assert.equal(S.unlocked, null);
    }
  });

  it('does the same for a device-key copy when web storage was cleared', async () => {
    const { local } = await offlineVault({ host: false });
    const cleared = await newPage({ local, host: false }); // a new, empty indexed database
    await openHere();
    assert.deepEqual(cleared.seen.locks, [['signin', 'This PC’s vault couldn’t be opened.']]);
  });
});

describe('re-holding a vault', () => {
  it('keeps the kept key that still opens it when no new one can be made', async () => {
    const keyring = await fakeKeyring();
    const host = await installHost({ keyring });
    const { local, idb, seen } = await offlineVault({ host });
    const before = stored(local).keep;
    sealFails(host);
    idb.broken = true;
    forgetDeviceKeyCache();
    await holdVault(S.unlocked);
    assert.deepEqual(stored(local).keep, before);
    assert.deepEqual(seen.toasts, []);
  });

  it('saves without a kept key, and says so, when the old one holds another key', async () => {
    const host = await installHost();
    const { local, idb, seen } = await offlineVault({ host });
    sealFails(host);
    idb.broken = true;
    forgetDeviceKeyCache();
    const other = await createVault('another vault', { accounts: [] });
    await holdVault({ ...other, envelope: { ...other.envelope, keep: stored(local).keep } });
    assert.equal(stored(local).keep, undefined);
    assert.deepEqual(seen.toasts, [[CANNOT_KEEP, 'err']]);
  });
});

describe('the device key', () => {
  it('is made once, even when two windows ask at the same moment', async () => {
    const idb = fakeIndexedDB();
    await newPage({ idb, host: false });
    const first = deviceKey(true);
    forgetDeviceKeyCache();
    const second = deviceKey(true);
    const [a, b] = await Promise.all([first, second]);
    assert.equal(a.extractable, false);
    const iv = new Uint8Array(12);
    const sealed = await webcrypto.subtle.encrypt({ name: 'AES-GCM', iv }, a, new Uint8Array([1, 2, 3]));
    const opened = await webcrypto.subtle.decrypt({ name: 'AES-GCM', iv }, b, sealed);
    assert.deepEqual(new Uint8Array(opened), new Uint8Array([1, 2, 3]));
    forgetDeviceKeyCache();
    assert.equal(await deviceKey(false) !== null, true);
  });

  it('is not made when only asked for', async () => {
    const idb = fakeIndexedDB();
    await newPage({ idb, host: false });
    assert.equal(await deviceKey(false), null);
    assert.equal(entry(idb, 'device'), undefined);
  });
});

describe('kept keys of version 1.x', () => {
  /** A vault as 1.x left it: an envelope without keep, and the key in the keep store. */
  async function legacyProfile(form) {
    const host = await installHost();
    const idb = fakeIndexedDB();
    const local = fakeLocalStorage();
    await newPage({ local, idb, host });
    const made = await createVault('the old passphrase', { accounts: [{ id: 'x', issuer: 'Old', secret: 'JBSWY3DP' }] });
    local.map.set(VAULT_KEY, JSON.stringify(made.envelope));
    const raw = await vaultKeyBytes(made.vmk);
    const records = {
      sealed: ['vmk-sealed', await host.commands.keep_seal({ key: toBase64(raw) })],
      object: ['vmk', await webcrypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['encrypt', 'decrypt'])],
    };
    const [key, value] = records[form];
    const db = idb.databases.get(KEEP_DB) ?? { version: 1, stores: new Map([[KEEP_STORE, new Map()]]) };
    idb.databases.set(KEEP_DB, db);
    if (!db.stores.has(KEEP_STORE)) db.stores.set(KEEP_STORE, new Map());
    db.stores.get(KEEP_STORE).set(key, value);
    return { host, idb, local };
  }

  it('a host-sealed key opens without a passphrase, then the vault gets a kept key and the 1.x entry goes', async () => {
    const { host, idb, local } = await legacyProfile('sealed');
    await newPage({ local, idb, host });
    await openHere();
    assert.equal(S.screen, 'main');
    assert.equal(S.accounts[0].issuer, 'Old');
    await new Promise((r) => setTimeout(r, 10)); // the 1.x entries are deleted without waiting
    assert.ok(stored(local).keep.dpapi);
    assert.equal(entry(idb, 'vmk-sealed'), undefined);
  });

  it('a key object opens on every start but is never kept in the current form', async () => {
    const { host, idb, local } = await legacyProfile('object');
    for (let start = 0; start < 2; start++) {
      await newPage({ local, idb, host });
      await openHere();
      assert.equal(S.screen, 'main');
      assert.equal(lockedInKey(), true);
      assert.equal(stored(local).keep, undefined);
      assert.ok(entry(idb, 'vmk'));
    }
  });

  it('stay when the save that would replace them does not land', async () => {
    const { host, idb, local } = await legacyProfile('sealed');
    const page = await newPage({ local, idb, host });
    local.refuseWrites = true;
    await openHere();
    assert.equal(S.screen, 'main', 'the vault still opens');
    assert.deepEqual(page.seen.toasts, [['Could not save. Storage is unavailable.', 'err']]);
    await new Promise((r) => setTimeout(r, 10));
    assert.ok(entry(idb, 'vmk-sealed'));
    assert.equal(stored(local).keep, undefined);
    local.refuseWrites = false;
    await newPage({ local, idb, host });
    await openHere();
    assert.equal(S.screen, 'main');
  });
});
