// The accounts page in the real program, with a dozen accounts of the RFC 6238 test secrets:
// the three views and their clicks, a copy read back from the desktop's clipboard, hidden codes,
// the search and its highlight, filters and sorts, the menus, the edit sheet and groups, and a
// redraw that keeps the rows and the focus. (WebDriver's key presses reach this engine without
// their Shift, so typed texts are lower case.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { KEY, keys, type, pressInView as press, menuItem, until } from './input.js';
import { seedVault, rfcAccounts, codeAt, storedAccounts } from './seed-vault.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

let display = null; // the private display the program runs on

/** What the clipboard of the program's display holds in a target, or null. */
function clipboard(target = 'UTF8_STRING') {
  const env = { ...process.env, ...display.env };
  const read = spawnSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { encoding: 'utf8', timeout: 5000, env });
  return read.status === 0 ? read.stdout : null;
}

/** What the accounts page shows. */
function page(app) {
  return app.evaluate(async () => {
    const visible = (node) => !!node && node.getClientRects().length > 0;
    const texts = (css) => [...document.querySelectorAll(css)].filter(visible).map((n) => n.textContent.trim());
    const top = document.querySelector('#code .cellbox .cells');
    return {
      names: texts('#list .acct .name'),
      current: texts('#list .acct[aria-current="true"] .name'),
      copied: texts('#list .acct.copied .name'),
      grid: document.querySelector('#list .grid')?.className ?? '',
      top: visible(top) ? top.dataset.code : null,
      topName: visible(document.getElementById('code')) ? texts('#code h1')[0] : null,
      copyButton: texts('#copy')[0] ?? null,
      listCodes: [...document.querySelectorAll('#list .acct .cells')].map((n) => n.dataset.code),
      hits: texts('#list .hit'),
      chips: texts('#chips .chip'),
      pressed: texts('#chips .chip[aria-pressed="true"]'),
      add: document.getElementById('add').getAttribute('aria-label'),
      empty: texts('#list .empty h2, #list .empty p.sub'),
      menu: texts('.menu:popover-open button, .menu:popover-open p'),
      dialogs: texts('dialog[open] h2'),
      asked: texts('dialog[open] p.sub'),
      toasts: texts('#toasts .toast'),
      say: document.getElementById('say').textContent,
    };
  });
}

/** The account's code now and a moment ago (a step may turn between reading and checking). */
const codes = (account) => [codeAt(account), codeAt(account, Date.now() - 3000)];
const nameOf = (n) => `#list .acct[aria-label^="${n},"]`;

async function withPage(run, { accounts = rfcAccounts(), ui } = {}) {
  display = await startDisplay();
  const app = await startApp({ env: { ...NO_KEYRING, ...display.env } });
  try {
    await seedVault(app, accounts, { ui });
    await until(() => page(app), (p) => p.names.length === accounts.length && (/^\d+$/.test(p.top ?? '') || (p.listCodes.length > 0 && p.listCodes.every(Boolean))), 'the accounts');
    await run(app, accounts);
  } finally {
    await app.close();
    display.stop();
  }
}

