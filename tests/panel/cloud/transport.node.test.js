// The panel's cloud transport: sentences, typed values and paths, page-token
// encoding, the identity token cache, document calls and the sync timer,
// over a scripted host.
import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

import { S, VAULT_KEY, setCloud, wipeMemory, savesSettled } from '../../../windows/panel/core/index.js';
import {
  fb, db, fbToken, userPath, sv, iv, bv, textField, intField, boolField, maskQuery, encodePageToken, pageQuery,
  syncMessage, syncReady, scheduleSync, cancelSync, isMissing, readDoc, listPage, listDocs, checkExchange, newSignIn, SIGNED_OUT,
  holdSyncs, markPushAll, pushAllDue, pushAllDone, LISTING_LOOPS,
} from '../../../windows/panel/cloud/transport.js';
import { openVault } from '../support/open-vault.js';
import { settle } from '../support/fake-clock.js';

const CRED = { uid: 'U1aaaaaaaaaaaaaaaaaaaaaaaaaa', email: 'me@example.com', refreshToken: 'rt-1', provider: 'github' };

/** A page with an open, signed-in vault; the host answers fb_auth and fb_db as scripted. */
async function signedIn({ auth, docs } = {}) {
  const page = await openVault();
  setCloud({ scheduleSync, cancelSync, syncReady, syncMessage });
  S.syncCred = { ...CRED };
  newSignIn();
  page.host.commands.fb_auth = auth ?? (async () => ({ id_token: 'id-2', user_id: CRED.uid, expires_in: '3600', refresh_token: 'rt-1' }));
  page.host.commands.fb_db = docs ?? (async () => ({ name: 'projects/p/databases/(default)/documents/x' }));
  return page;
}

/** A promise and the functions that settle it. */
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('syncMessage', () => {
  const OFFLINE = 'You’re offline. Sync will try again.';
  const DEFAULT = 'Sync didn’t work this time. It will try again.';
  const SIGNED = 'You were signed out. Sign in again.';
  const cases = [
    ['offline', OFFLINE],
    ['PERMISSION_DENIED and offline', OFFLINE],
    [new Error('offline'), OFFLINE],
    [{ message: '' }, DEFAULT],
    ['HTTP 404', DEFAULT],
    ['bad path', DEFAULT],
    ['bad query', DEFAULT],
    ['Offline', DEFAULT],
    ['INVALID_LOGIN_CREDENTIALS', 'That email or password is wrong.'],
    ['EMAIL_NOT_FOUND', 'That email or password is wrong.'],
    ['EMAIL_EXISTS', 'An account with that email already exists. Sign in instead.'],
    ['WEAK_PASSWORD : Password should be at least 6 characters', 'Use at least 6 characters for the account password.'],
    ['INVALID_EMAIL', 'That email address doesn’t look right.'],
    ['TOO_MANY_ATTEMPTS_TRY_LATER', 'Too many tries. Wait a minute and try again.'],
    ['TOKEN_EXPIRED', SIGNED],
    ['INVALID_REFRESH_TOKEN', SIGNED],
    ['USER_DISABLED', SIGNED],
    ['USER_NOT_FOUND', SIGNED],
    ['UNAUTHENTICATED', SIGNED],
    ['Request had invalid authentication credentials.', DEFAULT],
    ['PERMISSION_DENIED', 'The server refused that. Sign out and in again.'],
    ['Missing or insufficient permissions.', DEFAULT],
    [new Error('could not decrypt'), 'A synced record couldn’t be opened with this vault.'],
    [undefined, DEFAULT],
  ];
  for (const [error, sentence] of cases) {
    it(`${String(error?.message ?? error)} → ${sentence}`, () => assert.equal(syncMessage(error), sentence));
  }
});

