// The cloud commands through the real bridge against the cloud stand-in (tests/cloud-standin):
// the document proxy's guard, the documents and identity calls as the services answer them,
// and the reply mapping under every fault the stand-in can inject.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer, request as httpRequest } from 'node:http';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PROGRAM, startApp } from './harness.js';
import { startStandIn } from '../cloud-standin/server.js';

/** Each call's answer in the page: {ok} or {err}. */
function answers(app, list) {
  return app.evaluate(async (list) => {
    const q = window.__QUORVANE__;
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    return Promise.all(list.map(([name, args]) => settle(q.invoke(name, args))));
  }, list);
}
const one = async (app, name, args) => (await answers(app, [[name, args]]))[0];

/** One call's answer and how long the page waited for it, measured in the page. */
function timed(app, name, args) {
  return app.evaluate(async (name, args) => {
    const started = performance.now();
    const answer = await window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err }));
    return { answer, ms: performance.now() - started };
  }, name, args);
}

async function withStandIn(options, run, env = {}) {
  const standIn = await startStandIn(options);
  const app = await startApp({ env: { ...standIn.env, ...env } });
  try {
    await run(app, standIn);
  } finally {
    await app.close();
    await standIn.close();
  }
}

test('the document proxy refuses word for word, first path, then query, then method, and sends nothing', { timeout: 90000 }, () =>
  withStandIn({}, async (app, standIn) => {
    const call = (method, path, query, token = 't') => ['fb_db', { method, path, token, query }];
    const cases = [
      [call('GET', 'Users/u'), 'bad path'],
      [call('GET', 'usernames'), 'bad path'],
      [call('GET', '/users/u'), 'bad path'],
      [call('GET', 'groups/u'), 'bad path'],
      [call('GET', 'users/u/../v'), 'bad path'],
      [call('GET', 'users/u.x'), 'bad path'],
      [call('GET', 'users/u%2F'), 'bad path'],
      [call('GET', 'users/u v'), 'bad path'],
      [call('GET', 'users/ü'), 'bad path'],
      [call('GET', 'users/u', 'a b'), 'bad query'],
      [call('GET', 'users/u', 'a:b'), 'bad query'],
      [call('GET', 'users/u', 'a,b'), 'bad query'],
      [call('GET', 'users/u', 'a#b'), 'bad query'],
      [call('GET', 'users/u', "pageToken=a~b!'()*"), 'bad query'],
      [call('get', 'users/u'), 'bad method'],
      [call('PUT', 'users/u'), 'bad method'],
      [call('POST', 'users/u'), 'bad method'],
      [call('DELETE', 'profiles/u'), 'bad method'],
      [call('DELETE', 'users/u'), 'bad method'],
      [call('PUT', 'groups/u', 'a b'), 'bad path'],
      [call('PUT', 'users/u', 'a b'), 'bad query'],
      // A token that would start a header of its own: no request at all.
      [call('GET', 'users/u', null, 'abc\r\nX-Injected: yes'), 'offline'],
      [call('GET', 'users/u', null, 'abc\n'), 'offline'],
      [['fb_auth', { action: 'Refresh', body: {} }], 'unknown action'],
      [['fb_auth', { action: 'LOOKUP', body: {} }], 'unknown action'],
      [['fb_auth', { action: 'signUp', body: {} }], 'unknown action'],
    ];
    const got = await answers(app, cases.map(([c]) => c));
    got.forEach((answer, i) => assert.deepEqual(answer, { err: cases[i][1] }, JSON.stringify(cases[i][0])));
    assert.deepEqual(standIn.log, []);
  }));

