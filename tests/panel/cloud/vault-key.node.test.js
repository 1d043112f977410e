// The account's vault key against the cloud stand-in over real HTTP: a first
// sign-in, joining another device's vault, the check before every sync, the
// create-only first key, a cut reply, moving to a server key and starting fresh.
// Devices run one after another, each a page with its own storage.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn } from '../../cloud-standin/server.js';
import { createVault, sealJson, openJson, unlockVault } from '../../../shared/vault/src/vault.js';
import { S, VAULT_KEY, setCloud, savesSettled } from '../../../windows/panel/core/index.js';
import { scheduleSync, cancelSync, syncReady, syncMessage, pushAllDue, sv, iv, bv } from '../../../windows/panel/cloud/transport.js';
import {
  adoptAccount, startFresh, joinSynced, settleMeta, ensureMeta, remoteMeta, metaOf, moveOver, setWrapping,
  forgetStaleServerKey, NEEDS_PASSPHRASE, PROBE_MARKER,
} from '../../../windows/panel/cloud/vault-key.js';
import { takeAuth } from '../../../windows/panel/cloud/sign-in.js';
import { newPage } from '../support/page.js';
import { openVault } from '../support/open-vault.js';
import { useRealClock } from '../support/fake-clock.js';
import { addCloud } from '../support/cloud-host.js';

const KEY_FIELDS = ['kdf', 'wrappedVmk', 'probe', 'updatedAt', 'serverKey'];
let standIn;
let current = null;
const page = () => current;

before(async () => {
  standIn = await startStandIn();
});
after(() => standIn.close());

function register() {
  setCloud({ scheduleSync, cancelSync, syncReady, syncMessage, adoptAccount, startFresh, joinSynced });
  forgetStaleServerKey();
}

function signIn(user, provider = 'github') {
  takeAuth({ localId: user.uid, email: 'me@example.com', refreshToken: user.refreshToken, idToken: user.idToken, expiresIn: '3600' }, provider);
}

/** A device at the door (no vault open), signed in to `user`. */
async function doorDevice(user) {
  useRealClock();
  await savesSettled();
  const page = await newPage();
  addCloud(page.host, standIn);
  register();
  S.screen = 'lock';
  signIn(user);
  current = page;
  return page;
}

/** A device with an open offline vault holding `accounts`, then signed in to `user`. */
async function openDevice(user, accounts) {
  const page = await openVault({ accounts });
  useRealClock();
  addCloud(page.host, standIn);
  register();
  if (user) signIn(user);
  current = page;
  return page;
}

const keyPath = (user) => `users/${user.uid}`;
const keyDoc = (user) => standIn.document(keyPath(user));
const writes = (user) => standIn.log.filter((r) => r.method !== 'GET' && r.path.endsWith(keyPath(user)));
const fieldNames = (doc) => Object.keys(doc?.fields ?? {}).sort();

/** The probe of the account's key opens with the open vault's key. */
async function probeOpens(user) {
  const probe = JSON.parse(keyDoc(user).fields.probe.stringValue);
  return (await openJson(S.unlocked, probe).catch(() => null)) === PROBE_MARKER;
}

const ACCOUNT = (id) => ({ id, issuer: `Issuer ${id}`, secret: 'JBSWY3DPEHPK3PXP', updatedAt: 1000 });

describe('a first sign-in', () => {
  it('on a device without a vault makes a new vault under a new server key, all five fields in one create-only write', async () => {
    const user = standIn.mintUser();
    standIn.clearLog();
    await doorDevice(user);
    await adoptAccount();
    const [write] = writes(user);
    assert.equal(writes(user).length, 1);
    assert.equal(write.query, `${KEY_FIELDS.map((f) => `updateMask.fieldPaths=${f}`).join('&')}&currentDocument.exists=false`);
    assert.deepEqual(fieldNames(keyDoc(user)), [...KEY_FIELDS].sort());
    assert.equal(S.serverKey, keyDoc(user).fields.serverKey.stringValue);
    assert.equal(S.serverKey.length, 43);
    assert.equal(S.fresh, true);
    assert.ok(await probeOpens(user));
    assert.deepEqual(S.envelope.kdf, JSON.parse(keyDoc(user).fields.kdf.stringValue));
  });

  it('of an open offline vault keeps its key and accounts; only the wrapping changes, and it goes up first', async () => {
    const user = standIn.mintUser();
    const page = await openDevice(user, [ACCOUNT('a1')]);
    const vmk = S.unlocked.vmk;
    const before = page.local.map.get(VAULT_KEY);
    // The write fails: nothing here changes.
    standIn.fault({ method: 'PATCH', path: new RegExp(`${user.uid}$`) }, { kind: 'raw', status: 403, body: { error: { code: 403, message: 'Missing or insufficient permissions.', status: 'PERMISSION_DENIED' } } });
    await assert.rejects(adoptAccount(), (e) => e === 'Missing or insufficient permissions.');
    await savesSettled();
    assert.equal(page.local.map.get(VAULT_KEY), before);
    assert.equal(S.serverKey, null);

    await adoptAccount();
    assert.equal(S.unlocked.vmk, vmk);
    assert.deepEqual(S.accounts.map((a) => a.id), ['a1']);
    assert.ok(await probeOpens(user));
    assert.equal(S.fresh, false);
    assert.equal(pushAllDue(), false, 'a re-wrap of the same key asked for a full push');
  });
});

