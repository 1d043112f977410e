// The camera: the host turns media streams on. With WebKit's stand-in capture devices (test
// builds, QUORVANE_TEST_MOCK_CAMERA) a camera stream starts and stops; with no camera at all the
// request fails with the engine's own error name, which the page maps to its message.
// The host's permission rule (the camera alone, for its own page) is not reached here: WebKit
// decides capture requests itself while WebDriver drives the view or its stand-in devices are
// on. tests/host/media_permission_test.cpp tests that rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.js';

/** Asks for `constraints` in the page; the stream's tracks (then stopped) or the error's name. */
function ask(app, kind, constraints) {
  return app.evaluate(async (kind, constraints) => {
    try {
      const stream = await navigator.mediaDevices[kind](constraints);
      const tracks = stream.getTracks();
      const live = tracks.map((track) => ({ kind: track.kind, state: track.readyState, width: track.getSettings().width > 0 }));
      for (const track of tracks) track.stop();
      return { live, ended: tracks.map((track) => track.readyState) };
    } catch (error) {
      return { error: error.name };
    }
  }, kind, constraints);
}

test('with a camera, a camera stream starts and stops', { timeout: 90000 }, async () => {
  const app = await startApp({ env: { QUORVANE_TEST_MOCK_CAMERA: '1' } });
  try {
    for (const video of [true, { facingMode: 'environment' }]) {
      assert.deepEqual(await ask(app, 'getUserMedia', { video }), {
        live: [{ kind: 'video', state: 'live', width: true }],
        ended: ['ended'],
      });
    }
  } finally {
    await app.close();
  }
});

test('with no camera at all, a camera request fails with OverconstrainedError', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    for (const video of [true, { facingMode: 'environment' }]) {
      assert.deepEqual(await ask(app, 'getUserMedia', { video }), { error: 'OverconstrainedError' });
    }
  } finally {
    await app.close();
  }
});
