// The accounts page with many accounts and with accounts being added, in the real program: rows
// far down are laid out only near the screen, yet a press after a scroll lands on the row it
// aims at in every view; an added account takes its place in the order, is picked and pointed
// out, and the sample accounts leave with the rows gliding to their new places.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { KEY, keys, type, press, pressInView, menuItem, until } from './input.js';
import { seedVault, rfcAccounts, RFC_SEEDS } from './seed-vault.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
const ENTRY = 'tests/e2e/pages/accounts-page-entry.js';
const link = (issuer) => `otpauth://totp/${encodeURIComponent(issuer)}:ada?secret=${RFC_SEEDS.SHA1[1]}&issuer=${encodeURIComponent(issuer)}`;

async function withApp(run) {
  const display = await startDisplay();
  const app = await startApp({ env: { ...NO_KEYRING, ...display.env } });
  try {
    await run(app);
  } finally {
    await app.close();
    display.stop();
  }
}

const picked = (app) => app.evaluate(async () => document.querySelector('#list .acct[aria-current="true"]')?.dataset.id ?? null);

test('with 1,000 accounts a press after a scroll lands on the row it aims at, in each view', { timeout: 600000 }, () =>
  withApp(async (app) => {
    const accounts = rfcAccounts(1000);
    await seedVault(app, accounts, { ui: { view: 'list', copyOnClick: false } });
    await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n === 1000, 'the rows', 60000);
    for (const view of ['List', 'Tiles', 'Circles']) {
      await app.evaluate(async (label) => {
        document.getElementById('view').click();
        [...document.querySelectorAll('.menu:popover-open button')].find((b) => b.textContent.trim() === label).click();
      }, view);
      await until(() => app.evaluate(async () => document.querySelector('#list .grid')?.className), (c) => c === `grid ${view.toLowerCase()}`, `the ${view} view`);
      // Far jumps down and back up: each row is measured in the same moment it is scrolled to,
      // before any frame lays the rows around it out.
      for (const i of [517, 998, 250, 3, 760]) {
        const id = accounts[i].id;
        const at = await app.evaluate(async (wanted) => {
          const row = document.querySelector(`#list .acct[data-id="${wanted}"]`);
          row.scrollIntoView({ block: 'center' });
          const box = row.getBoundingClientRect();
          return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
        }, id);
        await press(app, at);
        await until(() => picked(app), (got) => got === id, `${view}: the press on ${id}`);
        const under = await app.evaluate(async (point) => document.elementFromPoint(point.x, point.y)?.closest('.acct')?.dataset.id ?? null, at);
        assert.equal(under, id, `${view}: the row stays under the pointer once drawn`);
      }
    }
    const filled = await app.evaluate(async () => [document.querySelectorAll('#list .acct').length, document.querySelectorAll('#list .acct .name').length]);
    assert.equal(filled[0], 1000);
    assert.ok(filled[1] < 1000, `rows far from any scroll stay unfilled (${filled[1]} filled)`);
  }));

test('an added account takes its place, is picked and pointed out; the samples leave and the rows glide', { timeout: 300000 }, () =>
  withApp(async (app) => {
    await app.loadModule(ENTRY);
    const call = (name, ...args) => app.evaluate(async (fn, rest) => globalThis.__test__[fn](...rest), name, args);
    await call('openEmpty');
    const samples = await call('samples');
    assert.ok(samples.length >= 5);

    // The first real account while samples show: every sample leaves, the new row glides from
    // where it stood among them to the top, it is the picked one and carries the spark.
    // (Its name sorts after every sample's.)
    const first = await call('add', link('Zulu'));
    assert.deepEqual([first.names, first.samples], [['Zulu'], 0]);
    assert.deepEqual(first.current, [first.id]);
    assert.equal(first.top, 'Zulu');
    assert.ok(first.motion[0].includes('glide'), `the row glides to its place: ${JSON.stringify(first.motion)}`);
    assert.ok(first.spark && first.inView);
    await until(() => call('sparkOn', first.id), (on) => on === false, 'the spark gone after 2.6 s', 8000);

    // Among many accounts: it appears at its place in the order (by name), is scrolled
    // into view, picked and pointed out; no other account leaves.
    await call('addQuietly', Array.from({ length: 59 }, (_, i) => link(`Acct ${String(i).padStart(2, '0')}`)));
    const later = await call('add', link('Zebra'));
    assert.equal(later.names.length, 61);
    assert.deepEqual(later.names.slice(-2), ['Zebra', 'Zulu']);
    assert.deepEqual(later.current, [later.id]);
    assert.equal(later.top, 'Zebra');
    assert.ok(later.spark && later.inView, 'the new row is scrolled into view and carries the spark');
    assert.ok(later.motion.slice(0, 24).every((m) => m.includes('fade')), 'the accounts shown anew come in');
  }));