describe('a second device', () => {
  it('signing an offline vault in joins the account’s vault, its own accounts kept, and pushes everything once', async () => {
    const user = standIn.mintUser();
    await doorDevice(user);
    await adoptAccount();
    const serverKey = S.serverKey;

    await openDevice(user, [ACCOUNT('b1')]);
    await adoptAccount();
    assert.deepEqual(S.accounts.map((a) => a.id), ['b1']);
    assert.equal(S.serverKey, serverKey);
    assert.ok(await probeOpens(user));
    assert.equal(pushAllDue(), true);
    assert.equal(writes(user).length, 1, 'the second device wrote the key');
  });

  it('whose stored vault its kept key no longer opens gets the stored accounts back when it is the account’s vault', async () => {
    const user = standIn.mintUser();
    const first = await openDevice(user, [ACCOUNT('c1')]);
    await adoptAccount();
    await savesSettled();
    // The same storage, a new page whose kept key is gone.
    const stored = first.local.map.get(VAULT_KEY);
    const page = await newPage({ local: first.local });
    addCloud(page.host, standIn);
    register();
    assert.equal(page.local.map.get(VAULT_KEY), stored);
    S.screen = 'lock';
    signIn(user);
    await adoptAccount();
    assert.deepEqual(S.accounts.map((a) => a.id), ['c1']);
    assert.deepEqual(page.seen.asks, [], 'asked before replacing its own vault');
  });
});

describe('two devices signing in to a new account at once', () => {
  it('the second finds the first’s key written meanwhile, reads it again and joins', async () => {
    const user = standIn.mintUser();
    await doorDevice(user);
    await adoptAccount();
    const first = keyDoc(user);

    const page = await openDevice(user, [ACCOUNT('d2')]);
    // This device read the account before the first device's write landed.
    const real = page.host.commands.fb_db;
    let missed = false;
    page.host.commands.fb_db = async (args) => {
      if (!missed && args.method === 'GET' && args.path === keyPath(user)) {
        missed = true;
        throw `Document "${standIn.documentName(keyPath(user))}" not found.`;
      }
      return real(args);
    };
    standIn.clearLog();
    await adoptAccount();
    assert.deepEqual(standIn.log.map((r) => [r.method, r.status]), [['PATCH', 409], ['GET', 200]]);
    assert.deepEqual(keyDoc(user).fields, first.fields, 'the account’s key was replaced');
    assert.ok(await probeOpens(user));
    assert.deepEqual(S.accounts.map((a) => a.id), ['d2']);
    assert.equal(pushAllDue(), true);
  });
});

describe('a cut or unreadable reply', () => {
  for (const fault of [{ kind: 'cut', status: 200, body: '{"name":"x","fields":{}}', bytes: 5 }, { kind: 'raw', status: 200, body: '' }, { kind: 'raw', status: 200, body: {} }]) {
    it(`(${fault.kind} ${JSON.stringify(fault.body)}) never writes over the account’s key`, async () => {
      const user = standIn.mintUser();
      await doorDevice(user);
      await adoptAccount();
      const before = keyDoc(user);
      const page = await openDevice(user, [ACCOUNT('e1')]);
      // A node fetch sees a cut body as a failure of the body: answer null, as the host does.
      const real = page.host.commands.fb_db;
      page.host.commands.fb_db = async (args) => {
        if (args.method === 'GET' && args.path === keyPath(user)) {
          standIn.fault({ method: 'GET', path: new RegExp(`${user.uid}$`) }, fault);
          return real(args).catch(() => null);
        }
        return real(args);
      };
      standIn.clearLog();
      await assert.rejects(adoptAccount(), (e) => e === 'offline');
      await assert.rejects(ensureMeta(), (e) => e === 'offline');
      assert.deepEqual(standIn.log.filter((r) => r.method !== 'GET'), []);
      assert.deepEqual(keyDoc(user), before);
    });
  }
});