test('documents through the bridge come back as the service answers them', { timeout: 90000 }, () =>
  withStandIn({ pageLimit: 2 }, async (app, standIn) => {
    const me = standIn.mintUser();
    const other = standIn.mintUser();
    const db = (method, path, body, query, token = me.idToken) => one(app, 'fb_db', { method, path, token, body, query });
    const record = (ct, at) => ({ fields: { nonce: { stringValue: 'n' }, ct: { stringValue: ct }, updatedAt: { integerValue: String(at) }, deleted: { booleanValue: false } } });

    // Missing, then written, then read: integers as texts, the document's name and times.
    const missing = await db('GET', `users/${me.uid}`);
    assert.equal(missing.err, `Document "${standIn.documentName(`users/${me.uid}`)}" not found.`);
    const written = await db('PATCH', `users/${me.uid}/records/r1`, record('c1', 1731000000000));
    assert.equal(written.ok.name, standIn.documentName(`users/${me.uid}/records/r1`));
    assert.deepEqual(written.ok.fields.updatedAt, { integerValue: '1731000000000' });
    assert.deepEqual((await db('GET', `users/${me.uid}/records/r1`)).ok, standIn.document(`users/${me.uid}/records/r1`));
    const request = standIn.log.at(-1);
    assert.equal(request.headers.authorization, `Bearer ${me.idToken}`);
    assert.equal(request.body, '');
    assert.equal(request.headers['content-type'], undefined);
    assert.equal(standIn.log.at(-2).headers['content-type'], 'application/json');
    assert.deepEqual(JSON.parse(standIn.log.at(-2).body), record('c1', 1731000000000));

    // Listing in short pages: the page token is opaque and holds "+", "/" and "=", so the caller
    // percent-encodes it; the query passes unchanged.
    for (const id of ['r2', 'r3', 'r4']) await db('PATCH', `users/${me.uid}/records/${id}`, record(id, 2));
    const seen = [];
    let query = 'pageSize=300';
    for (let pages = 0; pages < 5; pages++) {
      const page = (await db('GET', `users/${me.uid}/records`, null, query)).ok;
      seen.push(...page.documents.map((d) => d.name.split('/').at(-1)));
      assert.equal(standIn.log.at(-1).query, query);
      if (!page.nextPageToken) break;
      assert.match(page.nextPageToken, /[+/=]/);
      query = `pageSize=300&pageToken=${encodeURIComponent(page.nextPageToken)}`;
    }
    assert.deepEqual(seen, ['r1', 'r2', 'r3', 'r4']);
    assert.deepEqual((await db('GET', `users/${other.uid}/records`, null, 'pageSize=300', other.idToken)).ok, {});

    // A masked write keeps the other fields and drops a masked one that was not sent.
    await db('PATCH', `users/${me.uid}`, { fields: { a: { stringValue: '1' }, b: { stringValue: '2' }, c: { stringValue: '3' } } });
    const masked = await db('PATCH', `users/${me.uid}`, { fields: { a: { stringValue: 'x' } } }, 'updateMask.fieldPaths=a&updateMask.fieldPaths=b');
    assert.deepEqual(masked.ok.fields, { a: { stringValue: 'x' }, c: { stringValue: '3' } });

    // Usernames: created only once, read by anyone signed in, deleted only by the owner.
    const reserve = (name, who) => db('PATCH', `usernames/${name}`, { fields: { uid: { stringValue: who.uid } } }, 'currentDocument.exists=false', who.idToken);
    assert.ok((await reserve('alice', me)).ok);
    assert.deepEqual(await reserve('alice', other), { err: `Document already exists: ${standIn.documentName('usernames/alice')}` });
    assert.equal((await db('GET', 'usernames/alice', null, null, other.idToken)).ok.fields.uid.stringValue, me.uid);
    assert.deepEqual(await db('DELETE', 'usernames/alice', null, null, other.idToken), { err: 'Missing or insufficient permissions.' });
    assert.deepEqual(await db('DELETE', 'usernames/alice'), { ok: {} });
    assert.equal(standIn.document('usernames/alice'), undefined);

    // Someone else's documents, an oversized document and an expired token.
    assert.deepEqual(await db('GET', `users/${other.uid}`), { err: 'Missing or insufficient permissions.' });
    assert.deepEqual(await db('PATCH', `profiles/${other.uid}`, { fields: {} }), { err: 'Missing or insufficient permissions.' });
    assert.deepEqual(await db('PATCH', `users/${me.uid}/records/big`, record('x'.repeat(20001), 3)), { err: 'Missing or insufficient permissions.' });
    const huge = await db('PATCH', `avatars/${me.uid}`, { fields: { photo: { stringValue: 'x'.repeat(1048576) } } });
    assert.match(huge.err, /exceeds the maximum allowed size of 1,048,576 bytes\.$/);
    standIn.expireIdTokens(me.uid);
    const expired = await db('GET', `users/${me.uid}`);
    assert.match(expired.err, /^Request had invalid authentication credentials\./);
  }));

