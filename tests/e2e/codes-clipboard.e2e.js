// Codes and the clipboard in the real program: a code made in the page
// matches RFC 6238, a copy reaches the desktop's clipboard with the
// password-manager hint, and the wipe empties it 30 s later (shortened here
// through the core's replaceable clock) without touching what another
// program put there meanwhile.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from './harness.js';
import { bundleTestFiles } from './page-bundle.js';

const ENTRY = 'tests/e2e/pages/accounts-entry.js';
// RFC 6238 Appendix B: the SHA-1 seed "12345678901234567890" in base32.
const RFC_SEED = '12345678901234567890';
const RFC = { issuer: 'RFC 6238', accountName: 'test', secret: 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ', algorithm: 'SHA1', digits: 8, period: 30 };
// The 30 s wipe comes after 3 s: long enough for the clipboard to be read twice on a loaded
// machine before it goes.
const HURRY = 10;

/** RFC 4226 section 5.3 by node:crypto, independent of the page's engine. */
function hotp(seed, counter, digits) {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(counter));
  const digest = createHmac('sha1', seed).update(message).digest();
  const offset = digest[digest.length - 1] & 15;
  return String((digest.readUInt32BE(offset) & 0x7fffffff) % 10 ** digits).padStart(digits, '0');
}

/** What the clipboard holds in a target, or null when nothing offers it. */
function clipboard(target = 'UTF8_STRING') {
  const read = spawnSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { encoding: 'utf8', timeout: 5000 });
  return read.status === 0 ? read.stdout : null;
}

async function eventually(check, what, ms = 5000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

async function openApp() {
  const app = await startApp();
  await app.loadModule(ENTRY);
  await app.evaluate(async () => __test__.boot());
  const made = await app.evaluate(async () => __test__.useOffline());
  assert.equal(made.screen, 'main');
  return app;
}

test('a code copied reaches the clipboard marked secret, and is wiped 30 s later', { timeout: 120000 }, async () => {
  const app = await openApp();
  try {
    const added = await app.evaluate(async (parsed) => __test__.add(parsed), RFC);
    assert.equal(added.entry.code, added.engine);
    assert.equal(added.entry.code, hotp(RFC_SEED, added.entry.counter, 8));

    await app.evaluate(async (factor) => __test__.hurry(factor), HURRY);
    const copied = await app.evaluate(async (id) => __test__.copy(id), added.id);
    assert.deepEqual([copied.copied, copied.uses, copied.shownCopied, copied.toasts], [true, 1, 1, []]);
    assert.equal(clipboard(), copied.code);
    assert.equal(clipboard('x-kde-passwordManagerHint'), 'secret');
    assert.ok(copied.clipDue > 0);

    await eventually(() => clipboard() === null, 'the wipe', 10000);
    assert.equal((await app.evaluate(async () => __test__.focus())).clipDue, 0);
  } finally {
    await app.close();
  }
});

test('a wipe leaves alone what another program put on the clipboard meanwhile; a setup link is wiped too', { timeout: 120000 }, async () => {
  const app = await openApp();
  let other;
  try {
    const added = await app.evaluate(async (parsed) => __test__.add(parsed), RFC);
    await app.evaluate(async () => __test__.hurry(10)); // 3 s: time for the other program to copy
    const linked = await app.evaluate(async (id) => __test__.copyLink(id), added.id);
    assert.deepEqual([linked.copied, linked.toasts.at(-1)], [true, ['Setup link copied', 'ok']]);
    assert.match(clipboard(), /^otpauth:\/\/totp\/RFC%206238:test\?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=RFC\+6238/);

    // -quiet keeps xclip in the foreground, serving the selection until it is ended.
    other = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    other.stdin.end('copied by someone else');
    await eventually(() => clipboard() === 'copied by someone else', 'the other program’s copy');
    await sleep(4000); // past the wipe
    assert.equal((await app.evaluate(async () => __test__.focus())).clipDue, 0, 'the wipe ran');
    assert.equal(clipboard(), 'copied by someone else');
  } finally {
    other?.kill();
    await app.close();
  }
});

// The list sorts with the locale's comparison: run under a desktop's locale, as people do (under
// LANG=C the web view collates in the POSIX order, capitals first).
test('the account rules, sorts and search pass their tests in the web view', { timeout: 120000 }, async () => {
  const app = await startApp({ env: { LANG: 'en_US.UTF-8', LC_ALL: '' } });
  try {
    const bundle = await bundleTestFiles(['tests/panel/account-rules.test.js']);
    await app.request('POST', '/execute/sync', { script: `${bundle}\nglobalThis.__test__ = __test__; return true;`, args: [] });
    const results = await app.evaluate(async () => globalThis.__test__.runAll());
    assert.ok(results.length > 40);
    assert.deepEqual(results.filter((r) => !r.ok).map((r) => `${r.name}: ${r.error}`), []);
  } finally {
    await app.close();
  }
});
