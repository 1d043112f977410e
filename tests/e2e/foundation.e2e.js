// The program starts, shows its window and serves the page under its content policy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { PROGRAM, dirsEnv, freshDirs, startApp } from './harness.js';
import { managedWindowOf } from './desktop.js';

test('the window opens centred at its size, titled Quorvane, without a title bar', async () => {
  const app = await startApp();
  try {
    const info = await app.evaluate(async () => {
      const q = window.__QUORVANE__;
      return {
        title: await q.invoke('window|title'),
        size: await q.invoke('window|inner_size'),
        position: await q.invoke('window|inner_position'),
        decorated: await q.invoke('window|is_decorated'),
        version: await q.app.getVersion(),
        name: await q.app.getName(),
        identifier: await q.app.getIdentifier(),
        screen: [screen.width, screen.height],
        // Both inline scripts ran under the served hashes: the pre-paint script set the theme,
        // the bundle filled the page.
        theme: document.documentElement.dataset.theme,
        main: document.getElementById('lock').textContent, // the door the bundle draws
      };
    });
    assert.equal(info.title, 'Quorvane');
    assert.deepEqual(info.size, { width: 1120, height: 700 });
    assert.equal(info.decorated, false);
    // Centred on the 1920×1080 screen (the window manager may nudge it by a few pixels).
    assert.ok(Math.abs(info.position.x - (info.screen[0] - 1120) / 2) <= 30, JSON.stringify(info.position));
    assert.ok(Math.abs(info.position.y - (info.screen[1] - 700) / 2) <= 30, JSON.stringify(info.position));
    assert.equal(info.version, '2.3.0');
    assert.equal(info.name, 'Quorvane');
    assert.equal(info.identifier, 'dev.quorvane.desktop');
    assert.ok(info.theme, 'the pre-paint script did not run');
    assert.ok(info.main, 'the bundle did not run');
  } finally {
    await app.close();
  }
});

test('the served policy voids style attributes, inline handlers and fetch; the page is a secure context', async () => {
  const app = await startApp();
  try {
    const result = await app.evaluate(async () => {
      const probe = document.createElement('div');
      document.body.append(probe);
      probe.setAttribute('style', 'width: 123px');
      const attributeWidth = getComputedStyle(probe).width;
      probe.removeAttribute('style');
      probe.style.width = '77px';
      const objectWidth = getComputedStyle(probe).width;

      window.__inlineRan = false;
      const button = document.createElement('button');
      button.setAttribute('onclick', 'window.__inlineRan = true');
      document.body.append(button);
      button.click();

      const fetches = [];
      for (const url of ['https://example.com/', 'quorvane://localhost/index.html', 'http://127.0.0.1:9/']) {
        fetches.push(await fetch(url).then(() => 'ok', () => 'refused'));
      }
      const ownImage = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = 'quorvane://localhost/icon.png';
      });
      return {
        attributeWidth, objectWidth, inlineRan: window.__inlineRan, fetches, ownImage,
        secure: isSecureContext, subtle: typeof crypto.subtle?.digest === 'function',
      };
    });
    assert.notEqual(result.attributeWidth, '123px');
    assert.equal(result.objectWidth, '77px');
    assert.equal(result.inlineRan, false);
    assert.deepEqual(result.fetches, ['refused', 'refused', 'refused']);
    assert.equal(result.ownImage, 'refused');
    assert.equal(result.secure, true);
    assert.equal(result.subtle, true);
  } finally {
    await app.close();
  }
});

test('every load carries a fresh style nonce, and any path serves the page', async () => {
  const app = await startApp();
  try {
    const nonce = () => app.evaluate(async () => document.querySelector('style').nonce);
    const styled = () => app.evaluate(async () => getComputedStyle(document.body).margin);
    const first = await nonce();
    assert.match(first, /^[0-9]{1,20}$/);
    assert.equal(await styled(), '0px'); // the style element applies under its nonce
    await app.request('POST', '/url', { url: 'quorvane://localhost/no/such/page/' });
    const second = await nonce();
    assert.match(second, /^[0-9]{1,20}$/);
    assert.notEqual(first, second);
    assert.equal(await app.evaluate(async () => document.title), 'Quorvane');
    assert.equal(await styled(), '0px');
  } finally {
    await app.close();
  }
});

test('an unknown command is refused with its name; an ungranted operation is refused', async () => {
  const app = await startApp();
  try {
    const answers = await app.evaluate(async () => {
      const q = window.__QUORVANE__;
      const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e, type: typeof e }));
      return {
        unknown: await settle(q.invoke('no_such_command', {})),
        read: await settle(q.invoke('clipboard|read_text')),
      };
    });
    assert.deepEqual(answers.unknown, { err: 'Command no_such_command not found', type: 'string' });
    assert.equal(answers.read.type, 'string');
    assert.match(answers.read.err, /not allowed/);
  } finally {
    await app.close();
  }
});

test('local storage survives a restart, and destroying the window ends with exit code 0', async () => {
  const first = await startApp();
  const dirs = first.dirs;
  await first.evaluate(async () => localStorage.setItem('quorvane.test', 'kept'));
  // The driver loses the page with the window, so the call itself may fail.
  await first.evaluate(async () => window.__QUORVANE__.window.destroy()).catch(() => {});
  assert.equal(await first.exitCode(), 0);
  await first.close({ keepDirs: true });

  const second = await startApp({ dirs });
  try {
    assert.equal(await second.evaluate(async () => localStorage.getItem('quorvane.test')), 'kept');
  } finally {
    await second.close();
  }
});

test('the window cannot be made smaller than 620 × 560 but can grow without limit', async () => {
  const app = await startApp();
  try {
    // This program's own window as the window manager manages it (other tests share the display).
    const id = await managedWindowOf(app.pid());
    // The window manager applies a resize when it gets to it: wait for the size to change.
    const sizeAfter = async (width, height) => {
      const before = await app.evaluate(async () => window.__QUORVANE__.invoke('window|inner_size'));
      execFileSync('wmctrl', ['-i', '-r', id, '-e', `0,-1,-1,${width},${height}`]);
      for (let i = 0; i < 50; i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        const size = await app.evaluate(async () => window.__QUORVANE__.invoke('window|inner_size'));
        if (size.width !== before.width || size.height !== before.height) return size;
      }
      return before;
    };
    assert.deepEqual(await sizeAfter(300, 200), { width: 620, height: 560 });
    assert.deepEqual(await sizeAfter(1800, 1000), { width: 1800, height: 1000 });
  } finally {
    await app.close();
  }
});

test('a start that cannot open its window fails at once with its message, never with exit code 0', () => {
  const dirs = freshDirs();
  try {
    const run = spawnSync(PROGRAM, [], {
      env: { ...process.env, ...dirsEnv(dirs), DISPLAY: '', WAYLAND_DISPLAY: '' },
      encoding: 'utf8',
      timeout: 20000,
    });
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /^failed to start Quorvane: /m);
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