describe('typed values, fields, paths and queries', () => {
  it('writes the three typed values and reads fields with their defaults', () => {
    assert.deepEqual([sv('a'), iv(1731000000000), iv('12'), bv(1)], [
      { stringValue: 'a' }, { integerValue: '1731000000000' }, { integerValue: '12' }, { booleanValue: true },
    ]);
    const fields = { t: sv('x'), n: { integerValue: '1731000000000' }, b: { booleanValue: true }, wrong: { integerValue: 'x' } };
    const read = (name) => [textField(fields, name), intField(fields, name), boolField(fields, name)];
    assert.deepEqual(read('t'), ['x', 0, false]);
    assert.deepEqual(read('n'), ['', 1731000000000, false]);
    assert.deepEqual(read('b'), ['', 0, true]);
    assert.deepEqual(read('wrong'), ['', 0, false]);
    assert.deepEqual(read('missing'), ['', 0, false]);
    assert.deepEqual(read('__proto__'), ['', 0, false]);
    assert.deepEqual([textField(undefined, 't'), intField(null, 'n'), boolField(undefined, 'b')], ['', 0, false]);
  });

  it('builds paths under the signed-in uid and refuses them for nobody', () => {
    S.syncCred = { ...CRED };
    assert.equal(userPath(), `users/${CRED.uid}`);
    assert.equal(userPath('records'), `users/${CRED.uid}/records`);
    assert.equal(userPath('records', 'groups'), `users/${CRED.uid}/records/groups`);
    for (const cred of [null, { ...CRED, uid: '' }, { ...CRED, uid: undefined }]) {
      S.syncCred = cred;
      assert.throws(() => userPath('records'), (e) => e === SIGNED_OUT);
    }
  });

  it('builds mask and listing queries', () => {
    assert.equal(maskQuery(['updatedAt', 'deleted']), 'updateMask.fieldPaths=updatedAt&updateMask.fieldPaths=deleted');
    assert.equal(pageQuery(), 'pageSize=300');
    assert.equal(pageQuery('ab+/=='), 'pageSize=300&pageToken=ab%2B%2F%3D%3D');
  });

  it('encodes every page token into the host’s query characters and back', () => {
    const HOST_QUERY = /^[A-Za-z0-9=&_\-.+/%]*$/;
    for (const token of ['++++////=', "a!b'c(d)e*f~g", 'é ü', 'plain', '%41&x=y']) {
      const encoded = encodePageToken(token);
      assert.match(encoded, HOST_QUERY, token);
      assert.equal(decodeURIComponent(encoded), token);
      assert.ok(!/[&=+/]/.test(encoded), `${token} → ${encoded} keeps a query delimiter`);
    }
  });

  it('counts only "not found" texts as a missing document', () => {
    const cases = [
      ['Document "projects/p/databases/(default)/documents/users/U" not found.', true],
      ['NOT_FOUND', true],
      ['Not Found', true],
      ['HTTP 404', false],
      ['offline', false],
      [null, false],
      ['Missing or insufficient permissions.', false],
    ];
    for (const [text, missing] of cases) assert.equal(isMissing(text), missing, String(text));
  });

  it('checks an exchange’s answer before anything is kept', () => {
    const good = { id_token: 'i', user_id: 'u', expires_in: '3600', refresh_token: 'r' };
    assert.deepEqual(checkExchange(good), { idToken: 'i', uid: 'u', expiresIn: 3600, refreshToken: 'r' });
    assert.equal(checkExchange({ ...good, refresh_token: undefined }).refreshToken, '');
    assert.equal(checkExchange({ ...good, expires_in: 60 }).expiresIn, 60);
    const bad = [
      null, 'text', [good], {}, { ...good, id_token: '' }, { ...good, user_id: '' }, { ...good, user_id: 5 },
      { ...good, expires_in: '0' }, { ...good, expires_in: '-5' }, { ...good, expires_in: 'soon' }, { ...good, expires_in: undefined },
      { ...good, expires_in: 'Infinity' }, { ...good, expires_in: null }, { ...good, expires_in: '' },
    ];
    for (const reply of bad) assert.throws(() => checkExchange(reply), (e) => e === 'offline', JSON.stringify(reply));
  });
});

