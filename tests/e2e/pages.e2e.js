// The settings and information pages in the real program: what each page shows, the Help page's
// mail links and version chip, the backup reminder on the sidebar, and pictures of the sidebar
// (open, folded, narrow) and of every page in a light and a dark theme (in build/screens; the
// ones looked at and found right are kept in tests/e2e/reference).
import { test } from 'node:test';
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { withWindow } from './window-session.js';
import { press, until } from './input.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const PAGES = ['profile', 'look', 'security', 'sync', 'next', 'help', 'licenses'];

const pageOf = (app) =>
  app.evaluate(async () => {
    const page = document.getElementById('page');
    return {
      id: page.hidden ? '' : page.dataset.page,
      heading: page.querySelector('h1')?.textContent ?? '',
      current: document.querySelector('#side [aria-current="page"]')?.dataset.nav ?? '',
      groups: [...page.querySelectorAll('h3.group')].map((n) => n.textContent.trim()),
      text: page.textContent,
    };
  });

/** Opens a page as a person would: its sidebar button, or Help's "Licenses" link; then lets its entrance settle. */
async function open(app, id) {
  const page = await until(async () => {
    await app.evaluate(async (want) => {
      const button = document.querySelector(`#side [data-nav="${want}"]`);
      if (button) button.click();
      else [...document.querySelectorAll('#page .quiet')].find((n) => n.textContent === 'Licenses')?.click();
    }, id);
    return pageOf(app);
  }, (p) => p.id === id, `the ${id} page`);
  await sleep(700);
  return page;
}

test('each page shows its heading and groups, and the sidebar marks it', { timeout: 120000 }, () =>
  withWindow(async ({ app }) => {
    const expected = {
      profile: ['Profile', ['Picture', 'Name']],
      look: ['Appearance', ['Theme', 'Accounts', 'Window']],
      security: ['Security', ['Codes', 'Lock']],
      sync: ['Sync and backup', ['Sync', 'Backup']],
      next: ['What’s next', ['Building now', 'Up next', 'Later', 'Shipped']],
      help: ['Help and about', ['Say hi', 'Quick answers', 'Keys']],
      licenses: ['Licenses', ['Design', 'Libraries']],
    };
    for (const id of PAGES) {
      const page = await open(app, id);
      assert.equal(page.heading, expected[id][0]);
      assert.deepEqual(page.groups, expected[id][1], id);
      assert.equal(page.current, id === 'licenses' ? 'help' : id);
      assert.doesNotMatch(page.text, /Windows/, `${id} names Linux, not Windows`);
    }
    await open(app, 'help');
    const help = await app.evaluate(async () => ({
      chip: [...document.querySelectorAll('.letter .chip')].map((n) => n.textContent),
      mail: [...document.querySelectorAll('[data-mail]')].map((n) => n.dataset.mail),
    }));
    assert.deepEqual(help.chip, ['v2.3 · Linux', 'Check for updates']);
    assert.deepEqual(help.mail.map((m) => decodeURIComponent(m.split('subject=')[1])), [
      'Bug report: Quorvane 2.3 for Linux',
      'Feature request: Quorvane 2.3 for Linux',
    ]);
    // No feed is reachable in this run.
    await press(app, '.letter .chip.acc');
    await until(() => app.evaluate(async () => document.querySelector('.letter .chip.acc').textContent), (t) => t === 'Couldn’t check. Try again', 'the failed check');
  }));

test('a switch does not draw its page again under the pointer; an accent does', { timeout: 120000 }, () =>
  withWindow(async ({ app }) => {
    await open(app, 'security');
    await app.evaluate(async () => (document.querySelector('#page .col').dataset.mark = 'before'));
    await press(app, '#page [role="switch"]');
    await until(() => app.evaluate(async () => JSON.parse(localStorage.getItem('quorvane.ui.v1')).hideCodes), (v) => v === true, 'the switch stored');
    assert.equal(await app.evaluate(async () => document.querySelector('#page .col').dataset.mark), 'before');
    await open(app, 'look');
    await app.evaluate(async () => (document.querySelector('#page .col').dataset.mark = 'before'));
    await press(app, '.accent[aria-label="Coral"]');
    await until(() => app.evaluate(async () => document.querySelector('#page .col').dataset.mark ?? 'drawn'), (v) => v === 'drawn', 'the page drawn again');
    assert.equal(await app.evaluate(async () => document.querySelector('.accent[aria-checked="true"]').getAttribute('aria-label')), 'Coral');
  }));

