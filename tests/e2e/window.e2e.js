// The window the page draws, in the real program under a window manager (openbox, on a private
// X display of the test's own, so that real pointer input reaches only this window): the
// window buttons, the drag strip, keep on top, start at login, the text size, Delete vault,
// the sidebar's folding, and "Restart to update" from a local signed feed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, rmdirSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { freshDirs } from './harness.js';
import { withWindow } from './window-session.js';
import { KEY, keys, press, until, whereIs } from './input.js';
import { startUpdateServer, updaterEnv } from './update-server/server.js';
import { makeKeyPair, sign, versionComment } from './update-server/minisign.js';

const ENTRY = 'autostart/dev.quorvane.desktop.desktop';

/** What the page shows: toasts, the open dialog, the window button's label, the sidebar mode. */
const shown = (app) =>
  app.evaluate(async () => ({
    toasts: [...document.querySelectorAll('#toasts .toast:not(.go)')].map((n) => n.textContent),
    dialog: document.querySelector('dialog[open]')?.getAttribute('aria-label') ?? '',
    max: document.getElementById('wc-max').getAttribute('aria-label'),
    side: document.documentElement.dataset.side,
    page: document.getElementById('page').hidden ? '' : document.getElementById('page').dataset.page,
  }));

/** Opens a page through its sidebar button. */
async function openPage(app, id) {
  await press(app, `#nav [data-nav="${id}"]`);
  await until(() => shown(app), (s) => s.page === id, `the ${id} page`);
}

/** The switch row with that label: its state, or null while it is not shown. */
const switchOf = (app, label) =>
  app.evaluate(async (text) => {
    const node = [...document.querySelectorAll('#page [role="switch"]')].find((n) => n.textContent.trim() === text);
    return node ? node.getAttribute('aria-checked') : null;
  }, label);

async function markSwitch(app, index) {
  await app.evaluate(async (i) => {
    for (const node of document.querySelectorAll('[data-pressing]')) node.removeAttribute('data-pressing');
    document.querySelectorAll('#page [role="switch"]')[i].setAttribute('data-pressing', '');
  }, index);
  return '[data-pressing]';
}

test('the window buttons minimise, maximise, restore and close the real window', { timeout: 120000 }, () =>
  withWindow(async ({ app, id, x, state, geometry }) => {
    assert.equal((await shown(app)).max, 'Maximise');
    await press(app, '#wc-max');
    await until(state, (s) => s.includes('_NET_WM_STATE_MAXIMIZED_VERT') && s.includes('_NET_WM_STATE_MAXIMIZED_HORZ'), 'maximised');
    await until(() => shown(app), (s) => s.max === 'Restore', 'the Restore button');
    await press(app, '#wc-max');
    await until(state, (s) => !s.includes('MAXIMIZED'), 'restored');
    await until(() => shown(app), (s) => s.max === 'Maximise', 'the Maximise button');

    await press(app, '#wc-min');
    await until(state, (s) => s.includes('_NET_WM_STATE_HIDDEN'), 'minimised');
    x('wmctrl', '-i', '-a', id);
    await until(state, (s) => !s.includes('_NET_WM_STATE_HIDDEN'), 'shown again');

    // The close goes through the real pointer: a driver's press would wait for an answer from a
    // program that is ending.
    const close = await whereIs(app, '#wc-close');
    // The window manager may still be placing the window it brought back: aim once it stands still.
    let last = null;
    const window = await until(async () => {
      await sleep(100);
      const now = geometry();
      const still = last && now.X === last.X && now.Y === last.Y;
      last = now;
      return still ? now : null;
    }, Boolean, 'the window at rest');
    x('xdotool', 'mousemove', window.X + close.x, window.Y + close.y);
    const pressed = Date.now();
    x('xdotool', 'click', 1);
    assert.equal(await app.exitCode(), 0);
    assert.ok(Date.now() - pressed < 1500, 'the page let the window go before the host’s limit');
  }));