describe('the identity token', () => {
  let page;
  beforeEach(async () => {
    page = await signedIn();
  });

  it('reuses a token with more than a minute left and refreshes one with less', async () => {
    for (const [left, refreshes] of [[61000, 0], [59000, 1], [60000, 1]]) {
      page.host.calls.length = 0;
      S.sync.token = 'id-1';
      S.sync.expires = page.clock.wall + left;
      const token = await fbToken();
      assert.equal(page.host.count('fb_auth'), refreshes, `${left} ms left`);
      assert.equal(token, refreshes ? 'id-2' : 'id-1');
    }
    assert.deepEqual(page.host.calls.at(-1), ['fb_auth', { action: 'refresh', body: { refresh_token: 'rt-1' } }]);
    assert.equal(S.sync.expires, page.clock.wall + 3600 * 1000);
  });

  it('keeps and saves a new refresh token, and saves nothing for the same one', async () => {
    await savesSettled();
    const stored = page.local.map.get(VAULT_KEY);
    await fbToken();
    await settle(20);
    await savesSettled();
    assert.equal(page.local.map.get(VAULT_KEY), stored, 'the same refresh token saved the vault');
    assert.equal(S.syncCred.refreshToken, 'rt-1');

    page.host.commands.fb_auth = async () => ({ id_token: 'id-3', user_id: CRED.uid, expires_in: '3600', refresh_token: 'rt-2' });
    const before = S.syncCred;
    S.sync.token = '';
    assert.equal(await fbToken(), 'id-3');
    assert.deepEqual(S.syncCred, { ...CRED, refreshToken: 'rt-2' });
    assert.deepEqual(before, CRED, 'the sign-in was changed in place, not copied');
    await settle(20);
    await savesSettled();
    assert.notEqual(page.local.map.get(VAULT_KEY), stored, 'the new refresh token was not saved');
  });

  it('leaves the cache as it was when a refresh fails or answers something unusable', async () => {
    const answers = [
      () => Promise.reject('INVALID_REFRESH_TOKEN'),
      async () => null,
      async () => ({ id_token: 'x', user_id: CRED.uid, expires_in: '0' }),
      async () => ({ id_token: '', user_id: CRED.uid, expires_in: '3600' }),
    ];
    for (const answer of answers) {
      page.host.commands.fb_auth = answer;
      Object.assign(S.sync, { token: 'old', expires: page.clock.wall + 1000 });
      await assert.rejects(fbToken());
      assert.deepEqual([S.sync.token, S.sync.expires], ['old', page.clock.wall + 1000]);
      assert.equal(S.syncCred.refreshToken, 'rt-1');
    }
  });

  it('refuses without calling the host when nobody is signed in', async () => {
    for (const cred of [null, { ...CRED, uid: '' }, { ...CRED, refreshToken: '' }]) {
      S.syncCred = cred;
      S.sync.token = '';
      page.host.calls.length = 0;
      await assert.rejects(fbToken(), (e) => e === SIGNED_OUT);
      await assert.rejects(db('GET', 'users/x'), (e) => e === SIGNED_OUT);
      assert.equal(page.host.calls.length, 0);
    }
  });

  it('drops a late refresh that lands after a sign-out, a new sign-in or the vault closing', async () => {
    const changes = {
      'signed out': () => {
        S.syncCred = null;
      },
      'a new sign-in of another account': () => {
        S.syncCred = { ...CRED, uid: 'U2bbbbbbbbbbbbbbbbbbbbbbbbbb', refreshToken: 'rt-other' };
        newSignIn();
      },
      'a new sign-in of the same account': () => {
        S.syncCred = { ...CRED, refreshToken: 'rt-new' };
        newSignIn();
      },
      'the vault closed': () => wipeMemory(),
    };
    for (const [name, change] of Object.entries(changes)) {
      page = await signedIn();
      const reply = deferred();
      page.host.commands.fb_auth = () => reply.promise;
      const asked = fbToken();
      await settle();
      change();
      const credAfter = S.syncCred && { ...S.syncCred };
      const tokenAfter = S.sync.token;
      reply.resolve({ id_token: 'late', user_id: CRED.uid, expires_in: '3600', refresh_token: 'rt-late' });
      await assert.rejects(asked, (e) => e === SIGNED_OUT, name);
      assert.equal(S.sync.token, tokenAfter, name);
      assert.deepEqual(S.syncCred, credAfter, name);
    }
  });

  it('refuses a refresh answered for another account', async () => {
    page.host.commands.fb_auth = async () => ({ id_token: 'x', user_id: 'someone-else', expires_in: '3600' });
    await assert.rejects(fbToken(), (e) => e === SIGNED_OUT);
    assert.equal(S.sync.token, '');
  });
});

