// Signing in against the cloud stand-in over real HTTP: the provider checks,
// moot attempts, Cancel, the sentences, and what the door and the Sync page show.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn } from '../../cloud-standin/server.js';
import { S, setCloud, setScreens, savesSettled } from '../../../windows/panel/core/index.js';
import { scheduleSync, cancelSync, syncReady, syncMessage } from '../../../windows/panel/cloud/transport.js';
import { adoptAccount, startFresh, joinSynced } from '../../../windows/panel/cloud/vault-key.js';
import {
  providerAuth, authGen, authError, signInWith, syncWith, cancelSignIn,
} from '../../../windows/panel/cloud/sign-in.js';
import { newPage } from '../support/page.js';
import { openVault } from '../support/open-vault.js';
import { useRealClock, settle } from '../support/fake-clock.js';
import { addCloud } from '../support/cloud-host.js';

let standIn;
before(async () => {
  standIn = await startStandIn();
});
after(() => standIn.close());

/** Records the door's and the Sync card's screen calls. */
function recordScreens(page) {
  const seen = page.seen;
  Object.assign(seen, { busy: [], cards: [], errors: [], mains: 0 });
  setScreens({
    lockBusy: (provider) => seen.busy.push(provider),
    lockError: (text) => seen.errors.push(text),
    syncBusy: (provider, error = '') => seen.cards.push([provider, error]),
    showMain: () => (seen.mains += 1),
  });
  setCloud({ scheduleSync, cancelSync, syncReady, syncMessage, adoptAccount, startFresh, joinSynced, signInWith, syncWith, cancelSignIn, authGen });
}

async function door() {
  useRealClock();
  await savesSettled();
  const page = await newPage();
  addCloud(page.host, standIn);
  recordScreens(page);
  S.screen = 'lock';
  S.lockMode = 'signin';
  return page;
}

describe('the provider checks', () => {
  const cases = [
    // [asked, the account's provider, email, taken or the failure]
    ['github', 'github.com', 'me@example.com', 'me@example.com'],
    ['github', 'google.com', 'me@example.com', 'operation-not-allowed'],
    ['google', 'google.com', null, ''],
    ['google', 'github.com', 'g@example.com', 'g@example.com'],
    ['apple', 'google.com', 'a@example.com', 'operation-not-allowed'],
    ['apple', 'apple.com', 'a@example.com', 'a@example.com'],
  ];
  for (const [asked, shown, email, outcome] of cases) {
    it(`${asked} asked, ${shown} handed back`, async () => {
      const page = await door();
      const user = standIn.mintUser({ email, provider: shown });
      page.host.signIns.push(user.refreshToken);
      const result = await providerAuth(asked, authGen()).then(() => S.syncCred.email, (e) => e);
      assert.equal(result, outcome);
      if (result === outcome && !outcome.includes('not-allowed')) {
        assert.deepEqual(S.syncCred, { uid: user.uid, email: email ?? '', refreshToken: user.refreshToken, provider: asked });
        assert.ok(S.sync.token && S.sync.expires > Date.now() + 3500 * 1000);
      } else assert.equal(S.syncCred, null);
    });
  }

  it('refuses a GitHub hand-back whose lookup has no users; takes a Google one with no e-mail', async () => {
    for (const [provider, outcome] of [['github', 'operation-not-allowed'], ['google', '']]) {
      const page = await door();
      const user = standIn.mintUser();
      page.host.signIns.push(user.refreshToken);
      const real = page.host.commands.fb_auth;
      page.host.commands.fb_auth = async (args) => (args.action === 'lookup' ? { kind: 'x' } : real(args));
      assert.equal(await providerAuth(provider, authGen()).then(() => S.syncCred.email, (e) => e), outcome);
    }
  });

  it('keeps nothing when the lookup’s answer is cut', async () => {
    const page = await door();
    page.host.signIns.push(standIn.mintUser().refreshToken);
    const real = page.host.commands.fb_auth;
    page.host.commands.fb_auth = async (args) => (args.action === 'lookup' ? null : real(args));
    await assert.rejects(providerAuth('google', authGen()), (e) => e === 'offline');
    assert.deepEqual([S.syncCred, S.sync.token], [null, '']);
  });

  it('keeps nothing of an exchange answer that is cut or incomplete', async () => {
    for (const answer of [null, { id_token: 'x', user_id: 'u', expires_in: '0' }, { id_token: '', user_id: 'u', expires_in: '3600' }]) {
      const page = await door();
      page.host.signIns.push('rt');
      page.host.commands.fb_auth = async () => answer;
      await assert.rejects(providerAuth('google', authGen()), (e) => e === 'offline');
      assert.deepEqual([S.syncCred, S.sync.token], [null, '']);
    }
  });
});

