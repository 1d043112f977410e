// The cloud stand-in itself: the rules file read and enforced as written, and the answers the
// program's tests rely on, checked over real HTTP.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { allowed, parseRules } from './rules.js';
import { RULES_FILE, startStandIn } from './server.js';

const rules = parseRules(readFileSync(RULES_FILE, 'utf8'));

test('the rules file: each account reaches only its own documents; usernames are create-only and owner-deleted', () => {
  const me = { uid: 'U1' };
  const other = { uid: 'U2' };
  const record = (ct) => ({ nonce: 'n', ct, updatedAt: 1, deleted: false });
  const cases = [
    // [operation, path, auth, stored, incoming, allowed]
    ['get', 'users/U1', me, null, null, true],
    ['get', 'users/U1', other, null, null, false],
    ['get', 'users/U1', null, null, null, false],
    ['update', 'users/U1', me, {}, { wrapped: 'x' }, true],
    ['create', 'users/U1', other, null, { wrapped: 'x' }, false],
    ['list', 'users/U1/records/*', me, null, null, true],
    ['list', 'users/U1/records/*', other, null, null, false],
    ['create', 'users/U1/records/r', me, null, record('x'.repeat(20000)), true],
    ['create', 'users/U1/records/r', me, null, record('x'.repeat(20001)), false],
    ['update', 'users/U1/records/r', me, record(''), { updatedAt: 2 }, false], // no ct at all
    ['delete', 'users/U1/records/r', me, record(''), null, true],
    ['get', 'users/U1/other/x', me, null, null, false],
    ['get', 'usernames/alice', other, { uid: 'U1' }, null, true],
    ['get', 'usernames/alice', null, { uid: 'U1' }, null, false],
    ['list', 'usernames/*', me, null, null, false],
    ['create', 'usernames/alice', me, null, { uid: 'U1' }, true],
    ['create', 'usernames/alice', me, null, { uid: 'U2' }, false],
    ['update', 'usernames/alice', me, { uid: 'U1' }, { uid: 'U1' }, false],
    ['delete', 'usernames/alice', me, { uid: 'U1' }, null, true],
    ['delete', 'usernames/alice', other, { uid: 'U1' }, null, false],
    ['delete', 'usernames/nobody', me, null, null, false],
    ['update', 'profiles/U1', me, {}, { username: 'alice' }, true],
    ['get', 'profiles/U1', other, null, null, false],
    ['create', 'avatars/U1', me, null, { avatar: '3' }, true],
    ['get', 'avatars/U1', other, null, null, false],
    ['get', 'groups/U1', me, null, null, false],
  ];
  for (const [operation, path, auth, resource, incoming, expected] of cases) {
    assert.equal(allowed(rules, { operation, path, auth, resource, incoming }), expected, `${operation} ${path} as ${auth?.uid}`);
  }
});

test('a rules file using anything the stand-in does not enforce stops it', () => {
  const wrap = (body) => `rules_version = '2';\nservice cloud.firestore { match /databases/{d}/documents { ${body} } }`;
  assert.equal(parseRules(wrap('match /a/{x} { allow read: if request.auth != null; }')).length, 1);
  for (const body of [
    'match /a/{x} { allow read: if exists(/databases/x); }',
    'match /a/{x} { allow read: if request.time < timestamp.date(2030, 1, 1); }',
    'match /a/{x} { allow read: if request.auth.uid in ["a"]; }',
    'match /a/{x} { allow read, list2: if true; }',
    'function isOwner(uid) { return true; }',
    'match /a/{x} { allow read: if true; ',
  ]) {
    assert.throws(() => parseRules(wrap(body)), Error, body);
  }
});

