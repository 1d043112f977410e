// The local vault in the real program: kept keys through the host's sealing
// or the device key, opening at the next start, a vault from another
// profile, a save just before closing, and sign-out.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startApp, freshDirs } from './harness.js';
import { startSecretService } from './private-session.js';

const ENTRY = 'tests/e2e/pages/core-entry.js';
// A session bus that does not exist: no Secret Service, so keep_seal fails.
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/** Starts the program on dirs with the core loaded; returns the app and its boot state. */
async function start(dirs, env = {}) {
  const app = await startApp({ dirs, env });
  await app.loadModule(ENTRY);
  const booted = await app.evaluate(async () => __test__.boot());
  return { app, booted };
}

/**
 * Runs body with a fresh profile; every app it starts through the given
 * `start` is closed afterwards, also when an assertion failed on the way.
 */
async function withProfiles(count, body) {
  const profiles = Array.from({ length: count }, () => freshDirs());
  const apps = [];
  const startOn = async (dirs, env) => {
    const started = await start(dirs, env);
    apps.push(started.app);
    return started;
  };
  try {
    await body(startOn, ...profiles);
  } finally {
    for (const app of apps) await app.close({ keepDirs: true });
    for (const dirs of profiles) rmSync(dirs.base, { recursive: true, force: true });
  }
}

for (const [name, keyring, keep, deviceKey] of [
  ['sealed by the host', true, ['dpapi'], false],
  ['under the device key without a Secret Service', false, ['nonce', 'ct'], true],
]) {
  test(`"Use without an account" keeps the key ${name}; a save made just before closing is there at the next start`, { timeout: 120000 }, async () => {
    // A keyring of the test's own, unlocked, its login collection the default one.
    const ring = keyring ? await startSecretService() : null;
    const env = ring ? ring.env : NO_KEYRING;
    try {
      await withProfiles(1, async (startOn, dirs) => {
        const first = await startOn(dirs, env);
        assert.deepEqual([first.booted.screen, first.booted.lockMode], ['lock', 'signin']);
        const made = await first.app.evaluate(async () => __test__.useOffline());
        assert.equal(made.error, undefined);
        assert.equal(made.screen, 'main');
        assert.deepEqual(made.keep, keep);
        assert.equal((await first.app.evaluate(async () => __test__.leftBehind())).deviceKey, deviceKey);
        await first.app.evaluate(async () => __test__.addThenClose('Example'));
        assert.equal(await first.app.exitCode(), 0);

        const next = await startOn(dirs, env);
        assert.equal(next.booted.screen, 'main', JSON.stringify(next.booted.locks));
        assert.deepEqual(next.booted.accounts, ['Example']);
        assert.deepEqual(next.booted.asks, []);
      });
    } finally {
      ring?.stop();
    }
  });
}

test('a vault from another profile shows the "couldn’t be opened" door and survives starting over until the person agrees', { timeout: 120000 }, () =>
  withProfiles(2, async (startOn, other, dirs) => {
    const first = await startOn(other, NO_KEYRING);
    const made = await first.app.evaluate(async () => __test__.useOffline());
    assert.equal(made.screen, 'main');

    const here = await startOn(dirs, NO_KEYRING);
    const shown = await here.app.evaluate(async (text) => {
      __test__.putStored(text);
      return __test__.boot();
    }, made.stored);
    assert.deepEqual(shown.locks.at(-1), ['signin', 'This PC’s vault couldn’t be opened.']);

    const declined = await here.app.evaluate(async () => {
      __test__.answer(false);
      return __test__.useOffline();
    });
    assert.equal(declined.started, false);
    assert.deepEqual(declined.asks, ['Start over?']);
    assert.equal(declined.stored, made.stored);

    const agreed = await here.app.evaluate(async () => {
      __test__.answer(true);
      return __test__.useOffline();
    });
    assert.equal(agreed.started, true);
    assert.equal(agreed.screen, 'main');
    assert.notEqual(agreed.stored, made.stored);
  }));

test('sign-out leaves no vault, PIN or photo behind, but keeps the device key', { timeout: 120000 }, () =>
  withProfiles(1, async (startOn, dirs) => {
    const first = await startOn(dirs, NO_KEYRING);
    await first.app.evaluate(async () => __test__.useOffline());
    await first.app.evaluate(async () => __test__.addPinAndPhoto());
    const out = await first.app.evaluate(async () => __test__.signOutNow());
    assert.equal(out.signedOut, true);
    assert.deepEqual(out.asks, ['Sign out?', 'Sign out anyway?']);
    assert.deepEqual(out.toasts.at(-1), ['Signed out', 'ok']);
    assert.deepEqual(out.locks.at(-1), ['signin', '']);
    await first.app.close({ keepDirs: true });

    const next = await startOn(dirs, NO_KEYRING);
    assert.deepEqual(await next.app.evaluate(async () => __test__.leftBehind()), {
      vault: null, pin: null, photo: null, deviceKey: true,
    });
    assert.equal(next.booted.lockMode, 'signin');
  }));
