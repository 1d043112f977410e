// The account rules, the size limit, and the list as the accounts page
// shows it (filter, search, the four sorts, favourites first). Runs in Node
// and in the web view, whose locale comparison may differ from Node's.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S } from '../../windows/panel/core/state.js';
import {
  isAccount, fits, tidyAccount, sameAccount, tagsOf, groupName, setBrandTable, MAX_RECORD_BYTES,
} from '../../windows/panel/core/accounts.js';
import { visibleAccounts, focusOf, backupDue, backupNudge } from '../../windows/panel/core/listing.js';
import { grouped, stepOf } from '../../windows/panel/core/codes.js';

const BASE = { id: 'x', issuer: 'ACME', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 };
const with_ = (changes) => ({ ...BASE, ...changes });
const text = (n, c = 'a') => c.repeat(n);

describe('isAccount', () => {
  const cases = [
    ['a plain account', BASE, true],
    ['no names at all', { secret: 'A', algorithm: 'SHA512', digits: 8, period: 1 }, true],
    ['null names, note and site', with_({ issuer: null, accountName: null, note: null, site: null }), true],
    ['digits and period as texts', with_({ digits: '8', period: '30' }), true],
    ['period as a numeric text with spaces and exponent', with_({ period: ' 3e1 ' }), true],
    ['period 300, names of 256, secret of 512, note of 20,000', with_({ period: 300, issuer: text(256), accountName: text(256), secret: text(512, 'A'), note: text(20000) }), true],
    ['a hue and no brand', with_({ icon: { hue: 4 } }), true],
    ['icon null', with_({ icon: null }), true],
    ['unknown members are fine', with_({ extra: [1, 2] }), true],
    ['null', null, false],
    ['a text', 'otpauth://totp/x', false],
    ['an array', [BASE], false],
    ['no secret', with_({ secret: undefined }), false],
    ['an empty secret', with_({ secret: '' }), false],
    ['a 513-character secret', with_({ secret: text(513, 'A') }), false],
    ['a 257-character issuer', with_({ issuer: text(257) }), false],
    ['a 257-character account name', with_({ accountName: text(257) }), false],
    ['an issuer that is a number', with_({ issuer: 5 }), false],
    ['a note of 20,001', with_({ note: text(20001) }), false],
    ['a site of 20,001', with_({ site: text(20001) }), false],
    ['algorithm in lower case', with_({ algorithm: 'sha1' }), false],
    ['algorithm MD5', with_({ algorithm: 'MD5' }), false],
    ['digits 7', with_({ digits: 7 }), false],
    ['digits as an empty text', with_({ digits: '' }), false],
    ['digits as a list', with_({ digits: [6] }), false],
    ['digits true', with_({ digits: true }), false],
    ['period 0', with_({ period: 0 }), false],
    ['period 301', with_({ period: 301 }), false],
    ['period 1.5', with_({ period: 1.5 }), false],
    ['period "abc"', with_({ period: 'abc' }), false],
    ['a hue of 5', with_({ icon: { hue: 5 } }), false],
    ['a hue of 1.5', with_({ icon: { hue: 1.5 } }), false],
    ['icon as a text', with_({ icon: 'github' }), false],
    ['a brand that is not a text', with_({ icon: { brand: 3 } }), false],
  ];
  for (const [name, value, expected] of cases) {
    it(`${expected ? 'takes' : 'refuses'} ${name}`, () => assert.equal(isAccount(value), expected));
  }

  it('with the brand table in place, takes only its keys as a picked mark', () => {
    setBrandTable({ github: ['GitHub', '181717', 'M0 0'] });
    try {
      assert.equal(isAccount(with_({ icon: { brand: 'github' } })), true);
      assert.equal(isAccount(with_({ icon: { brand: 'microsoft' } })), false);
      assert.equal(isAccount(with_({ icon: { brand: '__proto__' } })), false);
    } finally {
      setBrandTable(null);
    }
  });
});