test('identity calls: the refresh form and the lookup, with the services\' own error codes', { timeout: 90000 }, () =>
  withStandIn({ rotateRefreshTokens: true }, async (app, standIn) => {
    const me = standIn.mintUser({ email: 'me@example.com', provider: 'google.com' });
    const refreshed = await one(app, 'fb_auth', { action: 'refresh', body: { refresh_token: me.refreshToken } });
    assert.equal(refreshed.ok.user_id, me.uid);
    assert.equal(refreshed.ok.expires_in, '3600');
    assert.notEqual(refreshed.ok.refresh_token, me.refreshToken);
    const sent = standIn.log.at(-1);
    assert.equal(sent.path, '/v1/token');
    assert.equal(sent.query, `key=${standIn.apiKey}`);
    assert.equal(sent.headers['content-type'], 'application/x-www-form-urlencoded');
    const encoded = me.refreshToken.replaceAll('+', '%2B').replaceAll('/', '%2F').replaceAll('=', '%3D');
    assert.equal(sent.body, `grant_type=refresh_token&refresh_token=${encoded}`);

    const looked = await one(app, 'fb_auth', { action: 'lookup', body: { idToken: refreshed.ok.id_token } });
    assert.equal(looked.ok.users[0].email, 'me@example.com');
    assert.equal(looked.ok.users[0].providerUserInfo[0].providerId, 'google.com');
    assert.equal(standIn.log.at(-1).path, '/v1/accounts:lookup');
    assert.equal(standIn.log.at(-1).headers['content-type'], 'application/json');
    assert.ok(standIn.log.every((r) => r.headers.authorization === undefined));

    const expired = standIn.mintUser();
    standIn.expireRefreshToken(expired.refreshToken);
    const disabled = standIn.mintUser();
    standIn.disableUser(disabled.uid);
    const gone = standIn.mintUser();
    standIn.deleteUser(gone.uid);
    const refresh = (body) => ['fb_auth', { action: 'refresh', body }];
    const cases = [
      [refresh({}), 'MISSING_REFRESH_TOKEN'],
      [refresh({ refresh_token: 5 }), 'MISSING_REFRESH_TOKEN'],
      [refresh([]), 'MISSING_REFRESH_TOKEN'],
      [refresh({ refresh_token: me.refreshToken }), 'INVALID_REFRESH_TOKEN'], // rotated away
      [refresh({ refresh_token: expired.refreshToken }), 'TOKEN_EXPIRED'],
      [refresh({ refresh_token: disabled.refreshToken }), 'USER_DISABLED'],
      [refresh({ refresh_token: gone.refreshToken }), 'USER_NOT_FOUND'],
      [['fb_auth', { action: 'lookup', body: { idToken: 'nope' } }], 'INVALID_ID_TOKEN'],
      [['fb_auth', { action: 'lookup', body: { idToken: gone.idToken } }], 'USER_NOT_FOUND'],
      [['fb_auth', { action: 'lookup', body: 'text' }], 'INVALID_ID_TOKEN'],
    ];
    const got = await answers(app, cases.map(([c]) => c));
    got.forEach((answer, i) => assert.deepEqual(answer, { err: cases[i][1] }, JSON.stringify(cases[i][0])));
  }));

