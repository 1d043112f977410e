// The save queue: order, failures, the stored envelope, and saves cut short by a wipe.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, VAULT_KEY } from '../../windows/panel/core/state.js';
import {
  startOffline, persist, savesSettled, holdVault, wipeMemory, wipeDevice, STORAGE_REFUSED, VAULT_CLOSED,
} from '../../windows/panel/core/index.js';
import { newPage } from './support/page.js';

const stored = (local) => JSON.parse(local.map.get(VAULT_KEY));

/** Delays the next Web Crypto encryptions by the given milliseconds, in order. */
function slowSeals(...delays) {
  const subtle = globalThis.crypto.subtle;
  const real = subtle.encrypt;
  subtle.encrypt = async function (...args) {
    const ms = delays.shift();
    if (!delays.length) subtle.encrypt = real;
    if (ms) await new Promise((r) => setTimeout(r, ms));
    return real.apply(this, args);
  };
}

/** Lets a started save reach its first wait (it has read S by then). */
const started = () => new Promise((r) => setImmediate(r));

async function openVault() {
  const page = await newPage();
  await startOffline();
  const writes = [];
  const setItem = page.local.setItem;
  page.local.setItem = function (key, value) {
    setItem.call(this, key, value);
    if (key === VAULT_KEY) writes.push(value);
  };
  return { ...page, writes };
}

describe('the save queue', () => {
  it('lands saves in call order even when the first takes longer', async () => {
    const { local, writes } = await openVault();
    slowSeals(60, 0);
    S.accounts = [{ id: 'first' }];
    const one = persist();
    await started();
    S.accounts = [{ id: 'first' }, { id: 'second' }];
    const two = persist();
    assert.deepEqual(await Promise.all([one, two]), [true, true]);
    assert.equal(writes.length, 2);
    assert.equal(local.map.get(VAULT_KEY), writes[1]);
    // The stored body is the second one: open it again to see.
    const { unlockWithKey } = await import('../../shared/vault/src/vault.js');
    const opened = await unlockWithKey(S.unlocked.vmk, stored(local));
    assert.deepEqual(opened.data.accounts.map((a) => a.id), ['first', 'second']);
  });

  it('reports a refused write as a failed save, with the toast, and still runs the next save', async () => {
    const { local, seen } = await openVault();
    let refuse = 1;
    const setItem = local.setItem;
    local.setItem = function (key, value) {
      if (refuse-- > 0) throw new DOMException('full', 'QuotaExceededError');
      setItem.call(this, key, value);
    };
    const before = local.map.get(VAULT_KEY);
    const one = persist();
    const two = persist();
    await assert.rejects(one, { message: STORAGE_REFUSED });
    assert.equal(await two, true);
    assert.notEqual(local.map.get(VAULT_KEY), before);
    assert.deepEqual(seen.toasts, [['Could not save. Storage is unavailable.', 'err']]);
  });

  it('refuses a save the host finds no room for (a full or read-only disk), leaving the stored vault as it was', async () => {
    const { local, seen, host } = await openVault();
    const asked = [];
    host.commands.storage_room = async ({ bytes }) => {
      asked.push(bytes);
      throw 'No space left on device (os error 28)';
    };
    const before = local.map.get(VAULT_KEY);
    S.accounts = [{ id: 'new' }];
    await assert.rejects(persist(), { message: STORAGE_REFUSED });
    assert.equal(local.map.get(VAULT_KEY), before);
    assert.deepEqual(seen.toasts, [['Could not save. Storage is unavailable.', 'err']]);
    assert.ok(asked[0] > before.length / 2, `room asked for ${asked[0]} bytes`);

    host.commands.storage_room = async () => null;
    assert.equal(await persist(), true);
    assert.notEqual(local.map.get(VAULT_KEY), before);
  });

  it('runs the next save after one whose sealing failed', async () => {
    await openVault();
    const good = S.unlocked;
    S.unlocked = { ...good, vmk: null };
    const one = persist();
    await started();
    S.unlocked = good;
    await assert.rejects(one);
    assert.equal(await persist(), true);
  });

  it('writes the envelope with its kept key and the signed-in e-mail, fields in order', async () => {
    const { local } = await openVault();
    S.syncCred = { uid: 'u1', email: 'me@example.com', refreshToken: 'r', provider: 'github' };
    await persist();
    const envelope = stored(local);
    assert.deepEqual(Object.keys(envelope), ['v', 'cipher', 'kdf', 'wrappedVmk', 'vault', 'updatedAt', 'keep', 'account']);
    assert.equal(envelope.account, 'me@example.com');
    S.syncCred = { ...S.syncCred, email: '' };
    await persist();
    assert.equal(stored(local).account, 'me@example.com', 'never removed by a save');
  });

  it('tells when every save queued so far has settled, so a close can wait for them', async () => {
    const { writes } = await openVault();
    slowSeals(40, 0);
    S.accounts = [{ id: 'closing' }];
    persist();
    const failing = persist();
    failing.catch(() => {});
    await started();
    S.unlocked = { ...S.unlocked, vmk: null };
    await savesSettled();
    assert.equal(writes.length, 1);
  });

  it('does nothing without an open vault', async () => {
    await newPage();
    assert.equal(await persist(), false);
  });
});

describe('a wipe while work is under way', () => {
  it('keeps a save that was sealing from writing the vault back', async () => {
    for (const wipe of [wipeDevice, wipeMemory]) {
      const { local, writes } = await openVault();
      const before = local.map.get(VAULT_KEY);
      slowSeals(40);
      S.accounts = [{ id: 'late' }];
      const save = persist();
      await started();
      wipe();
      assert.equal(await save, false);
      assert.deepEqual(writes, []);
      assert.equal(local.map.get(VAULT_KEY), wipe === wipeDevice ? undefined : before);
      assert.deepEqual(S.accounts, []);
      assert.equal(S.unlocked, null);
    }
  });

  it('stops a vault being made this device’s', async () => {
    const { local, host, writes } = await openVault();
    const sealer = host.commands.keep_seal;
    host.commands.keep_seal = async (args) => {
      await new Promise((r) => setTimeout(r, 30));
      return sealer(args);
    };
    const held = holdVault(S.unlocked);
    await started();
    wipeDevice();
    await assert.rejects(held, { message: VAULT_CLOSED });
    assert.equal(local.map.has(VAULT_KEY), false);
    assert.deepEqual(writes, []);
    assert.equal(S.unlocked, null);
    assert.equal(S.envelope, null);
  });
});