test('documents over HTTP: typed values, masks, deletes, page tokens, keys and faults', async () => {
  const standIn = await startStandIn();
  try {
    const me = standIn.mintUser({ email: null });
    const base = `${standIn.url}/v1/projects/${standIn.projectId}/databases/(default)/documents`;
    const call = async (method, path, { body, query = '', token = me.idToken } = {}) => {
      const headers = token ? { authorization: `Bearer ${token}` } : {};
      const response = await fetch(`${base}/${path}${query ? `?${query}` : ''}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
      return { status: response.status, json: await response.json().catch(() => undefined) };
    };
    const written = await call('PATCH', `users/${me.uid}`, { body: { fields: { n: { integerValue: 5 } } } });
    assert.deepEqual(written.json.fields, { n: { integerValue: '5' } });
    assert.match(written.json.updateTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$/);
    const emptied = await call('PATCH', `users/${me.uid}`, { body: {} });
    assert.equal(Object.hasOwn(emptied.json, 'fields'), false);
    assert.equal(emptied.json.createTime, written.json.createTime);
    assert.deepEqual((await call('DELETE', 'usernames/free')).status, 403); // no owner to match
    await call('PATCH', 'usernames/mine', { body: { fields: { uid: { stringValue: me.uid } } }, query: 'currentDocument.exists=false' });
    assert.deepEqual(await call('DELETE', 'usernames/mine'), { status: 200, json: {} });
    assert.equal((await call('GET', `users/${me.uid}`, { query: 'mask.fieldPaths=a' })).status, 400);
    assert.equal((await call('PATCH', `users/${me.uid}`, { body: { fields: { a: { integerValue: '1.5' } } } })).status, 400);
    assert.equal((await call('GET', `users/${me.uid}`, { token: 'forged' })).json.error.status, 'UNAUTHENTICATED');
    assert.equal((await call('GET', `users/${me.uid}`, { token: null })).json.error.status, 'PERMISSION_DENIED');

    // Tokens a caller forgets to encode fail: their "+" arrives as a space.
    for (const id of ['a', 'b']) await call('PATCH', `users/${me.uid}/records/${id}`, { body: { fields: { ct: { stringValue: '' } } } });
    const first = await call('GET', `users/${me.uid}/records`, { query: 'pageSize=1' });
    assert.equal(first.json.documents.length, 1);
    assert.equal((await call('GET', `users/${me.uid}/records`, { query: `pageSize=1&pageToken=${first.json.nextPageToken}` })).status, 400);
    const second = await call('GET', `users/${me.uid}/records`, { query: `pageSize=1&pageToken=${encodeURIComponent(first.json.nextPageToken)}` });
    assert.equal(second.json.documents[0].name, standIn.documentName(`users/${me.uid}/records/b`));
    assert.equal(second.json.nextPageToken, undefined);

    const post = (path, body, type) => fetch(`${standIn.url}${path}`, { method: 'POST', headers: { 'content-type': type }, body }).then(async (r) => [r.status, await r.json()]);
    const form = 'application/x-www-form-urlencoded';
    assert.deepEqual(await post('/v1/token?key=wrong', 'grant_type=refresh_token&refresh_token=x', form), [400, { error: { code: 400, message: 'API key not valid. Please pass a valid API key.', status: 'INVALID_ARGUMENT' } }]);
    assert.equal((await post(`/v1/token?key=${standIn.apiKey}`, 'grant_type=password', form))[1].error.message, 'INVALID_GRANT_TYPE');
    const [, looked] = await post(`/v1/accounts:lookup?key=${standIn.apiKey}`, JSON.stringify({ idToken: me.idToken }), 'application/json');
    assert.equal(Object.hasOwn(looked.users[0], 'email'), false);
    assert.equal(looked.users[0].localId.length, 28);

    standIn.fault({ path: /\/records$/ }, { kind: 'html', status: 502 });
    const faulted = await fetch(`${base}/users/${me.uid}/records`, { headers: { authorization: `Bearer ${me.idToken}` } });
    assert.equal(faulted.status, 502);
    assert.match(await faulted.text(), /^<!DOCTYPE html>/);
    assert.equal(standIn.log.at(-1).fault, 'html');
    assert.equal((await call('GET', `users/${me.uid}/records`)).status, 200); // once only
  } finally {
    await standIn.close();
  }
});