describe('the check before every sync', () => {
  it('puts a missing key back and answers true', async () => {
    const user = standIn.mintUser();
    await openDevice(user, [ACCOUNT('f1')]);
    await adoptAccount();
    const serverKey = S.serverKey;
    standIn.putDocument(`profiles/${user.uid}`, {}); // something else of the account
    const doc = keyDoc(user);
    // The key document is gone (deleted past the rules).
    standIn.putDocument(keyPath(user), {});
    assert.equal(await ensureMeta(), true);
    assert.equal(keyDoc(user).fields.serverKey.stringValue, serverKey);
    assert.ok(await probeOpens(user));
    assert.notDeepEqual(keyDoc(user).fields.probe, doc.fields.probe);
  });

  it('runs one check at a time', async () => {
    const user = standIn.mintUser();
    await openDevice(user, []);
    await adoptAccount();
    standIn.clearLog();
    const answers = await Promise.all([settleMeta(), settleMeta()]);
    assert.deepEqual(answers, [true, true]);
    assert.equal(standIn.log.filter((r) => r.method === 'GET').length, 1);
  });

  it('joins silently when another device started fresh, and pushes everything again', async () => {
    const user = standIn.mintUser();
    await openDevice(user, [ACCOUNT('g1')]);
    await adoptAccount();
    // Device two makes the account's key its own (a fresh start).
    await openDevice(user, [ACCOUNT('g2')]);
    standIn.putDocument(keyPath(user), {});
    await adoptAccount();
    const newKey = S.serverKey;
    // A device on another vault checks.
    await openDevice(user, [ACCOUNT('g1')]);
    S.serverKey = 'y'.repeat(43);
    assert.equal(await ensureMeta(), true);
    assert.equal(S.serverKey, newKey);
    assert.ok(await probeOpens(user));
    assert.equal(S.sync.join, null);
    assert.equal(pushAllDue(), true);
  });

  it('asks for a passphrase when the server key does not open the vault, and tries that key only once', async () => {
    const user = standIn.mintUser();
    // The account's key is wrapped under a passphrase, beside a server key that does not open it.
    const other = await createVault('an old passphrase', { accounts: [] });
    const probe = await sealJson(other, PROBE_MARKER);
    standIn.putDocument(keyPath(user), {
      kdf: sv(JSON.stringify(other.envelope.kdf)), wrappedVmk: sv(JSON.stringify(other.envelope.wrappedVmk)),
      probe: sv(JSON.stringify(probe)), updatedAt: iv(1), serverKey: sv('x'.repeat(43)),
    });
    await openDevice(user, [ACCOUNT('h1')]);
    const vmk = S.unlocked.vmk;
    await assert.rejects(adoptAccount(), (e) => e.message === NEEDS_PASSPHRASE);
    assert.equal(await ensureMeta(), false);
    assert.deepEqual(S.sync.join, metaOf(keyDoc(user).fields));
    const started = Date.now();
    assert.equal(await ensureMeta(), false);
    assert.ok(Date.now() - started < 250, 'the stale server key was tried again');
    assert.equal(S.unlocked.vmk, vmk);

    // The join dialog: a wrong passphrase changes nothing; the right one joins and moves to a server key.
    await assert.rejects(joinSynced('wrong', S.sync.join), (e) => e.message.includes('decrypt'));
    assert.equal(S.unlocked.vmk, vmk);
    await joinSynced('an old passphrase', S.sync.join);
    assert.equal(S.sync.join, null);
    assert.deepEqual(S.accounts.map((a) => a.id), ['h1']);
    assert.ok(await probeOpens(user));
    const moved = keyDoc(user).fields.serverKey.stringValue;
    assert.notEqual(moved, 'x'.repeat(43));
    assert.equal(S.serverKey, moved);
    assert.ok(await unlockVault(moved, S.envelope), 'the stored wrapping does not open with the account’s server key');
  });

  it('marks a server key stale only when it does not open the vault', async () => {
    const user = standIn.mintUser();
    await openDevice(user, [ACCOUNT('i1')]);
    await adoptAccount();
    const page = await openDevice(user, [ACCOUNT('i2')]);
    // The silent join cannot save this time.
    const local = page.local;
    const setItem = local.setItem;
    local.setItem = () => {
      throw new Error('full');
    };
    await assert.rejects(ensureMeta());
    local.setItem = setItem;
    assert.equal(await ensureMeta(), true, 'the server key was taken for stale');
    assert.ok(await probeOpens(user));
  });

  it('picks up a server key another device moved to, writing nothing', async () => {
    const user = standIn.mintUser();
    await openDevice(user, [ACCOUNT('k1')]);
    await adoptAccount();
    const oldKey = S.serverKey;
    const oldEnvelope = S.envelope;
    // Another device moves the account to a new server key; this one still holds the old wrapping.
    await moveOver();
    const moved = S.serverKey;
    assert.notEqual(moved, oldKey);
    setWrapping(oldEnvelope, oldKey);
    standIn.clearLog();
    assert.equal(await ensureMeta(), true);
    assert.equal(S.serverKey, moved);
    assert.deepEqual(S.envelope.wrappedVmk, JSON.parse(keyDoc(user).fields.wrappedVmk.stringValue));
    assert.deepEqual(standIn.log.filter((r) => r.method !== 'GET'), []);
    await savesSettled();
    assert.ok(await unlockVault(moved, JSON.parse(page().local.map.get(VAULT_KEY))), 'the new wrapping was not saved');
  });
});