test('the drag strip moves the window, and a button inside a drag region still takes its click', { timeout: 120000 }, () =>
  withWindow(async ({ app, x, geometry }) => {
    // The accounts page's header shows once there are accounts.
    await reduceMotion(app);
    await press(app, '#list button.link');
    await until(() => whereIs(app, '#hide'), Boolean, 'the accounts header');
    const before = geometry();
    // A real pointer: press on the top strip, move, let go.
    const strip = await app.evaluate(async () => {
      const box = document.getElementById('top').getBoundingClientRect();
      return { x: Math.round(box.left + 8), y: Math.round(box.top + 6) };
    });
    x('xdotool', 'mousemove', before.X + strip.x, before.Y + strip.y);
    x('xdotool', 'mousedown', 1);
    for (let step = 1; step <= 8; step++) {
      x('xdotool', 'mousemove', before.X + strip.x + step * 15, before.Y + strip.y + step * 8);
      await sleep(30);
    }
    x('xdotool', 'mouseup', 1);
    // The window manager may still be moving the window when it first reports a new place.
    let last = null;
    const moved = await until(async () => {
      await sleep(150);
      const now = geometry();
      const still = last && now.X === last.X && now.Y === last.Y && (now.X !== before.X || now.Y !== before.Y);
      last = now;
      return still ? now : null;
    }, Boolean, 'the window moved and at rest');
    assert.ok(Math.abs(moved.X - before.X - 120) <= 20 && Math.abs(moved.Y - before.Y - 64) <= 20, JSON.stringify({ before, moved }));

    // The hide button sits in the accounts page's header, itself a drag region.
    const hide = await app.evaluate(async () => {
      const box = document.getElementById('hide').getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
    });
    x('xdotool', 'mousemove', moved.X + hide.x, moved.Y + hide.y);
    x('xdotool', 'click', 1);
    await until(() => app.evaluate(async () => JSON.parse(localStorage.getItem('quorvane.ui.v1') ?? '{}').hideCodes), (v) => v === true, 'codes hidden by the click');
    const after = geometry();
    assert.deepEqual([after.X, after.Y], [moved.X, moved.Y], 'the click did not move the window');
  }));

test('keep on top and start at login act on the real window and desktop; a refused change shows the real state', { timeout: 120000 }, () => {
  const dirs = freshDirs();
  return withWindow(async ({ app, state }) => {
    await openPage(app, 'look');
    await press(app, await markSwitch(app, await switchIndex(app, 'Keep on top')));
    await until(state, (s) => s.includes('_NET_WM_STATE_ABOVE'), 'above the others');
    await press(app, await markSwitch(app, await switchIndex(app, 'Keep on top')));
    await until(state, (s) => !s.includes('_NET_WM_STATE_ABOVE'), 'no longer above');

    const entry = join(dirs.config, ENTRY);
    assert.equal(await until(() => switchOf(app, 'Open when Linux starts'), (v) => v !== null, 'the start-at-login switch'), 'false');
    await press(app, await markSwitch(app, await switchIndex(app, 'Open when Linux starts')));
    await until(async () => existsSync(entry), Boolean, 'the desktop file written');
    assert.match(readFileSync(entry, 'utf8'), /^Exec=/m);
    assert.equal(await switchOf(app, 'Open when Linux starts'), 'true');
    await press(app, await markSwitch(app, await switchIndex(app, 'Open when Linux starts')));
    await until(async () => !existsSync(entry), Boolean, 'the desktop file removed');

    // The folder cannot be made (a file stands in its place): the switch goes back to off and says why.
    const folder = join(dirs.config, 'autostart');
    rmdirSync(folder);
    writeFileSync(folder, '');
    try {
      await press(app, await markSwitch(app, await switchIndex(app, 'Open when Linux starts')));
      await until(() => shown(app), (s) => s.toasts.includes('Linux didn’t allow that.'), 'the refusal');
      await until(() => switchOf(app, 'Open when Linux starts'), (v) => v === 'false', 'the switch back off');
      assert.equal(existsSync(entry), false);
    } finally {
      unlinkSync(folder);
    }
  }, { dirs }).finally(() => rmSync(dirs.base, { recursive: true, force: true, maxRetries: 5 }));
});

function switchIndex(app, label) {
  return app.evaluate(async (text) => [...document.querySelectorAll('#page [role="switch"]')].findIndex((n) => n.textContent.trim() === text), label);
}