test('tiles: the first click picks, the second copies to the clipboard marked secret; hidden codes reveal', { timeout: 180000 }, () =>
  withPage(async (app, accounts) => {
    const first = await page(app);
    // Favourites first (Google), then by name.
    assert.equal(first.names[0], 'Google');
    assert.equal(first.topName, 'Google');
    assert.equal(first.grid, 'grid tiles');
    const github = accounts[0];
    assert.ok(codes(accounts[1]).includes(first.top));

    await press(app, nameOf('GitHub'));
    const picked = await until(() => page(app), (p) => p.topName === 'GitHub', 'GitHub on top');
    assert.deepEqual(picked.current, ['GitHub']);
    assert.equal(clipboard(), null, 'the first click copies nothing');

    await press(app, nameOf('GitHub'));
    const copied = await until(() => page(app), (p) => p.copied.includes('GitHub'), 'the copied mark');
    assert.equal(copied.copyButton, 'Copied');
    const read = clipboard();
    assert.ok(codes(github).includes(read), `${read} is GitHub's code`);
    assert.equal(clipboard('x-kde-passwordManagerHint'), 'secret');
    await until(() => page(app), (p) => p.say === 'Copied the code for GitHub', 'the announcement');
    await until(() => page(app), (p) => p.copied.length === 0 && p.copyButton === 'Copy', 'the mark gone', 4000);

    await keys(app, [KEY.Control, 'e']);
    const hidden = await until(() => page(app), (p) => /^•+$/.test(p.top), 'the hidden code');
    assert.equal(hidden.top, '••••••');
    assert.equal(await app.evaluate(async () => document.getElementById('hide').getAttribute('aria-pressed')), 'true');
    await press(app, '#code .cellbox');
    await until(() => page(app), (p) => codes(github).includes(p.top), 'the revealed code');
  }));

test('list: one click copies; circles pick first; Enter in the search copies the code on top once', { timeout: 180000 }, () =>
  withPage(async (app, accounts) => {
    await press(app, '#view');
    await menuItem(app, 'List');
    const list = await until(() => page(app), (p) => p.grid === 'grid list', 'the list view');
    assert.equal(list.top, null, 'the list shows no code on top');
    const steam = accounts.find((a) => a.issuer === 'Steam');
    await until(() => page(app), (p) => p.listCodes.every((c) => /^\d+$/.test(c ?? '')), 'codes in every row');
    await press(app, nameOf('Steam'));
    await until(clipboard, (c) => codes(steam).includes(c), 'Steam copied with one click');

    await press(app, '#view');
    await menuItem(app, 'Circles');
    await until(() => page(app), (p) => p.grid === 'grid circles' && p.top !== null, 'the circles view');
    const dropbox = accounts.find((a) => a.issuer === 'Dropbox');
    await press(app, nameOf('Dropbox'));
    await until(() => page(app), (p) => p.topName === 'Dropbox', 'Dropbox on top');
    assert.ok(codes(steam).includes(clipboard()), 'picking copies nothing');

    await press(app, '#q');
    await type(app, 'drop');
    await keys(app, KEY.Enter);
    await until(clipboard, (c) => codes(dropbox).includes(c), 'Enter copied Dropbox');
  }));

test('search highlights with text only; filters, sorts and the empty states; the Add button turns into Clear search', { timeout: 180000 }, () => {
  const accounts = [...rfcAccounts(), { ...rfcAccounts(1)[0], id: 'markup', issuer: '<b>Bold</b> Co', accountName: '<img src=x onerror=alert(1)>' }];
  return withPage(async (app) => {
    await press(app, '#q');
    await type(app, 'hub');
    const found = await until(() => page(app), (p) => p.names.length === 1, 'one match');
    assert.deepEqual([found.names, found.hits, found.add], [['GitHub'], ['Hub'], 'Clear search']);

    await keys(app, [KEY.Control, 'a'], KEY.Backspace);
    await type(app, '<b>');
    const markup = await until(() => page(app), (p) => p.names.length === 1, 'the name with markup');
    assert.deepEqual([markup.names, markup.hits], [['<b>Bold</b> Co'], ['<b>']]);
    const tags = await app.evaluate(async () => document.querySelectorAll('#list .words b b, #list .words img').length);
    assert.equal(tags, 0, 'no element made from a name');

    await type(app, 'zzz');
    const none = await until(() => page(app), (p) => p.empty.length > 0, 'no matches');
    assert.deepEqual(none.empty, ['No matches', 'Nothing for “<b>zzz”.']);
    assert.notEqual(none.top, null, 'the code on top stays');

    await press(app, '#chips .chip:nth-child(2)');
    const favs = await until(() => page(app), (p) => p.pressed[0] === 'Favourites' && p.names.length === 1, 'the favourites');
    assert.deepEqual([favs.names, favs.add], [['Google'], 'Add account']);
    const games = await app.evaluate(async () => [...document.querySelectorAll('#chips .chip')].findIndex((c) => c.textContent === 'Games') + 1);
    await press(app, `#chips .chip:nth-child(${games})`);
    const grouped = await until(() => page(app), (p) => p.pressed[0] === 'Games', 'the Games group');
    assert.deepEqual(grouped.names, ['Discord', 'Steam']);

    await press(app, '#chips .chip:nth-child(1)');
    await press(app, '#view');
    await menuItem(app, 'Most used');
    // Favourites first, then the most used: Dropbox (10 uses), Cloudflare (9).
    const used = await until(() => page(app), (p) => p.names[1] === 'Dropbox', 'sorted by use');
    assert.deepEqual(used.names.slice(0, 3), ['Google', 'Dropbox', 'Cloudflare']);
    await press(app, '#view');
    await menuItem(app, 'Account');
    const byAccount = await until(() => page(app), (p) => p.names.length === accounts.length, 'sorted by account');
    const last = await until(() => page(app), (p) => p.names.at(-1) === 'Cloudflare', 'sorted by account name');
    assert.equal(byAccount.names[0], 'Google');
    assert.equal(last.names.at(-2), 'GitHub', 'octo@… before ops@…');
  }, { accounts });
});

