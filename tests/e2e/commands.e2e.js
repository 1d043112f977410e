// The eight host commands through the real bridge: names matched exactly, arguments taken in
// order with the bridge's own error texts, and every call answered once, tasks included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.js';

/** Each call's answer in the page as {ok} or {err, type}. */
function answers(app, list) {
  return app.evaluate(async (list) => {
    const q = window.__QUORVANE__;
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err, type: typeof err }));
    // [name, args] or [name, 'bytes'] for a raw-bytes payload.
    return Promise.all(list.map(([name, args]) => settle(q.invoke(name, args === 'bytes' ? new Uint8Array(3) : args))));
  }, list);
}

async function withApp(run) {
  const app = await startApp();
  try {
    await run(app);
  } finally {
    await app.close();
  }
}

const missing = (command, key) => `invalid args \`${key}\` for command \`${command}\`: command ${command} missing required key ${key}`;
const mistyped = (command, key, reason) => `invalid args \`${key}\` for command \`${command}\`: ${reason}`;
const bytes = (command, key) =>
  `invalid args \`${key}\` for command \`${command}\`: command ${command} expected a value for key ${key} but the IPC call used a bytes payload`;

test('names are matched by length and bytes, case-sensitively; anything else is "Command {name} not found"', { timeout: 60000 }, () =>
  withApp(async (app) => {
    const names = [
      'keep_sead', 'keep_opem', 'keep-seal', // nine bytes, one off
      'CLIP_WRITE', 'Clip_write', 'Fb_db', 'KEEP_SEAL', // case
      'fb_dbx', 'fb_auth_', 'update_check_', // 6, 8 and 13 bytes
      'fb_d', 'x', '', 'update_install_', 'sign_in_web_extra', // shorter than 5, longer than 14
      'clip_write ', 'keep_seal\u0000', 'kéép_seal',
    ];
    const got = await answers(app, names.map((name) => [name, { key: 'AAAA', text: 'x' }]));
    assert.deepEqual(got, names.map((name) => ({ err: `Command ${name} not found`, type: 'string' })));
  }));

test('arguments are taken in table order, with the bridge\'s argument errors word for word', { timeout: 60000 }, () =>
  withApp(async (app) => {
    const base = { method: 'GET', path: 'users/u', token: 't' };
    const cases = [
      [['keep_seal', {}], missing('keep_seal', 'key')],
      [['keep_seal', { key: null }], missing('keep_seal', 'key')],
      [['keep_seal', { key: 5 }], mistyped('keep_seal', 'key', 'invalid type: integer `5`, expected a string')],
      [['keep_seal', { key: 'a' }], 'bad key'],
      [['keep_seal', 'bytes'], bytes('keep_seal', 'key')],
      [['keep_open', { sealed: ['AAAA'] }], mistyped('keep_open', 'sealed', 'invalid type: sequence, expected a string')],
      [['keep_open', 'bytes'], bytes('keep_open', 'sealed')],
      [['clip_write', {}], missing('clip_write', 'text')],
      [['clip_write', { text: 12.5 }], mistyped('clip_write', 'text', 'invalid type: floating point `12.5`, expected a string')],
      [['clip_write', 'bytes'], bytes('clip_write', 'text')],
      [['fb_db', {}], missing('fb_db', 'method')],
      [['fb_db', { path: 'p', token: 't' }], missing('fb_db', 'method')],
      [['fb_db', { method: 'GET', token: 't' }], missing('fb_db', 'path')],
      [['fb_db', { method: 'GET', path: 'p' }], missing('fb_db', 'token')],
      [['fb_db', { ...base, token: false }], mistyped('fb_db', 'token', 'invalid type: boolean `false`, expected a string')],
      [['fb_db', { ...base, query: { pageSize: 1 } }], mistyped('fb_db', 'query', 'invalid type: map, expected a string')],
      [['fb_db', 'bytes'], bytes('fb_db', 'method')],
      [['fb_auth', { body: {} }], missing('fb_auth', 'action')],
      [['fb_auth', { action: 'lookup' }], missing('fb_auth', 'body')],
      [['fb_auth', { action: 'lookup', body: null }], missing('fb_auth', 'body')],
      [['fb_auth', 'bytes'], bytes('fb_auth', 'action')],
      [['sign_in_web', {}], missing('sign_in_web', 'provider')],
      [['sign_in_web', { provider: 1 }], mistyped('sign_in_web', 'provider', 'invalid type: integer `1`, expected a string')],
      [['sign_in_web', 'bytes'], bytes('sign_in_web', 'provider')],
    ];
    const got = await answers(app, cases.map(([call]) => call));
    got.forEach((answer, i) => assert.deepEqual(answer, { err: cases[i][1], type: 'string' }, JSON.stringify(cases[i][0])));
  }));

test('strict base64: missing or extra padding, foreign characters and leftover bits are "bad key" / "bad sealed key"', { timeout: 60000 }, () =>
  withApp(async (app) => {
    const key = Buffer.alloc(32, 7).toString('base64'); // 44 characters ending in one "="
    const bad = [key.slice(0, -1), `${key}=`, key.replace('B', '-'), key.replace('B', '_'), ` ${key}`, `${key}\n`, 'AB==', 'AAB=', 'A==='];
    const got = await answers(app, [
      ...bad.map((text) => ['keep_seal', { key: text }]),
      ...bad.map((text) => ['keep_open', { sealed: text }]),
    ]);
    assert.deepEqual(got.map((a) => a.err), [...bad.map(() => 'bad key'), ...bad.map(() => 'bad sealed key')]);
  }));

test('tasks run side by side and each call is answered once; absent optional arguments are null ones', { timeout: 60000 }, () =>
  withApp(async (app) => {
    // A method no cloud call has: answered without reaching any network.
    const base = { method: 'NOPE', path: '', token: 't' };
    const list = [];
    for (let i = 0; i < 12; i++) {
      list.push(['fb_db', base], ['fb_db', { ...base, body: null, query: null }], ['fb_auth', { action: `a${i}` }], ['sign_in_web', { provider: `p${i}` }]);
    }
    const got = await answers(app, list);
    assert.equal(got.length, list.length);
    for (let i = 0; i < list.length; i += 4) {
      assert.deepEqual(got[i], got[i + 1]); // without body and query exactly as with both null
      assert.deepEqual(got[i + 2], { err: missing('fb_auth', 'body'), type: 'string' });
      assert.equal(got[i + 3].type, 'string');
      assert.doesNotMatch(got[i + 3].err, /invalid args|not found/);
    }
  }));