describe('document calls', () => {
  it('sends the token, and null for an absent body and query', async () => {
    const page = await signedIn();
    await db('GET', userPath());
    await db('PATCH', userPath('records', 'a'), { fields: { a: sv('x') } }, maskQuery(['a']));
    const sent = page.host.calls.filter(([name]) => name === 'fb_db').map(([, args]) => args);
    assert.deepEqual(sent, [
      { method: 'GET', path: `users/${CRED.uid}`, token: 'id-2', body: null, query: null },
      { method: 'PATCH', path: `users/${CRED.uid}/records/a`, token: 'id-2', body: { fields: { a: { stringValue: 'x' } } }, query: 'updateMask.fieldPaths=a' },
    ]);
    assert.equal(page.host.count('fb_auth'), 1, 'the second call did not reuse the token');
  });

  it('fails before anything is sent when the refresh fails', async () => {
    const page = await signedIn({ auth: () => Promise.reject('offline') });
    await assert.rejects(db('GET', userPath()), (e) => e === 'offline');
    assert.equal(page.host.count('fb_db'), 0);
  });

  it('reads a document only from an object with a name; only "not found" means none', async () => {
    const cases = [
      [async () => ({ name: 'projects/p/databases/(default)/documents/users/U', fields: {} }), 'doc'],
      [() => Promise.reject('Document "projects/p/databases/(default)/documents/users/U" not found.'), null],
      [async () => null, 'offline'],
      [async () => ({}), 'offline'],
      [async () => ({ fields: { kdf: sv('x') } }), 'offline'],
      [async () => [], 'offline'],
      [async () => 'text', 'offline'],
      [() => Promise.reject('HTTP 404'), 'HTTP 404'],
      [() => Promise.reject('Missing or insufficient permissions.'), 'Missing or insufficient permissions.'],
    ];
    for (const [answer, expected] of cases) {
      await signedIn({ docs: answer });
      const result = await readDoc(userPath()).then((doc) => (doc ? 'doc' : null), (error) => ({ error }));
      assert.deepEqual(result, typeof expected === 'string' && expected !== 'doc' ? { error: expected } : expected);
    }
  });

  it('lists a page only from an object; {} is an empty collection', async () => {
    const cases = [
      [{}, { documents: [], nextPageToken: '' }],
      [{ documents: [{ name: 'a' }], nextPageToken: 't+/=' }, { documents: [{ name: 'a' }], nextPageToken: 't+/=' }],
      [null, 'offline'],
      [[], 'offline'],
      [{ documents: 'x' }, 'offline'],
      [{ documents: [null] }, 'offline'],
    ];
    for (const [reply, expected] of cases) {
      const page = await signedIn({ docs: async () => reply });
      const result = await listPage(userPath('records'), 't+/=').catch((error) => error);
      assert.deepEqual(result, expected, JSON.stringify(reply));
      assert.equal(page.host.calls.at(-1)[1].query, 'pageSize=300&pageToken=t%2B%2F%3D');
    }
  });

  it('lists every page, and stops on a repeated page token or after the page cap', async () => {
    const pages = {
      '': { documents: [{ name: 'a' }], nextPageToken: 'p2+/=' },
      'p2+/=': { documents: [{ name: 'b' }], nextPageToken: 'p3' },
      p3: { documents: [{ name: 'c' }] },
    };
    const tokenOf = (query) => decodeURIComponent(/pageToken=([^&]*)/.exec(query)?.[1] ?? '');
    await signedIn({ docs: async ({ query }) => pages[tokenOf(query)] });
    assert.deepEqual((await listDocs(userPath('records'))).map((d) => d.name), ['a', 'b', 'c']);
    await assert.rejects(listDocs(userPath('records'), 2), (e) => e === LISTING_LOOPS);
    pages.p3.nextPageToken = 'p2+/=';
    await assert.rejects(listDocs(userPath('records')), (e) => e === LISTING_LOOPS);
  });

  it('passes a command’s failure text through, and says when there is no host', async () => {
    await signedIn({ docs: () => Promise.reject('bad path') });
    await assert.rejects(db('GET', 'users/x'), (e) => e === 'bad path');
    delete globalThis.window;
    await assert.rejects(fb('fb_db', {}), (e) => e === 'no host');
  });
});