test('the Size buttons zoom the page, stop at the ends and go back to 100%', { timeout: 120000 }, () =>
  withWindow(async ({ app }) => {
    await openPage(app, 'look');
    const base = await app.evaluate(async () => innerWidth);
    const ratio = async () => base / (await app.evaluate(async () => innerWidth));
    // The pointer's coordinates are the view's own: at a zoom, the page's pixels times the zoom.
    const tap = async (css) => {
      // Aimed once the button's place and the zoom read the same twice: the page may still be
      // laid out again after the last zoom.
      let last = '';
      const [point, zoom] = await until(async () => {
        const now = await Promise.all([whereIs(app, css), ratio()]);
        const same = JSON.stringify(now) === last;
        last = JSON.stringify(now);
        return same ? now : null;
      }, Boolean, `${css} at rest`);
      await press(app, { x: Math.round(point.x * zoom), y: Math.round(point.y * zoom) });
    };
    const stepper = () => app.evaluate(async () => [...document.querySelectorAll('.stepper button')].map((b) => [b.textContent, b.disabled]));
    await press(app, '.stepper [aria-label="Bigger"]');
    await until(ratio, (r) => Math.abs(r - 1.1) < 0.01, 'the view at 110%');
    assert.deepEqual((await until(stepper, (s) => s[1][0] === '110%', 'the size shown'))[1], ['110%', false]);
    // Each press waits for the zoom before it, so the pointer finds the button where it is drawn.
    for (const [size, was] of [[100, 110], [90, 100], [80, 90]]) {
      await tap('.stepper [aria-label="Smaller"]');
      // A press made while the page was being drawn again after the last zoom can be lost (its
      // button replaced between pointer down and up): pressed again if nothing happened.
      const after = await until(stepper, (s) => s[1][0] !== `${was}%`, `the size after ${was}%`, 2000).catch(() => null);
      if (!after) await tap('.stepper [aria-label="Smaller"]');
      await until(stepper, (s) => s[1][0] === `${size}%`, `the size at ${size}%`);
      await until(ratio, (r) => Math.abs(r - size / 100) < 0.01, `the view at ${size}%`);
    }
    assert.deepEqual((await stepper())[0][1], true, 'Smaller is off at 80%');
    await tap('.stepper .size');
    await until(ratio, (r) => Math.abs(r - 1) < 0.01, 'the view at 100%');
    assert.deepEqual((await shown(app)).toasts, [], 'the stepper shows no message');
  }));

test('Delete vault counts down from 5, can be kept, and then erases the vault', { timeout: 120000 }, () =>
  withWindow(async ({ app }) => {
    await openPage(app, 'security');
    const button = () => app.evaluate(async () => {
      const b = document.querySelector('dialog[open] .btn.red');
      return b ? [b.textContent, b.disabled] : null;
    });
    await press(app, '#page .row.danger');
    assert.deepEqual(await until(button, Boolean, 'the dialog'), ['Delete vault in 5', true]);
    assert.equal((await shown(app)).dialog, 'Delete this vault?');
    await until(button, (b) => b?.[0] === 'Delete vault in 4', 'the count at 4', 3000);
    // Kept: the count stops with the dialog.
    await keys(app, KEY.Escape);
    await until(button, (b) => b === null, 'the dialog closed');

    await press(app, '#page .row.danger');
    await until(button, (b) => b?.[0] === 'Delete vault in 2', 'the count at 2', 6000);
    assert.equal((await button())[1], true, 'not yet pressable');
    const ready = await until(button, (b) => b?.[0] === 'Delete vault', 'the button ready', 4000);
    assert.equal(ready[1], false);
    await press(app, 'dialog[open] .btn.red');
    await until(() => app.evaluate(async () => !document.getElementById('lock').hidden && localStorage.getItem('quorvane.vault.v1') === null), Boolean, 'the vault erased, the door shown');
    assert.ok((await shown(app)).toasts.includes('Vault deleted'));
  }));