describe('fits', () => {
  /** A record whose JSON is exactly n bytes, the note made of the given one-character text. */
  function sized(n, char = 'a') {
    const empty = JSON.stringify(with_({ note: '' })).length;
    const bytes = new TextEncoder().encode(char).length;
    const record = with_({ note: char.repeat(Math.floor((n - empty - 20) / bytes)) });
    record.pad = 'p'.repeat(n - new TextEncoder().encode(JSON.stringify(record)).length - ',"pad":""'.length);
    assert.equal(new TextEncoder().encode(JSON.stringify(record)).length, n);
    return record;
  }
  it('takes a record of exactly 14,500 bytes of JSON and refuses one of 14,501', () => {
    assert.equal(MAX_RECORD_BYTES, 14500);
    assert.equal(fits(sized(14500)), true);
    assert.equal(fits(sized(14501)), false);
  });
  it('counts UTF-8 bytes, not characters', () => {
    const wide = sized(14501, '€');
    assert.ok(JSON.stringify(wide).length < 14500, 'fewer characters than the limit');
    assert.equal(fits(wide), false);
    assert.equal(fits(sized(14500, '€')), true);
  });
  it('refuses what has no JSON', () => {
    const loop = with_({});
    loop.self = loop;
    assert.equal(fits(loop), false);
    assert.equal(fits(with_({ big: 1n })), false);
  });
});

describe('tidyAccount and sameAccount', () => {
  it('makes numeric texts numbers and absent or null names empty, keeping everything else', () => {
    const tidy = tidyAccount({ secret: 'A', algorithm: 'SHA1', digits: '8', period: ' 60 ', issuer: null, note: 'n', extra: 1 });
    assert.deepEqual(tidy, { secret: 'A', algorithm: 'SHA1', digits: 8, period: 60, issuer: '', accountName: '', note: 'n', extra: 1 });
  });
  it('tells accounts apart by secret, issuer and account name, case-sensitively', () => {
    assert.equal(sameAccount(BASE, { ...BASE, id: 'y', digits: 8 }), true);
    assert.equal(sameAccount(BASE, { ...BASE, issuer: 'acme' }), false);
    assert.equal(sameAccount(BASE, { ...BASE, secret: 'JBSWY3DPEHPK3PXQ' }), false);
    assert.equal(sameAccount({ secret: 'A', issuer: null }, { secret: 'A', issuer: '', accountName: '' }), true);
  });
  it('reads the groups from tags, or from the single tag of older vaults', () => {
    assert.deepEqual(tagsOf({ tags: ['Work', '', 3, 'Home'] }), ['Work', 'Home']);
    assert.deepEqual(tagsOf({ tag: 'Old' }), ['Old']);
    assert.deepEqual(tagsOf({ tags: [], tag: 'Old' }), []);
    assert.deepEqual(tagsOf({}), []);
  });
});

describe('group names', () => {
  const cases = [
    ['  Work  ', 'Work'],
    [text(45), text(40)],
    // Cut at 40, a space left at the end would not match the trimmed groups of the accounts.
    ['Work' + ' '.repeat(36) + 'X', 'Work'],
    // A character outside the BMP across the cut is dropped whole.
    [text(39) + '😀' + 'b', text(39)],
    ['   ', ''],
    [null, ''],
  ];
  for (const [typed, expected] of cases) {
    it(`${JSON.stringify(typed)} → ${JSON.stringify(expected)}`, () => assert.equal(groupName(typed), expected));
  }
});