test('pictures of the sidebar and of every page, light and dark', { timeout: 400000 }, () =>
  withWindow(async ({ app, id, x }) => {
    mkdirSync(PICTURES, { recursive: true });
    for (const theme of ['light', 'github']) {
      x('wmctrl', '-i', '-r', id, '-e', '0,0,0,1120,720');
      await app.evaluate(async (name) => {
        const ui = JSON.parse(localStorage.getItem('quorvane.ui.v1') ?? '{}');
        localStorage.setItem('quorvane.ui.v1', JSON.stringify({ ...ui, theme: name, rail: false, calm: true }));
        location.reload();
      }, theme);
      await until(() => app.evaluate(async () => document.documentElement.dataset.side === 'open' && !document.getElementById('app').hidden), Boolean, 'the main screen', 15000);
      for (const page of PAGES) {
        await open(app, page);
        await sleep(700);
        await app.screenshot(`${PICTURES}page-${page}-${theme}.png`);
      }
      await app.evaluate(async () => document.getElementById('fold').click());
      await sleep(600);
      await app.screenshot(`${PICTURES}side-folded-${theme}.png`);
      await app.evaluate(async () => document.getElementById('fold').click());
      x('wmctrl', '-i', '-r', id, '-e', '0,0,0,760,640');
      await until(() => app.evaluate(async () => document.documentElement.dataset.side), (s) => s === 'rail', 'narrow');
      await app.evaluate(async () => document.getElementById('fold').click());
      await sleep(600);
      await app.screenshot(`${PICTURES}side-narrow-${theme}.png`);
    }
  }));

test('the sync card in each of its states, and the backup dot that opening the page takes away', { timeout: 120000 }, () =>
  withWindow(async ({ app }) => {
    await app.loadModule('tests/e2e/pages/sync-entry.js');
    const card = (state) => app.evaluate(async (s) => __test__.syncCard(s), state);
    const cred = { email: 'ann@example.com', provider: 'github' };
    const cases = [
      [{}, { title: 'Sign in to sync', line: 'Your codes on every device.', buttons: [['GitHub', false], ['Google', false]], pill: 'Sign in to sync' }],
      [{ wait: { provider: 'google', error: '' } }, { title: 'Finish in your browser', line: 'Waiting for Google.', buttons: [['Cancel', false]] }],
      [{ wait: { provider: null, error: 'The browser sign-in was cancelled.' } }, { error: 'The browser sign-in was cancelled.', buttons: [['GitHub', false], ['Google', false]] }],
      [{ cred }, { title: 'ann@example.com', line: 'Signed in', buttons: [['Sync now', false]], pill: 'Synced', signOut: true }],
      [{ cred, sync: { busy: true } }, { line: 'Syncing…', buttons: [['Sync now', true]] }],
      [{ cred, sync: { join: { any: 1 } } }, { line: 'Your account holds another vault.', buttons: [['Join it', false]], pill: 'Sync needs you' }],
      [{ cred, sync: { error: 'Couldn’t reach the server.' } }, { line: 'Couldn’t reach the server.', buttons: [['Sync now', false]], pill: 'Sync needs you' }],
      [{ cred, sync: { error: 'You were signed out. Sign in again.' } }, { buttons: [['GitHub', false], ['Google', false]] }],
      [{ cred, sync: { lastSync: 20 * 1000 } }, { line: 'Updated just now' }],
      [{ cred, sync: { lastSync: 5 * 60000 } }, { line: 'Updated 5 min ago' }],
      [{ cred, sync: { lastSync: 150 * 60000 } }, { line: 'Updated 3 h ago' }],
    ];
    for (const [state, want] of cases) {
      const got = await card(state);
      for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${JSON.stringify(state)}: ${key}`);
    }

    // Three real accounts and no backup: the dot shows until the page is opened, and comes back with a fourth.
    assert.equal(await app.evaluate(async () => __test__.sidebarDot({ accounts: 3, backupSeen: 0 })), true);
    const opened = await card({ accounts: 3 });
    assert.deepEqual([opened.due, opened.dotAfter, opened.backupSeen], [true, false, 3]);
    assert.equal(await app.evaluate(async () => __test__.sidebarDot({ accounts: 3, backupSeen: 3 })), false);
    assert.equal(await app.evaluate(async () => __test__.sidebarDot({ accounts: 4, backupSeen: 3 })), true);
  }));