test('the account menu, the edit sheet (Esc leaves nothing, Save keeps), a group renamed and deleted', { timeout: 180000 }, () =>
  withPage(async (app) => {
    await press(app, nameOf('Dropbox'), 2);
    const menu = await until(() => page(app), (p) => p.menu.length > 0, 'the account menu');
    assert.deepEqual(menu.menu, ['Copy code', 'Add to favourites', 'Edit…', 'Copy setup link…', 'Remove…']);
    await menuItem(app, 'Edit…');
    await until(() => page(app), (p) => p.dialogs.includes('Edit account'), 'the edit sheet');
    await press(app, 'dialog[open] input[aria-label="Service"]');
    await keys(app, [KEY.Control, 'a']);
    await type(app, 'changed');
    await keys(app, KEY.Escape);
    const left = await until(() => page(app), (p) => p.dialogs.length === 0, 'the sheet closed');
    assert.ok(left.names.includes('Dropbox') && !left.names.includes('changed'));

    await press(app, nameOf('Dropbox'), 2);
    await menuItem(app, 'Edit…');
    await until(() => page(app), (p) => p.dialogs.includes('Edit account'), 'the edit sheet');
    await press(app, 'dialog[open] input[aria-label="Service"]');
    await keys(app, [KEY.Control, 'a']);
    await type(app, 'box files');
    await press(app, 'dialog[open] input[aria-label="Website"]');
    await type(app, 'files.example');
    await press(app, 'dialog[open] input.new-group');
    await type(app, 'cloud');
    await press(app, 'dialog[open] input[aria-label="Search"]');
    await type(app, 'micro');
    await press(app, 'dialog[open] .hits .look[aria-label="Microsoft"]');
    await press(app, 'dialog[open] button[type="submit"]');
    const saved = await until(() => page(app), (p) => p.dialogs.length === 0 && p.toasts.includes('Saved'), 'saved');
    assert.ok(saved.names.includes('box files') && saved.chips.includes('cloud'));
    const stored = (await storedAccounts(app)).find((a) => a.id === 'seed-3');
    assert.deepEqual([stored.issuer, stored.site, stored.tags, stored.icon], ['box files', 'files.example', ['Work', 'cloud'], undefined]);

    const work = await app.evaluate(async () => [...document.querySelectorAll('#chips .chip')].findIndex((c) => c.textContent === 'Work') + 1);
    await press(app, `#chips .chip:nth-child(${work})`, 2);
    await menuItem(app, 'Rename…');
    await until(() => page(app), (p) => p.dialogs.includes('Rename group'), 'the rename dialog');
    await type(app, 'cloud');
    await keys(app, KEY.Enter);
    await until(() => page(app), (p) => p.dialogs.length === 1, 'refused');
    const refused = await app.evaluate(async () => document.querySelector('dialog[open] .note.bad').textContent);
    assert.equal(refused, 'There’s already a group with that name.');
    await keys(app, [KEY.Control, 'a']);
    await type(app, 'office');
    await keys(app, KEY.Enter);
    const renamed = await until(() => page(app), (p) => p.dialogs.length === 0 && p.chips.includes('office'), 'renamed');
    assert.ok(!renamed.chips.includes('Work'));

    const office = renamed.chips.indexOf('office') + 1;
    await press(app, `#chips .chip:nth-child(${office})`, 2);
    await menuItem(app, 'Delete group…');
    const asked = await until(() => page(app), (p) => p.dialogs.length === 1, 'the question');
    assert.deepEqual([asked.dialogs, asked.asked], [['Delete “office”?'], ['4 accounts leave the group. The accounts themselves stay.']]);
    await press(app, 'dialog[open] .btn.red');
    const deleted = await until(() => page(app), (p) => p.dialogs.length === 0 && !p.chips.includes('office'), 'deleted');
    assert.ok(deleted.toasts.includes('Group deleted'));
  }));