describe('starting fresh', () => {
  it('sets the old vault aside in an "old-" record, marks every record deleted at time 0, and puts a new key up last', async () => {
    const user = standIn.mintUser();
    const other = await createVault('lost passphrase', { accounts: [] });
    const oldFields = {
      kdf: sv(JSON.stringify(other.envelope.kdf)), wrappedVmk: sv(JSON.stringify(other.envelope.wrappedVmk)),
      probe: sv(JSON.stringify(await sealJson(other, PROBE_MARKER))), updatedAt: iv(5),
    };
    standIn.putDocument(keyPath(user), oldFields);
    const rec = (id, deleted) => standIn.putDocument(`${keyPath(user)}/records/${id}`, { nonce: sv('n'), ct: sv('c'), updatedAt: iv(77), deleted: bv(deleted) });
    rec('r1', false);
    rec('r2', false);
    rec('r3', true);
    await openDevice(user, [ACCOUNT('j1')]);
    S.sync.join = metaOf(keyDoc(user).fields);
    const fields = (id) => standIn.document(`${keyPath(user)}/records/${id}`).fields;

    // Stopped after the records were set aside: the account still asks for the old passphrase.
    standIn.fault({ method: 'PATCH', path: new RegExp(`${user.uid}$`) }, { kind: 'close' });
    await assert.rejects(startFresh());
    assert.deepEqual(fieldNames(keyDoc(user)), ['kdf', 'probe', 'updatedAt', 'wrappedVmk']);
    await assert.rejects(adoptAccount(), (e) => e.message === NEEDS_PASSPHRASE);

    await startFresh();
    const aside = standIn.documentPaths().filter((p) => /\/records\/old-[0-9a-z]+$/.test(p));
    assert.equal(aside.length, 2, 'each run sets the old key aside once');
    const kept = standIn.document(aside[0]).fields;
    assert.deepEqual(JSON.parse(kept.ct.stringValue), { kdf: oldFields.kdf.stringValue, wrappedVmk: oldFields.wrappedVmk.stringValue, probe: oldFields.probe.stringValue });
    assert.deepEqual([kept.updatedAt, kept.deleted, kept.nonce], [iv(0), bv(true), sv('')]);
    for (const id of ['r1', 'r2']) {
      assert.deepEqual([fields(id).updatedAt, fields(id).deleted, fields(id).ct], [iv(0), bv(true), sv('c')], id);
    }
    assert.deepEqual(fields('r3').updatedAt, iv(77), 'a deleted record was set aside again');
    assert.ok(await probeOpens(user));
    assert.equal(keyDoc(user).fields.serverKey.stringValue, S.serverKey);
    assert.equal(S.groupsAt, 1);
    assert.equal(S.sync.join, null);
    assert.deepEqual(S.accounts.map((a) => a.id), ['j1']);
    assert.equal(pushAllDue(), true);
  });
});

describe('reading the key', () => {
  it('takes a document without kdf for no key, and a damaged one for a failure', async () => {
    assert.equal(metaOf(undefined), null);
    assert.equal(metaOf({ probe: sv('x') }), null);
    assert.deepEqual(metaOf({ kdf: sv('{"a":1}'), wrappedVmk: sv('{"b":2}'), serverKey: sv('') }), { kdf: { a: 1 }, wrappedVmk: { b: 2 }, serverKey: null });
    assert.throws(() => metaOf({ kdf: sv('{"a":'), wrappedVmk: sv('{}') }));
    const user = standIn.mintUser();
    await openDevice(user, []);
    assert.equal(await remoteMeta(), null);
    standIn.putDocument(keyPath(user), { kdf: sv('not json') });
    await assert.rejects(adoptAccount());
    assert.deepEqual(fieldNames(keyDoc(user)), ['kdf'], 'a damaged key was written over');
  });
});
