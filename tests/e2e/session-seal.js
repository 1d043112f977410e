// Not a test of its own (the runner takes only *.e2e.js): run by test-session.e2e.js inside a
// fresh run of the test command, it seals a key through the keyring of that run's own session,
// which makes the "Quorvane master key" item there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startApp } from './harness.js';

test('a key seals through the session keyring', { timeout: 120000 }, async () => {
  const app = await startApp();
  try {
    const key = randomBytes(32).toString('base64');
    const sealed = await app.evaluate(async (key) => window.__QUORVANE__.invoke('keep_seal', { key }), key);
    assert.equal(Buffer.from(sealed, 'base64').length, 61);
  } finally {
    await app.close();
  }
});