test('the edit sheet saves to the record in the account\'s place now, and says so when the account went', { timeout: 300000 }, () =>
  withApp(async (app) => {
    await app.loadModule(ENTRY);
    const call = (name, ...args) => app.evaluate(async (fn, rest) => globalThis.__test__[fn](...rest), name, args);
    await call('openEmpty');
    await call('addQuietly', [link('Alpha'), link('Bravo')]);
    const service = 'dialog[open] input[aria-label="Service"]';
    const editAs = async (id, pulled, to) => {
      await pressInView(app, `#list .acct[data-id="${id}"]`, 2);
      await menuItem(app, 'Edit…');
      await until(() => app.evaluate(async (css) => !!document.querySelector(css), service), Boolean, 'the edit sheet');
      await call('replaceRecord', id, pulled); // a sync pull while the sheet is open
      await pressInView(app, service);
      await keys(app, [KEY.Control, 'a']);
      await type(app, to);
      await pressInView(app, 'dialog[open] button[type="submit"]');
    };
    const sheetOpen = () => app.evaluate(async () => !!document.querySelector('dialog[open]'));

    // Replaced: the person's edit lands on the new record, which keeps what the pull changed.
    // (Typed text arrives in lower case.)
    await editAs('quiet-0', { accountName: 'pulled' }, 'renamed');
    await until(sheetOpen, (open) => !open, 'the sheet closed');
    assert.deepEqual(await call('records'), [{ issuer: 'Bravo', accountName: 'ada' }, { issuer: 'renamed', accountName: 'pulled' }]);

    // Removed: nothing is saved and the sheet says why.
    await editAs('quiet-1', null, 'lost');
    const said = await until(() => app.evaluate(async () => document.querySelector('dialog[open] .note.bad')?.textContent), Boolean, 'the sheet\'s message');
    assert.equal(said, 'That account is no longer in your vault.');
    assert.deepEqual(await call('records'), [{ issuer: 'renamed', accountName: 'pulled' }]);
  }));

test('in the list, rows away from the screen take the code they missed once they come near', { timeout: 300000 }, () =>
  withApp(async (app) => {
    await app.loadModule(ENTRY);
    const call = (name, ...args) => app.evaluate(async (fn, rest) => globalThis.__test__[fn](...rest), name, args);
    await call('openEmpty');
    await call('addQuietly', Array.from({ length: 80 }, (_, i) => link(`Row ${String(i).padStart(2, '0')}`)));
    await call('showView', 'list');
    const digits = await until(() => call('shownCode', 'quiet-0'), (code) => /^\d{6}$/.test(code ?? ''), 'the first row\'s code', 10000);
    const scrollTo = (top) => app.evaluate(async (to) => { document.getElementById('list').scrollTop = to; }, top);

    // Far down, every code changes as a tick changes them (hidden here): the first row is far away.
    await scrollTo(1e6);
    await until(() => call('shownCode', 'quiet-79'), Boolean, 'the last row filled in', 10000);
    await call('hideCodes');
    await until(() => call('shownCode', 'quiet-79'), (code) => code === '••••••', 'the last row hidden');

    // Back at the top, the first row shows what it missed.
    await scrollTo(0);
    assert.equal(await until(() => call('shownCode', 'quiet-0'), (code) => code !== digits, 'the first row caught up', 10000), '••••••');
  }));
