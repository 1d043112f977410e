// Opening the stored vault, the passphrase doors, starting over and entering the app.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, VAULT_KEY, PIN_KEY } from '../../windows/panel/core/state.js';
import {
  startOffline, openHere, holdVault, openWithPassphrase, openWithoutPassphrase, takeVault, enterApp, persist,
  setCloud, setCoreHooks, wipeMemory, START_OVER, NEWER_VAULT, LEFT_AS_IS,
} from '../../windows/panel/core/index.js';
import { createVault } from '../../shared/vault/src/vault.js';
import { fakeLocalStorage } from './support/fake-storage.js';
import { newPage } from './support/page.js';

const stored = (local) => JSON.parse(local.map.get(VAULT_KEY));

/** A profile whose stored vault does not open here: made under another keyring. */
async function foreignProfile(extra = {}) {
  const first = await newPage();
  await startOffline();
  S.accounts.push({ id: 'kept', issuer: 'Precious', secret: 'JBSWY3DP' });
  await persist();
  const text = first.local.map.get(VAULT_KEY);
  const local = fakeLocalStorage({ [VAULT_KEY]: text, [PIN_KEY]: '{"salt":"c2FsdA==","hash":"aGFzaA==","fails":0,"until":0}', ...extra });
  return { local, text };
}

describe('a stored vault that did not open', () => {
  it('is erased for a new vault only after the word "delete" is typed and confirmed', async () => {
    const { local, text } = await foreignProfile();
    const page = await newPage({ local, answers: [false] });
    await openHere();
    assert.equal(S.lockMode, 'signin');
    assert.equal(await startOffline(), false);
    assert.deepEqual(page.seen.asks, [START_OVER]);
    assert.equal(START_OVER.typeWord, 'delete');
    assert.equal(START_OVER.danger, true);
    assert.equal(local.map.get(VAULT_KEY), text, 'declined: the stored vault is untouched');
    assert.equal(S.unlocked, null);

    page.answer(true);
    assert.equal(await startOffline(), true);
    assert.notEqual(local.map.get(VAULT_KEY), text);
    assert.equal(local.map.has(PIN_KEY), false, 'the old vault’s PIN went with it');
    assert.equal(S.screen, 'main');
    assert.deepEqual(S.accounts, []);
  });

  it('is not written over by holding another vault (a sign-in) unless the person agrees', async () => {
    const { local, text } = await foreignProfile();
    const page = await newPage({ local });
    await openHere();
    const other = await createVault('server key', { accounts: [] });
    await assert.rejects(holdVault(other), { message: LEFT_AS_IS });
    assert.equal(local.map.get(VAULT_KEY), text);
    assert.equal(page.seen.asks.length, 1);
    page.answer(true);
    await holdVault(other);
    assert.notEqual(local.map.get(VAULT_KEY), text);
  });

  it('is replaced without asking when the held vault key opens it (the same vault)', async () => {
    const page = await newPage();
    await startOffline();
    const same = S.unlocked;
    const text = page.local.map.get(VAULT_KEY);
    const next = await newPage({ local: fakeLocalStorage({ [VAULT_KEY]: text }) });
    await openHere();
    await holdVault({ ...same, envelope: { ...same.envelope } });
    assert.deepEqual(next.seen.asks, []);
  });

  it('that a newer version wrote is never offered for replacement', async () => {
    const newer = JSON.stringify({ v: 2, cipher: 'AES-256-GCM', vault: { nonce: 'x', ct: 'y' }, keep: { dpapi: 'zz' } });
    const local = fakeLocalStorage({ [VAULT_KEY]: newer });
    const page = await newPage({ local, answers: [true, true] });
    await openHere();
    assert.deepEqual(page.seen.locks, [['signin', NEWER_VAULT]]);
    await assert.rejects(startOffline(), { message: NEWER_VAULT });
    const other = await createVault('server key', { accounts: [] });
    await assert.rejects(holdVault(other), { message: NEWER_VAULT });
    assert.deepEqual(page.seen.asks, []);
    assert.equal(local.map.get(VAULT_KEY), newer);
  });

  it('that cannot be read at all shows the passphrase door with its own line, no passphrase opens it, and it is kept', async () => {
    const local = fakeLocalStorage({ [VAULT_KEY]: '{"v":1,"cipher":"AES-256-GC' });
    const page = await newPage({ local });
    assert.deepEqual(S.envelope, {});
    await openHere();
    const damaged = 'This PC’s stored vault is damaged, so no passphrase can open it.';
    assert.deepEqual(page.seen.locks, [['unlock', damaged]]);
    await assert.rejects(openWithPassphrase('anything'), { message: damaged });
    assert.equal(await startOffline(), false);
    assert.equal(page.seen.asks.length, 1);
    assert.equal(local.map.get(VAULT_KEY), '{"v":1,"cipher":"AES-256-GC');
  });
});