describe('the door', () => {
  it('signs in, makes the account’s vault this device’s and enters the codes', async () => {
    const page = await door();
    const user = standIn.mintUser();
    page.host.signIns.push(user.refreshToken);
    await signInWith('github');
    assert.equal(page.seen.mains, 1);
    assert.deepEqual(page.seen.busy, ['github', null]);
    assert.equal(S.syncCred.uid, user.uid);
    assert.ok(standIn.document(`users/${user.uid}`).fields.serverKey);
    assert.equal(S.screen, 'main');
  });

  it('shows each failure as its sentence on the door', async () => {
    const cases = [
      [new Error('cancelled'), 'github', 'GitHub sign-in was cancelled.'],
      [new Error('popup-closed-by-user'), 'google', 'Popup-closed-by-user.'],
      [new Error('auth/account-exists-with-different-credential'), 'google', 'That email already signs in another way.'],
      [new Error('bad provider'), 'google', 'Bad provider.'],
      [new Error('offline'), 'github', 'You’re offline. Sync will try again.'],
    ];
    for (const [answer, provider, sentence] of cases) {
      const page = await door();
      page.host.signIns.push(answer);
      await signInWith(provider);
      assert.deepEqual(page.seen.errors, ['', sentence]);
      assert.deepEqual(page.seen.locks, [], 'the door was drawn again');
      assert.equal(S.syncCred, null);
    }
    const page = await door();
    page.host.signIns.push(standIn.mintUser({ provider: 'google.com' }).refreshToken);
    await signInWith('github');
    assert.deepEqual(page.seen.errors.at(-1), 'GitHub sign-in isn’t available yet.');
    // A door that another form replaced meanwhile is drawn again with the sentence.
    const gone = await door();
    gone.host.signIns.push(() => {
      S.lockMode = 'unlock';
      return new Error('cancelled');
    });
    await signInWith('google');
    assert.deepEqual(gone.seen.locks.at(-1), ['unlock', 'Google sign-in was cancelled.']);
  });

  it('Cancel drops a late hand-back: the exchange and lookup still run, nothing is taken, no screen changes', async () => {
    const page = await door();
    const user = standIn.mintUser();
    let handBack;
    page.host.signIns.push(() => new Promise((resolve) => (handBack = resolve)));
    const attempt = signInWith('github');
    await settle();
    cancelSignIn();
    assert.deepEqual(page.seen.locks, [['signin', '']]);
    assert.deepEqual(page.seen.busy, ['github', null]);
    standIn.clearLog();
    handBack(user.refreshToken);
    await attempt;
    assert.deepEqual(standIn.log.map((r) => r.path.split('/').pop()), ['token', 'accounts:lookup']);
    assert.deepEqual([S.syncCred, S.sync.token, page.seen.locks.length, page.seen.busy.length, page.seen.mains], [null, '', 1, 2, 0]);
  });

  it('only the newest attempt is taken, whichever hand-back comes first', async () => {
    const page = await door();
    const [one, two] = [standIn.mintUser(), standIn.mintUser()];
    const handBacks = [];
    page.host.signIns.push(() => new Promise((r) => handBacks.push(r)), () => new Promise((r) => handBacks.push(r)));
    const first = signInWith('github');
    await settle();
    cancelSignIn();
    const second = signInWith('github');
    await settle();
    handBacks[1](two.refreshToken);
    handBacks[0](one.refreshToken);
    await Promise.all([first, second]);
    assert.equal(S.syncCred.uid, two.uid);
    assert.equal(page.seen.mains, 1);
  });

  it('sends an account whose vault needs an old passphrase to the passphrase door', async () => {
    const page = await door();
    const user = standIn.mintUser();
    standIn.putDocument(`users/${user.uid}`, { kdf: { stringValue: '{"alg":"PBKDF2-SHA256","iterations":600000,"salt":"AAAAAAAAAAAAAAAAAAAAAA=="}' }, wrappedVmk: { stringValue: '{"nonce":"AAAAAAAAAAAAAAAA","ct":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}' } });
    page.host.signIns.push(user.refreshToken);
    await signInWith('github');
    assert.deepEqual(page.seen.locks.at(-1), ['gjoin', '']);
    assert.equal(S.syncCred.uid, user.uid, 'the sign-in the passphrase door needs was dropped');
    assert.equal(syncReady(), false, 'a sync could run behind the door');
  });

  it('ignores Cancel once the sign-in is taken and its vault is being made', async () => {
    const page = await door();
    const user = standIn.mintUser();
    page.host.signIns.push(user.refreshToken);
    const real = page.host.commands.fb_db;
    let inAdoption;
    const adopting = new Promise((r) => (inAdoption = r));
    page.host.commands.fb_db = async (args) => {
      inAdoption();
      return real(args);
    };
    const attempt = signInWith('github');
    await adopting;
    cancelSignIn();
    await attempt;
    assert.equal(page.seen.mains, 1);
    assert.equal(S.syncCred.uid, user.uid);
  });
});