test('a redraw keeps the rows that did not change and the keyboard focus', { timeout: 180000 }, () =>
  withPage(async (app) => {
    const kept = await app.evaluate(async () => {
      const rows = [...document.querySelectorAll('#list .acct')];
      rows.forEach((row, i) => {
        row.seen = i;
      });
      document.querySelector('#list .acct[aria-label^="Steam,"]').focus();
      // Starring the account on top moves it up: the list redraws in a new order.
      document.querySelector('#code .act[aria-label="Favourite"]').click();
      await new Promise((resolve) => setTimeout(resolve, 600));
      const after = [...document.querySelectorAll('#list .acct')];
      return {
        same: after.filter((row) => row.seen !== undefined).length,
        total: after.length,
        focused: document.activeElement.getAttribute('aria-label'),
      };
    });
    // The starred account's row is built again (its star); every other row is the same node.
    assert.deepEqual([kept.same, kept.total], [11, 12]);
    assert.match(kept.focused, /^Steam,/);
  }));

test('a second copy moves the mark at once; a blank service is refused; a new group becomes the filter', { timeout: 180000 }, () =>
  withPage(async (app) => {
    await press(app, nameOf('GitHub'));
    await until(() => page(app), (p) => p.copied.join() === 'GitHub', 'GitHub marked');
    await press(app, nameOf('Steam'));
    await until(() => page(app), (p) => p.copied.join() === 'Steam', 'the mark moved to Steam');

    await press(app, nameOf('Steam'), 2);
    await menuItem(app, 'Edit…');
    await until(() => page(app), (p) => p.dialogs.includes('Edit account'), 'the edit sheet');
    await press(app, 'dialog[open] input[aria-label="Service"]');
    await keys(app, [KEY.Control, 'a'], KEY.Backspace);
    await press(app, 'dialog[open] button[type="submit"]');
    await until(() => app.evaluate(async () => document.querySelector('dialog[open] .note.bad')?.textContent), (t) => t === 'Give it a name.', 'the refusal');
    await keys(app, KEY.Escape);
    await until(() => page(app), (p) => p.dialogs.length === 0 && p.names.includes('Steam'), 'nothing changed');

    await press(app, '#chips .chip.add');
    await until(() => page(app), (p) => p.dialogs.includes('New group'), 'the group dialog');
    await type(app, 'travel');
    await keys(app, KEY.Enter);
    const made = await until(() => page(app), (p) => p.dialogs.length === 0 && p.pressed[0] === 'travel', 'the new group as the filter');
    assert.deepEqual(made.empty, ['Nothing in travel yet', 'Right-click an account, then Edit, to add it.']);
  }, { ui: { view: 'list' } }));
