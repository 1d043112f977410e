// The profile on screen in the real program: the "Make it yours" sheet a new vault opens with,
// the Profile page (a name refused and saved, an avatar chosen, the sidebar following), and
// pictures of both in a light and a dark theme (in build/screens; the ones looked at and found
// right are kept in tests/e2e/reference).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { withWindow } from './window-session.js';
import { KEY, keys, press, type, until } from './input.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const DARK = { light: ['light', 'light'], github: ['dark', 'github'] };

const seen = (app) =>
  app.evaluate(async () => ({
    sheet: document.querySelector('dialog.mine[open] h2')?.textContent ?? '',
    avatars: [...document.querySelectorAll('[role="radiogroup"][aria-label="Avatar"] [role="radio"]')].map((b) => [b.getAttribute('aria-label'), b.getAttribute('aria-checked')]),
    said: document.querySelector('.name-form .said')?.textContent ?? '',
    save: document.querySelector('.name-form button[type="submit"]')?.disabled ?? null,
    toasts: [...document.querySelectorAll('#toasts .toast span')].map((n) => n.textContent),
    name: document.querySelector('#me .me-name')?.textContent ?? '',
    sideArt: document.querySelector('#me .disc img')?.getAttribute('src')?.slice(-80) ?? '',
    page: document.getElementById('page').hidden ? '' : document.getElementById('page').textContent,
  }));

/** Shows the page in a theme without reloading it (the root's theme attributes, as the theme switch sets them). */
const theme = (app, id) =>
  app.evaluate(async ([kind, variant]) => {
    document.documentElement.setAttribute('data-theme', kind);
    document.documentElement.setAttribute('data-variant', variant);
  }, DARK[id]);

test('a new vault asks for a picture and a name once; the Profile page changes both', { timeout: 180000 }, () =>
  withWindow(async ({ app, x, id }) => {
    mkdirSync(PICTURES, { recursive: true });
    x('wmctrl', '-i', '-r', id, '-e', '0,0,0,1120,720');
    await sleep(700);
    const first = await seen(app);
    assert.equal(first.sheet, 'Make it yours');
    assert.deepEqual(first.avatars.map(([label]) => label), Array.from({ length: 12 }, (_, i) => `Avatar ${i + 1}`));
    assert.deepEqual(first.avatars.filter(([, on]) => on === 'true'), [['Avatar 7', 'true']]);
    assert.equal(first.save, true, 'nothing typed: nothing to save');

    await press(app, 'dialog.mine [aria-label="Avatar 3"]');
    await sleep(400);
    for (const name of ['light', 'github']) {
      await theme(app, name);
      await sleep(300);
      await app.screenshot(`${PICTURES}make-it-yours-${name}.png`);
    }
    await theme(app, 'light');

    // A name with a hyphen, then a good one typed with "@" and capitals: the sheet closes with a greeting.
    await press(app, 'dialog.mine input');
    await type(app, 'ann-b');
    await press(app, 'dialog.mine button[type="submit"]');
    await until(() => seen(app), (s) => s.said === 'Use letters, numbers and _ only.', 'the rule');
    await app.evaluate(async () => {
      const input = document.querySelector('dialog.mine input');
      input.select();
    });
    await type(app, '@Ann_B');
    await until(() => seen(app), (s) => s.said === '', 'the rule cleared by typing');
    await press(app, 'dialog.mine button[type="submit"]');
    const greeted = await until(() => seen(app), (s) => !s.sheet && s.toasts.includes('Hi, ann_b'), 'the greeting');
    assert.equal(greeted.name, 'ann_b');

    // The Profile page: the chosen avatar checked; another one chosen shows in the sidebar too.
    await app.evaluate(async () => document.querySelector('#side [data-nav="profile"]').click());
    const page = await until(() => seen(app), (s) => s.page.includes('Picture'), 'the Profile page');
    assert.deepEqual(page.avatars.filter(([, on]) => on === 'true'), [['Avatar 3', 'true']]);
    assert.match(page.page, /ann_b/);
    assert.match(page.page, /Use a photo/);
    assert.match(page.page, /Sign in and your picture and name follow you to your phone\./);
    assert.equal(page.save, true, 'the current name: nothing to save');
    const sideBefore = page.sideArt;
    await press(app, '#page [aria-label="Avatar 10"]');
    const chosen = await until(() => seen(app), (s) => s.avatars.some(([l, on]) => l === 'Avatar 10' && on === 'true'), 'the new avatar');
    assert.notEqual(chosen.sideArt, sideBefore);
    assert.equal(chosen.avatars.filter(([, on]) => on === 'true').length, 1);

    await press(app, '#page input');
    await app.evaluate(async () => document.querySelector('#page input').select());
    await type(app, 'ab');
    await press(app, '#page button[type="submit"]');
    await until(() => seen(app), (s) => s.said === 'Use at least 3 characters.', 'the rule');
    await app.evaluate(async () => document.querySelector('#page input').select());
    await type(app, 'ann_c');
    await app.evaluate(async () => document.activeElement.blur());
    await sleep(700);
    for (const name of ['light', 'github']) {
      await theme(app, name);
      await sleep(300);
      await app.screenshot(`${PICTURES}profile-page-${name}.png`);
    }
    await theme(app, 'light');
    await press(app, '#page button[type="submit"]');
    const saved = await until(() => seen(app), (s) => s.toasts.includes('Saved') && s.name === 'ann_c', 'saved');
    assert.equal(saved.save, true);

    // The avatar grid is one tab stop whose arrow keys choose: along the row, and a row up.
    const focused = () => app.evaluate(async () => document.activeElement?.getAttribute('aria-label') ?? '');
    await app.evaluate(async () => document.querySelector('#page [aria-label="Avatar 10"]').focus());
    await keys(app, KEY.ArrowRight);
    await until(() => seen(app), (s) => s.avatars.some(([l, on]) => l === 'Avatar 11' && on === 'true'), 'the next avatar');
    assert.equal(await focused(), 'Avatar 11');
    await keys(app, KEY.ArrowUp);
    await until(() => seen(app), (s) => s.avatars.some(([l, on]) => l === 'Avatar 5' && on === 'true'), 'the avatar a row up');
    assert.equal(await focused(), 'Avatar 5');
    assert.deepEqual(await app.evaluate(async () => [...document.querySelectorAll('#page .person')].filter((b) => b.tabIndex === 0).map((b) => b.getAttribute('aria-label'))), ['Avatar 5']);
  }, { keepSheet: true }));