describe('the Sync page', () => {
  it('signs the open vault in and syncs; a failure leaves it offline with the sentence on the card', async () => {
    const page = await openVault({ accounts: [{ id: 'a', issuer: 'X', secret: 'JBSWY3DP' }] });
    useRealClock();
    addCloud(page.host, standIn);
    recordScreens(page);
    let syncs = 0;
    setCloud({ syncNow: async (options) => void (syncs += options.manual ? 1 : 100) });
    page.host.signIns.push(new Error('offline'));
    await syncWith('google');
    assert.deepEqual(page.seen.cards, [['google', ''], [null, 'You’re offline. Sync will try again.']]);
    assert.equal(S.syncCred, null);

    const user = standIn.mintUser({ provider: 'google.com' });
    page.host.signIns.push(user.refreshToken);
    await syncWith('google');
    assert.deepEqual(page.seen.cards.slice(2), [['google', ''], [null, '']]);
    assert.deepEqual(page.seen.toasts.at(-1), ['Signed in. Syncing…', 'ok']);
    assert.equal(syncs, 1);
    assert.deepEqual(S.accounts.map((a) => a.id), ['a']);
  });
});

describe('authError', () => {
  const cases = [
    ['cancelled', 'GitHub sign-in was cancelled.'],
    ['Sign-in CANCELED by the person', 'GitHub sign-in was cancelled.'],
    ['OPERATION_NOT_ALLOWED', 'GitHub sign-in isn’t available yet.'],
    ['account-exists-with-different-credential', 'That email already signs in another way.'],
    ['offline', 'You’re offline. Sync will try again.'],
    ['INVALID_REFRESH_TOKEN', 'You were signed out. Sign in again.'],
    ['HTTP 500', 'HTTP 500.'],
    [new Error('could not decrypt'), 'A synced record couldn’t be opened with this vault.'],
    ['', 'Something went wrong.'],
  ];
  for (const [error, sentence] of cases) it(`${String(error)} → ${sentence}`, () => assert.equal(authError(error, 'GitHub'), sentence));
});