describe('visibleAccounts', () => {
  const list = [
    { id: 'a1', issuer: 'beta', accountName: 'zed', uses: 3, tags: ['Work'] },
    { id: 'a2', issuer: 'Émile', accountName: 'amy', note: 'The WORKSHOP key', tags: [] },
    { id: 'a3', issuer: 'alpha', accountName: 'bob', favourite: true, uses: 3, tag: 'Home' },
    { id: 'a4', issuer: 'Beta', accountName: 'amy', uses: 10 },
    { id: 'a5', issuer: null, accountName: null, uses: 'many' },
    { id: 'a6', issuer: 'eve', accountName: 'carl', favourite: true, tags: ['Work'] },
  ];
  const ids = (accounts) => accounts.map((a) => a.id);
  function show({ sort = 'issuer', kind = 'all', tag = null, query = '' }) {
    S.accounts = list;
    S.ui.sort = sort;
    S.filter = { kind, tag };
    S.query = query;
    return ids(visibleAccounts());
  }

  // Favourites first (a3, a6), then the rest; texts in the locale's order, so
  // "Émile" sorts with the e's and case only breaks ties.
  const cases = [
    ['by name, ties by account', { sort: 'issuer' }, ['a3', 'a6', 'a5', 'a1', 'a4', 'a2']],
    ['by account name', { sort: 'account' }, ['a3', 'a6', 'a5', 'a2', 'a4', 'a1']],
    ['newest first', { sort: 'added' }, ['a6', 'a3', 'a5', 'a4', 'a2', 'a1']],
    ['most used, ties by name', { sort: 'used' }, ['a3', 'a6', 'a4', 'a1', 'a5', 'a2']],
    ['an unknown sort as by name', { sort: 'colour' }, ['a3', 'a6', 'a5', 'a1', 'a4', 'a2']],
    ['favourites only', { kind: 'fav' }, ['a3', 'a6']],
    ['one group', { kind: 'tag', tag: 'Work' }, ['a6', 'a1']],
    ['a group kept by an older vault in tag', { kind: 'tag', tag: 'Home' }, ['a3']],
    ['a search in lower case finds the group and a note in capitals', { query: 'work' }, ['a6', 'a1', 'a2']],
    ['a search ignores case and surrounding spaces', { query: '  BETA ' }, ['a1', 'a4']],
    ['a search with an accent finds the capital', { query: 'émi' }, ['a2']],
    ['a search spans service and account name', { query: 'beta amy' }, ['a4']],
    ['a search inside one group', { kind: 'tag', tag: 'Work', query: 'eve' }, ['a6']],
    ['a search that finds nothing', { query: 'zzz' }, []],
  ];
  for (const [name, options, expected] of cases) {
    it(name, () => assert.deepEqual(show(options), expected));
  }

  it('leaves the list itself in the order added', () => {
    show({ sort: 'used' });
    assert.deepEqual(ids(S.accounts), ['a1', 'a2', 'a3', 'a4', 'a5', 'a6']);
  });

  it('focuses the chosen account when listed, else the first, else none', () => {
    S.ui.focus = 'a4';
    assert.equal(focusOf(list).id, 'a4');
    S.ui.focus = 'gone';
    assert.equal(focusOf(list).id, 'a1');
    assert.equal(focusOf([]), null);
  });
});

describe('the backup reminder', () => {
  it('is due with real accounts and no backup, and nudges only past the count last seen', () => {
    S.ui.lastBackup = '';
    S.ui.backupSeen = 0;
    S.accounts = [{ id: 's', sample: true }];
    assert.deepEqual([backupDue(), backupNudge()], [false, false]);
    S.accounts.push({ id: 'r1' }, { id: 'r2' });
    assert.deepEqual([backupDue(), backupNudge()], [true, true]);
    S.ui.backupSeen = 2;
    assert.deepEqual([backupDue(), backupNudge()], [true, false]);
    S.ui.lastBackup = '2025-01-01T00:00:00.000Z';
    assert.deepEqual([backupDue(), backupNudge()], [false, false]);
  });
});

describe('codes on screen', () => {
  it('groups a code in two halves', () => {
    assert.equal(grouped('123456'), '123 456');
    assert.equal(grouped('12345678'), '1234 5678');
    assert.equal(grouped(undefined), '');
  });
  it('counts time steps as the codes engine does, periods given as texts too', () => {
    assert.equal(stepOf({ period: 30 }, 59999), 1);
    assert.equal(stepOf({ period: '30' }, 60000), 2);
    assert.equal(stepOf({ period: 60 }, 59999), 0);
    assert.equal(stepOf({ period: 0 }, 60000), -1);
  });
});