describe('a vault from before (no kept key)', () => {
  async function fromBefore() {
    await newPage();
    const made = await createVault('correct horse', { accounts: [{ id: 'a', issuer: 'Before', secret: 'JBSWY3DP' }], groups: ['Work'] });
    return fakeLocalStorage({ [VAULT_KEY]: JSON.stringify(made.envelope) });
  }

  it('shows the passphrase door once; the right passphrase opens it and keeps its key', async () => {
    const local = await fromBefore();
    const page = await newPage({ local });
    await openHere();
    assert.deepEqual(page.seen.locks, [['unlock', '']]);
    const cases = [
      ['', 'Enter your passphrase.'],
      ['wrong horse', 'That didn’t open it. Check it and try again.'],
    ];
    for (const [typed, sentence] of cases) await assert.rejects(openWithPassphrase(typed), { message: sentence });
    assert.equal(S.unlocked, null);
    await openWithPassphrase('correct horse');
    assert.equal(S.screen, 'main');
    assert.deepEqual(S.groups, ['Work']);
    assert.ok(stored(local).keep.dpapi);

    const next = await newPage({ local, host: page.host });
    await openHere();
    assert.equal(S.screen, 'main');
    assert.deepEqual(next.seen.locks, []);
  });

  it('stays on the door, as it was, when keeping its key cannot be saved', async () => {
    const local = await fromBefore();
    const text = local.map.get(VAULT_KEY);
    const page = await newPage({ local });
    await openHere();
    local.refuseWrites = true;
    await assert.rejects(openWithPassphrase('correct horse'), { message: 'Could not save. Storage is unavailable.' });
    assert.equal(S.unlocked, null);
    assert.notEqual(S.screen, 'main');
    assert.equal(local.map.get(VAULT_KEY), text);
    assert.deepEqual(page.seen.toasts, [['Could not save. Storage is unavailable.', 'err']]);
  });
});

describe('the old-passphrase door of an account', () => {
  it('words cloud failures as the sync sentences and engine failures as sentences', async () => {
    await newPage();
    S.lockMode = 'gjoin';
    const cases = [
      [new Error('could not decrypt the vault key (wrong passphrase, or the data was modified)'), 'That didn’t open it. Check it and try again.'],
      ['offline', 'You’re offline. Sync will try again.'],
      ['TOO_MANY_ATTEMPTS_TRY_LATER', 'Too many tries. Wait a minute and try again.'],
      ['bad path', 'Bad path.'],
    ];
    for (const [failure, sentence] of cases) {
      setCloud({ adoptAccount: async () => { throw failure; }, startFresh: async () => { throw failure; } });
      await assert.rejects(openWithPassphrase('old one'), { message: sentence });
      if (!String(failure.message ?? failure).includes('decrypt')) {
        await assert.rejects(openWithoutPassphrase(), { message: sentence });
      }
    }
    let adopted = null;
    setCloud({ adoptAccount: async (secret) => { adopted = secret; } });
    await openWithPassphrase('old one');
    assert.equal(adopted, 'old one');
    assert.equal(S.screen, 'main');
  });
});

