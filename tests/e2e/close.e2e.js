// Closing: a close request is held while the page handles "close-requested"; the program ends
// with exit code 0 when the page destroys the window, and 1.5 seconds after the request when the
// page never does, however many requests came.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { startApp } from './harness.js';
import { closeThroughWindowManager, managedWindowOf } from './desktop.js';

const CLOSE_GRACE_MS = 1500;

const triggers = {
  "the page's window|close": (app) => app.evaluate(async () => void window.__QUORVANE__.window.close()),
  "the window manager's close": async (app) => closeThroughWindowManager(await managedWindowOf(app.pid())),
};

for (const [name, request] of Object.entries(triggers)) {
  test(`after ${name}, the page's handler runs, then the window goes and the program ends with exit code 0`, { timeout: 90000 }, async () => {
    const app = await startApp();
    const dirs = app.dirs;
    try {
      await app.evaluate(async () =>
        // The program's own close handler is there too and ends sooner: the window waits for both.
        window.__QUORVANE__.window.onCloseRequested(async () => {
          await new Promise((resolve) => setTimeout(resolve, 100));
          localStorage.setItem('quorvane.test.closed', 'by the page');
        }));
      // The call may fail: the driver loses the page with the window.
      await request(app).catch(() => {});
      assert.equal(await app.exitCode(), 0);
      // A normal end takes the single-instance socket with it.
      assert.equal(existsSync(join(dirs.runtime, 'dev.quorvane.desktop-siw')), false);
    } finally {
      await app.close({ keepDirs: true });
    }
    const again = await startApp({ dirs });
    try {
      assert.equal(await again.evaluate(async () => localStorage.getItem('quorvane.test.closed')), 'by the page');
    } finally {
      await again.close();
    }
  });
}

test('a page whose script is stuck does not keep the program: it ends 1.5 s after the close request with exit code 0', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    await app.evaluate(async () => {
      await window.__QUORVANE__.event.listen('close-requested', () => {
        for (;;) {
          // A busy script: the page never answers again.
        }
      });
    });
    const requested = Date.now();
    const call = app.evaluate(async () => void window.__QUORVANE__.window.close()).catch(() => {});
    assert.equal(await app.exitCode(10000), 0);
    const elapsed = Date.now() - requested;
    // Not sooner: nothing but the delayed exit could end it.
    assert.ok(elapsed >= CLOSE_GRACE_MS - 100, `ended after ${elapsed} ms`);
    await call;
  } finally {
    await app.close();
  }
});

test("the window manager's and the page's close requests together end the program once, with exit code 0", { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    // The page's own handler lets the window go once a copied code is cleared and the saves
    // have landed; the second request may find the window already gone.
    closeThroughWindowManager(await managedWindowOf(app.pid()));
    await app.evaluate(async () => window.__QUORVANE__.window.close()).catch(() => {});
    assert.equal(await app.exitCode(10000), 0);
  } finally {
    await app.close();
  }
});