test('every reply maps to its value, the service\'s message, "HTTP {status}" or "offline"', { timeout: 120000 }, () =>
  withStandIn({}, async (app, standIn) => {
    const me = standIn.mintUser();
    const path = `users/${me.uid}`;
    const get = () => timed(app, 'fb_db', { method: 'GET', path, token: me.idToken });
    const dead = await new Promise((resolve) => {
      const server = createServer();
      server.listen(0, '127.0.0.1', () => {
        const { port } = server.address();
        server.close(() => resolve(port));
      });
    });
    standIn.putDocument(path, { a: { stringValue: 'b' } });
    const cases = [
      [{ kind: 'cut', status: 200 }, { ok: null }],
      [{ kind: 'cut', status: 404, body: '{"error":{"message":"NOT_FOUND here"}}' }, { err: 'HTTP 404' }],
      [{ kind: 'cut-head' }, { err: 'offline' }],
      [{ kind: 'close' }, { err: 'offline' }],
      [{ kind: 'stall' }, { err: 'offline' }],
      [{ kind: 'stall-body' }, { ok: null }],
      [{ kind: 'html', status: 500 }, { err: 'HTTP 500' }],
      [{ kind: 'html', status: 200 }, { ok: null }],
      [{ kind: 'raw', status: 200, body: 'not json', type: 'text/plain' }, { ok: null }],
      [{ kind: 'raw', status: 200, body: '"text"' }, { ok: 'text' }],
      [{ kind: 'raw', status: 200, body: '12.5' }, { ok: 12.5 }],
      [{ kind: 'raw', status: 204 }, { ok: null }],
      [{ kind: 'raw', status: 400, body: { error: 'invalid_grant' } }, { err: 'invalid_grant' }],
      [{ kind: 'raw', status: 403, body: { error: { message: 7 } } }, { err: 'HTTP 403' }],
      [{ kind: 'raw', status: 401, body: { error: { message: '' } } }, { err: 'HTTP 401' }],
      [{ kind: 'raw', status: 503, body: '' }, { err: 'HTTP 503' }],
      [{ kind: 'raw', status: 502, body: [1, 2] }, { err: 'HTTP 502' }],
      [{ kind: 'redirect', location: `/v1/projects/${standIn.projectId}/databases/(default)/documents/${path}` }, { ok: standIn.document(path) }],
      [{ kind: 'redirect', location: `http://127.0.0.1:${dead}/x` }, { err: 'offline' }],
      [{ kind: 'redirect', status: 307, location: '/loop' }, { err: 'offline' }],
    ];
    for (const [fault, expected] of cases) {
      standIn.fault({ path: new RegExp(`/${path}$|^/loop$`) }, fault, fault.location === '/loop' ? 20 : 1);
      const { answer, ms } = await get();
      assert.deepEqual(answer, expected, JSON.stringify(fault));
      if (fault.kind.startsWith('stall')) assert.ok(ms >= 1500, `waited for the limit (${ms} ms)`);
      standIn.clearFaults();
    }
    // Nothing listening at all: "offline" at once.
    await standIn.close();
    const { answer, ms } = await get();
    assert.deepEqual(answer, { err: 'offline' });
    assert.ok(ms < 1500, `answered before the limit (${ms} ms)`);
  }, { QUORVANE_TEST_CLOUD_TIMEOUT_MS: '1500' }));

test('a reply that never comes is "offline" after the full 20 seconds', { timeout: 120000 }, () =>
  withStandIn({}, async (app, standIn) => {
    standIn.fault({ path: '/v1/token' }, { kind: 'stall' });
    const { answer, ms } = await timed(app, 'fb_auth', { action: 'refresh', body: { refresh_token: 'x' } });
    assert.deepEqual(answer, { err: 'offline' });
    assert.ok(ms >= 20000 && ms < 25000, `took ${ms} ms`);
  }));

test('cloud calls go through the proxy that the environment names', { timeout: 90000 }, async () => {
  const standIn = await startStandIn();
  const seen = [];
  // A plain forward proxy: it takes absolute-form requests and passes them on.
  const proxy = createServer((request, response) => {
    seen.push(`${request.method} ${request.url}`);
    const upstream = httpRequest(request.url, { method: request.method, headers: request.headers }, (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    upstream.on('error', () => response.destroy());
    request.pipe(upstream);
  });
  // Tunnels too: the program's own link to the driver also goes through the proxy it is given.
  proxy.on('connect', (request, client, head) => {
    const [host, port] = request.url.split(':');
    const upstream = connect(Number(port), host, () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  const proxyUrl = `http://127.0.0.1:${proxy.address().port}`;
  // The proxy is named to the program alone, not to the driver.
  const dir = mkdtempSync(join(tmpdir(), 'quorvane-proxy-'));
  const program = join(dir, 'quorvane');
  writeFileSync(program, `#!/bin/sh\nexport http_proxy='${proxyUrl}' no_proxy= NO_PROXY=\nexec '${PROGRAM}' "$@"\n`, { mode: 0o700 });
  const app = await startApp({ env: standIn.env, program });
  try {
    const me = standIn.mintUser();
    const answer = await one(app, 'fb_db', { method: 'GET', path: `profiles/${me.uid}`, token: me.idToken });
    assert.equal(answer.err, `Document "${standIn.documentName(`profiles/${me.uid}`)}" not found.`);
    // The page's own update check (5 s after start, to a closed local port) may pass the proxy too.
    const cloud = seen.filter((line) => !line.endsWith('/Quorvane/latest.json'));
    assert.deepEqual(cloud, [`GET ${standIn.url}/v1/projects/${standIn.projectId}/databases/(default)/documents/profiles/${me.uid}`]);
    assert.equal(standIn.log.length, 1);
  } finally {
    await app.close();
    await standIn.close();
    await new Promise((resolve) => proxy.close(resolve));
    rmSync(dir, { recursive: true, force: true });
  }
});