describe('the sync timer', () => {
  it('ends a burst in one sync after the last call, and arms nothing while no sync is possible', async () => {
    const page = await signedIn();
    let syncs = 0;
    setCloud({ syncNow: async () => void (syncs += 1) });
    scheduleSync();
    await page.clock.advance(500);
    scheduleSync();
    await page.clock.advance(500);
    scheduleSync();
    await page.clock.advance(1499);
    assert.equal(syncs, 0);
    await page.clock.advance(1);
    assert.equal(syncs, 1);
    await page.clock.advance(5000);
    assert.equal(syncs, 1, 'the timer fired twice');

    scheduleSync(300);
    S.syncCred = null;
    assert.equal(syncReady(), false);
    scheduleSync();
    await page.clock.advance(5000);
    assert.equal(syncs, 1, 'a sync ran while signed out');
    assert.equal(page.clock.pending(), 0);

    S.syncCred = { ...CRED };
    assert.equal(syncReady(), true);
    S.screen = 'lock';
    for (const [mode, ready] of [['signin', false], ['gjoin', false], ['pin', true]]) {
      S.lockMode = mode;
      assert.equal(syncReady(), ready, `door in mode ${mode}`);
    }
    S.screen = 'main';
    scheduleSync(300);
    const release = holdSyncs();
    assert.equal(syncReady(), false, 'ready while held');
    assert.equal(page.clock.pending(), 0, 'holding left the armed timer');
    scheduleSync(300);
    await page.clock.advance(1000);
    release();
    release();
    assert.equal(syncReady(), true, 'a second release held nothing more');
    assert.equal(syncs, 1);
    delete globalThis.window;
    assert.equal(syncReady(), false, 'ready without a host');
  });
});

describe('the full push after a key change', () => {
  it('is due for the vault key it was marked under, until a push under that key is done', async () => {
    await openVault();
    assert.equal(pushAllDue(), false);
    markPushAll();
    const key = S.unlocked.vmk;
    assert.equal(pushAllDue(), true);
    S.unlocked = { ...S.unlocked, envelope: { ...S.unlocked.envelope } };
    assert.equal(pushAllDue(), true, 'a save (same key, new envelope) ended it');
    pushAllDone({});
    assert.equal(pushAllDue(), true, 'a push under another key ended it');
    pushAllDone(key);
    assert.equal(pushAllDue(), false);
    markPushAll();
    wipeMemory();
    assert.equal(pushAllDue(), false, 'due with no vault open');
  });
});