test('the sidebar folds by choice, folds by itself when narrow, and lies over the page until a click elsewhere', { timeout: 120000 }, () =>
  withWindow(async ({ app, id, x }) => {
    await reduceMotion(app);
    assert.equal((await shown(app)).side, 'open');
    await keys(app, [KEY.Control, 'b']);
    await until(() => shown(app), (s) => s.side === 'rail', 'folded');
    assert.equal(await app.evaluate(async () => JSON.parse(localStorage.getItem('quorvane.ui.v1')).rail), true);
    await press(app, '#fold');
    await until(() => shown(app), (s) => s.side === 'open', 'open again', 15000);

    x('wmctrl', '-i', '-r', id, '-e', '0,-1,-1,800,640');
    await until(() => shown(app), (s) => s.side === 'rail', 'folded in a narrow window');
    await press(app, '#fold');
    await until(() => shown(app), (s) => s.side === 'over', 'over the page');
    await press(app, '#list');
    await until(() => shown(app), (s) => s.side === 'rail', 'folded by a click elsewhere');
  }));

/**
 * Turns on Reduce motion and reloads: buttons glide in and the fold button glides as the sidebar
 * folds, and on a busy machine the glides' frames can come too slowly to tell where they stop.
 */
async function reduceMotion(app) {
  await app.evaluate(async () => {
    const ui = JSON.parse(localStorage.getItem('quorvane.ui.v1') ?? '{}');
    localStorage.setItem('quorvane.ui.v1', JSON.stringify({ ...ui, calm: true }));
    location.reload();
  });
  await until(() => app.evaluate(async () => !document.getElementById('app').hidden && document.documentElement.classList.contains('calm')), Boolean, 'the main screen, calm', 15000);
}

/** A test installer: records that it ran. */
function recordingInstaller(record) {
  return Buffer.from(`#!/bin/sh\necho ran > '${record}'\n`);
}

test('an update from the signed feed shows "Restart to update"; a failing final save stops it, then it installs', { timeout: 150000 }, async () => {
  const server = await startUpdateServer();
  const key = makeKeyPair();
  const dirs = freshDirs();
  const tmp = join(dirs.base, 'tmp');
  mkdirSync(tmp, { recursive: true, mode: 0o700 });
  const record = join(dirs.base, 'installer-record');
  const installer = recordingInstaller(record);
  server.serve('/files/2.4.0', installer);
  server.setFeed({
    version: '2.4.0',
    platforms: { 'linux-x86_64-run': { url: server.url('/files/2.4.0'), signature: sign(key, installer, versionComment('2.4.0')) } },
  });
  try {
    await withWindow(async ({ app }) => {
      const update = () => app.evaluate(async () => {
        const b = document.getElementById('update');
        return b.hidden ? null : [b.textContent.trim(), b.title];
      });
      // The first check runs 5 s after start.
      assert.deepEqual(await until(update, Boolean, 'the update button', 20000), ['Restart to update', 'Quorvane 2.4 is ready']);

      await app.evaluate(async () => {
        const real = Storage.prototype.setItem;
        window.__realSetItem = real;
        Storage.prototype.setItem = function refuse(name, value) {
          if (name === 'quorvane.vault.v1') throw new DOMException('full', 'QuotaExceededError');
          return real.call(this, name, value);
        };
      });
      await press(app, '#update');
      await until(() => shown(app), (s) => s.toasts.some((t) => t.startsWith('The update didn’t start: your vault couldn’t be saved')), 'the reason');
      assert.deepEqual(await until(update, (u) => u?.[0] === 'Restart to update', 'the button usable again'), ['Restart to update', 'Quorvane 2.4 is ready']);
      assert.equal(app.hasEnded(), false);
      assert.equal(existsSync(record), false);

      await app.evaluate(async () => {
        Storage.prototype.setItem = window.__realSetItem;
      });
      await press(app, '#update').catch(() => {});
      assert.equal(await app.exitCode(), 0);
      await until(async () => existsSync(record), Boolean, 'the installer ran', 10000);
    }, { dirs, env: updaterEnv(server, key.publicKey, tmp) });
  } finally {
    await server.close();
    rmSync(key.dir, { recursive: true, force: true });
    rmSync(dirs.base, { recursive: true, force: true, maxRetries: 5 });
  }
});