describe('opening at start', () => {
  it('shows the sign-in door when nothing is stored', async () => {
    const page = await newPage();
    await openHere();
    assert.deepEqual(page.seen.locks, [['signin', '']]);
  });

  it('stops at the PIN door when a PIN is set, with the vault open behind it', async () => {
    const first = await newPage();
    await startOffline();
    const page = await newPage({ local: first.local, idb: first.idb, host: first.host });
    setCoreHooks({ pinOn: () => true });
    await openHere();
    assert.deepEqual(page.seen.locks, [['pin', '']]);
    assert.equal(S.pinLocked, true);
    assert.ok(S.unlocked);
  });

  it('leaves an opening that another window’s newer vault overtook', async () => {
    const first = await newPage();
    await startOffline();
    const older = S.envelope;
    wipeMemory();
    await startOffline();
    S.accounts = [{ id: 'newer', issuer: 'Newer', secret: 'JBSWY3DP' }];
    await persist();
    const newer = S.envelope;
    const page = await newPage({ local: first.local, idb: first.idb, host: first.host });
    S.envelope = older;
    const one = openHere();
    S.envelope = newer;
    const two = openHere();
    await Promise.all([one, two]);
    assert.deepEqual(S.accounts.map((a) => a.id), ['newer']);
    assert.equal(page.seen.mains, 1);
  });

  it('reads a body leniently', () => {
    const cases = [
      [{}, { accounts: [], groups: [], groupsAt: 0, syncCred: null, serverKey: null, metaPending: false, deleted: {} }],
      [null, { accounts: [], groups: [], groupsAt: 0, syncCred: null, serverKey: null, metaPending: false, deleted: {} }],
      [
        { accounts: 'nope', deleted: { a: 5, ['__proto__']: 7 }, sync: { uid: 'u' }, groups: ['G'], groupsAt: 9, metaPending: 1, serverKey: 'k' },
        { accounts: [], groups: ['G'], groupsAt: 9, syncCred: { uid: 'u' }, serverKey: 'k', metaPending: true, deleted: { a: 5, ['__proto__']: 7 } },
      ],
    ];
    for (const [data, expected] of cases) {
      takeVault({ vmk: null, envelope: {}, data: data && JSON.parse(JSON.stringify(data)) });
      const got = { accounts: S.accounts, groups: S.groups, groupsAt: S.groupsAt, syncCred: S.syncCred, serverKey: S.serverKey, metaPending: S.metaPending, deleted: { ...S.deleted } };
      assert.deepEqual(JSON.parse(JSON.stringify(got)), JSON.parse(JSON.stringify(expected)));
    }
    assert.equal(Object.getPrototypeOf(S.deleted), null);
    S.unlocked = null;
  });
});

describe('entering the app', () => {
  it('resets the view, makes the codes and schedules a sync; signed in it also turns the badge and syncs the profile', async () => {
    for (const signedIn of [false, true]) {
      const page = await newPage();
      const calls = [];
      setCoreHooks({ tick: async (force) => calls.push(['tick', force]) });
      setCloud({
        scheduleSync: (ms) => calls.push(['scheduleSync', ms]),
        turnBadge: () => calls.push(['turnBadge']),
        profileSync: async () => calls.push(['profileSync']),
      });
      S.filter = { kind: 'tag', tag: 'Work' };
      S.query = 'git';
      S.pinLocked = true;
      S.syncCred = signedIn ? { uid: 'u', email: 'me@example.com' } : null;
      enterApp();
      assert.equal(S.screen, 'main');
      assert.equal(S.pinLocked, false);
      assert.deepEqual(S.filter, { kind: 'all', tag: null });
      assert.equal(S.query, '');
      assert.equal(page.seen.mains, 1);
      const expected = [['tick', true], ['scheduleSync', 600]];
      if (signedIn) expected.push(['turnBadge'], ['profileSync']);
      assert.deepEqual(calls, expected);
    }
  });
});
