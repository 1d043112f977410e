// The desktop's light or dark preference reaches the page's prefers-color-scheme, live: from a
// stand-in settings portal on a private session bus (tests/e2e/helpers/settings-portal.py), and,
// with no portal, from GNOME's setting (GSettings, here its key-file store in the test's own
// folders). Light when neither says dark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshDirs, startApp } from './harness.js';
import { eventually } from './desktop.js';

const PORTAL = new URL('./helpers/settings-portal.py', import.meta.url).pathname;

function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')).trim());
    });
    stream.on('end', () => reject(new Error('ended before its first line')));
  });
}

/** A session bus of the test's own. */
async function privateBus() {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return { address: await firstLine(bus.stdout), stop: () => bus.kill('SIGTERM') };
}

const dark = (app) => app.evaluate(async () => matchMedia('(prefers-color-scheme: dark)').matches);
const becomes = (app, expected) => eventually(() => dark(app), (value) => value === expected, 10000);

test("the settings portal's colour scheme reaches the page, and its changes follow live", { timeout: 90000 }, async () => {
  const bus = await privateBus();
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, GSETTINGS_BACKEND: 'memory' };
  const portal = spawn('/usr/bin/python3', [PORTAL, '1'], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  let app;
  try {
    await firstLine(portal.stdout);
    app = await startApp({ env });
    assert.equal(await becomes(app, true), true, 'dark at start');
    for (const [scheme, expected] of [[2, false], [1, true], [0, false], [1, true]]) {
      portal.stdin.write(`${scheme}\n`);
      assert.equal(await becomes(app, expected), expected, `scheme ${scheme}`);
    }
  } finally {
    await app?.close();
    portal.kill('SIGTERM');
    bus.stop();
  }
});

test("with no portal, GNOME's colour-scheme setting is followed live; its default is light", { timeout: 90000 }, async () => {
  const bus = await privateBus();
  const dirs = freshDirs();
  const store = join(dirs.config, 'glib-2.0', 'settings');
  mkdirSync(store, { recursive: true });
  const setScheme = (value) => writeFileSync(join(store, 'keyfile'), `[org/gnome/desktop/interface]\ncolor-scheme='${value}'\n`);
  setScheme('prefer-dark');
  const app = await startApp({ dirs, env: { DBUS_SESSION_BUS_ADDRESS: bus.address, GSETTINGS_BACKEND: 'keyfile' } });
  try {
    assert.equal(await becomes(app, true), true, 'dark at start');
    for (const [value, expected] of [['prefer-light', false], ['prefer-dark', true], ['default', false]]) {
      setScheme(value);
      assert.equal(await becomes(app, expected), expected, value);
    }
  } finally {
    await app.close();
    bus.stop();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('with the theme "system" the page itself switches between Midnight and Light as the desktop does, without a reload', { timeout: 90000 }, async () => {
  const bus = await privateBus();
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, GSETTINGS_BACKEND: 'memory' };
  const portal = spawn('/usr/bin/python3', [PORTAL, '0'], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  let app;
  const variant = () => app.evaluate(async () => [document.documentElement.dataset.theme, document.documentElement.dataset.variant, window.samePage === true]);
  const shows = (expected) => eventually(variant, (value) => value[1] === expected, 10000);
  try {
    await firstLine(portal.stdout);
    app = await startApp({ env });
    await app.evaluate(async () => {
      window.samePage = true;
    });
    assert.deepEqual(await shows('light'), ['light', 'light', true], 'no stored theme: "system", light at start');
    portal.stdin.write('1\n');
    assert.deepEqual(await shows('oled'), ['dark', 'oled', true], 'Midnight, on the same page');
    portal.stdin.write('2\n');
    assert.deepEqual(await shows('light'), ['light', 'light', true]);
  } finally {
    await app?.close();
    portal.kill('SIGTERM');
    bus.stop();
  }
});
