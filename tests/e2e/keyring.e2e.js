// keep_seal and keep_open against a real gnome-keyring on a private session bus: the master
// key made on first use, seals that differ and open, across restarts; another keyring's blob,
// a changed byte, a locked keyring and no Secret Service at all answer "sealed key unavailable".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startApp } from './harness.js';
import { startSecretService } from './private-session.js';

const UNAVAILABLE = 'sealed key unavailable';

/** Runs keep_seal / keep_open calls in the page; each answer as {ok} or {err}, with its time. */
function calls(app, list) {
  return app.evaluate(async (list) => {
    const out = [];
    for (const [name, args] of list) {
      const started = performance.now();
      const answer = await window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err }));
      out.push({ ...answer, ms: performance.now() - started });
    }
    return out;
  }, list);
}

function flipByte(base64, index) {
  const bytes = Buffer.from(base64, 'base64');
  bytes[index] ^= 0x01;
  return bytes.toString('base64');
}

test('a master key is made on first use; two seals differ, both open, and still open after a restart', { timeout: 120000 }, async () => {
  const ring = await startSecretService();
  try {
    const key = randomBytes(32).toString('base64');
    assert.deepEqual(ring.masterKeys(), []);
    const app = await startApp({ env: ring.env });
    let first, second;
    try {
      [first, second] = (await calls(app, [['keep_seal', { key }], ['keep_seal', { key }]])).map((a) => a.ok);
      assert.equal(typeof first, 'string');
      assert.notEqual(first, second);
      // Version byte, 12-byte nonce, the 32 bytes sealed, 16-byte tag; standard padded base64.
      assert.equal(Buffer.from(first, 'base64').length, 61);
      assert.equal(Buffer.from(first, 'base64').toString('base64'), first);
      assert.equal(ring.masterKeys().length, 1);

      const opened = await calls(app, [
        ['keep_open', { sealed: first }],
        ['keep_open', { sealed: second }],
        ['keep_open', { sealed: flipByte(first, 0) }], // version
        ['keep_open', { sealed: flipByte(first, 5) }], // nonce
        ['keep_open', { sealed: flipByte(first, 30) }], // sealed bytes
        ['keep_open', { sealed: flipByte(first, 60) }], // tag
        ['keep_open', { sealed: first.slice(0, -4) }], // cut short (still valid base64)
      ]);
      assert.deepEqual(opened.map((a) => a.ok ?? a.err), [key, key, UNAVAILABLE, UNAVAILABLE, UNAVAILABLE, UNAVAILABLE, UNAVAILABLE]);
      assert.equal(opened[0].ok.length, 44);
      assert.ok(opened[0].ok.endsWith('=') && !opened[0].ok.endsWith('=='));
    } finally {
      await app.close();
    }

    // The key lives in the keyring, not in the program: a new start opens the old blobs.
    const again = await startApp({ env: ring.env });
    try {
      const opened = await calls(again, [['keep_open', { sealed: first }], ['keep_seal', { key }]]);
      assert.equal(opened[0].ok, key);
      assert.equal(typeof opened[1].ok, 'string');
      assert.equal(ring.masterKeys().length, 1);
    } finally {
      await again.close();
    }
  } finally {
    ring.stop();
  }
});

test("another keyring's blob does not open there, and opening never makes a master key", { timeout: 120000 }, async () => {
  const [mine, theirs] = await Promise.all([startSecretService(), startSecretService()]);
  try {
    const key = randomBytes(32).toString('base64');
    const [theirApp, myApp] = await Promise.all([startApp({ env: theirs.env }), startApp({ env: mine.env })]);
    try {
      const [sealed] = await calls(theirApp, [['keep_seal', { key }]]);
      assert.equal(typeof sealed.ok, 'string');
      const [opened] = await calls(myApp, [['keep_open', { sealed: sealed.ok }]]);
      assert.equal(opened.err, UNAVAILABLE);
      assert.deepEqual(mine.masterKeys(), []);
      // Once this keyring has a key of its own, the foreign blob still does not open.
      const [, reopened] = await calls(myApp, [['keep_seal', { key }], ['keep_open', { sealed: sealed.ok }]]);
      assert.equal(reopened.err, UNAVAILABLE);
    } finally {
      await Promise.all([theirApp.close(), myApp.close()]);
    }
  } finally {
    mine.stop();
    theirs.stop();
  }
});

test('a locked keyring is refused without unlocking or prompting', { timeout: 120000 }, async () => {
  const ring = await startSecretService();
  try {
    const key = randomBytes(32).toString('base64');
    const app = await startApp({ env: ring.env });
    try {
      const [sealed] = await calls(app, [['keep_seal', { key }]]);
      assert.equal(typeof sealed.ok, 'string');
      ring.lock();
      const answers = await calls(app, [['keep_seal', { key }], ['keep_open', { sealed: sealed.ok }]]);
      assert.deepEqual(answers.map((a) => a.err), [UNAVAILABLE, UNAVAILABLE]);
      // Answered at once: no prompt waited for, well before the program's own 4 s limit.
      for (const answer of answers) assert.ok(answer.ms < 3000, `${answer.ms} ms`);
      assert.equal(ring.masterKeys().length, 1);
    } finally {
      await app.close();
    }
  } finally {
    ring.stop();
  }
});

test('without any Secret Service both commands answer "sealed key unavailable" at once', { timeout: 60000 }, async () => {
  const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' } });
  try {
    const blob = Buffer.concat([Buffer.from([1]), randomBytes(12 + 32 + 16)]).toString('base64');
    const answers = await calls(app, [['keep_seal', { key: randomBytes(32).toString('base64') }], ['keep_open', { sealed: blob }]]);
    assert.deepEqual(answers.map((a) => a.err), [UNAVAILABLE, UNAVAILABLE]);
    for (const answer of answers) assert.ok(answer.ms < 3000, `${answer.ms} ms`);
  } finally {
    await app.close();
  }
});
