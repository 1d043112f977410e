// Importing a text of setup and transfer links into an open vault that saves
// for real, and the sentence that sums an import up.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, setCloud } from '../../../windows/panel/core/index.js';
import { importLinks, importSummary, linksIn, NO_LINKS } from '../../../windows/panel/import/links.js';
import { keptVault } from '../../../windows/panel/core/vault-store.js';
import { readStoredEnvelope } from '../../../windows/panel/core/save-queue.js';
import { openVault } from '../support/open-vault.js';
import { entry, payload, transferLink } from './proto.js';

const link = (issuer, secret = 'JBSWY3DPEHPK3PXP') => `otpauth://totp/${issuer}:me?secret=${secret}&issuer=${issuer}`;
const SECRET = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];

async function vault(accounts = []) {
  const opened = await openVault({ accounts, wall: 1111111111000 });
  opened.syncs = 0;
  setCloud({ scheduleSync: () => (opened.syncs += 1) });
  return opened;
}

const stored = async () => (await keptVault(readStoredEnvelope())).data.accounts;

describe('importLinks', () => {
  it('imports links split by any whitespace, skips ones already here, saves once and shows the accounts', async () => {
    const v = await vault([{ id: 'old', issuer: 'B', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, favourite: false, tags: [] }]);
    S.filter = { kind: 'tag', tag: 'Work' };
    const result = await importLinks(`Here they are: ${link('A')}\t${link('B')}\n\n${link('C')} ${link('A')}`);
    assert.deepEqual(result, { added: 2, repeats: 2, unreadable: 0, unsupported: 0, counterBased: 0 });
    const names = S.accounts.map((a) => a.issuer);
    assert.deepEqual(names, ['B', 'A', 'C']);
    const added = S.accounts[1];
    assert.deepEqual([added.tags, added.favourite, added.updatedAt, S.ui.focus], [[], false, 1111111111000, added.id]);
    assert.deepEqual((await stored()).map((a) => a.issuer), ['B', 'A', 'C']);
    assert.deepEqual([v.syncs, v.calls.shown], [2, 1]);
    assert.ok(S.codes.get(added.id), 'the new codes are made at once');
    assert.equal(importSummary(result), 'Added 2 accounts. Skipped 2 already here.');
  });

  it('counts broken links, broken accounts, unsupported and counter-based entries, and keeps going', async () => {
    await vault();
    const transfer = transferLink(payload(
      entry({ secret: SECRET, issuer: 'T1', name: 'x', algorithm: 4 }),
      entry({ secret: SECRET, issuer: 'T2', name: 'x', type: 1 }),
      entry({ secret: SECRET, issuer: 'T3', name: 'x' }),
      entry({ secret: SECRET, issuer: 'T4', name: 'x', algorithm: 2, digits: 2 }),
    ));
    const damaged = transferLink(payload(entry({ secret: SECRET, issuer: 'Cut' })).slice(0, 9));
    const text = [
      'OTPAUTH://TOTP/Caps:me?secret=JBSWY3DPEHPK3PXP', // scheme and type in capitals
      'otpauth://totp/Bad:me?secret=1234', // not base32
      `otpauth://totp/Long:me?secret=JBSWY3DPEHPK3PXP&issuer=${'L'.repeat(300)}`, // breaks the account rules
      'otpauth://hotp/Count:me?secret=JBSWY3DPEHPK3PXP&counter=1',
      damaged,
      transfer,
      `word${link('Glued')}`, // not a piece of its own
    ].join('\n');
    const result = await importLinks(text);
    assert.deepEqual(result, { added: 3, repeats: 0, unreadable: 3, unsupported: 1, counterBased: 2 });
    assert.deepEqual(S.accounts.map((a) => [a.issuer, a.algorithm, a.digits]), [['Caps', 'SHA1', 6], ['T3', 'SHA1', 6], ['T4', 'SHA256', 8]]);
    assert.equal(importSummary(result, ' from Google Authenticator'),
      'Added 3 accounts from Google Authenticator. Skipped 3 unreadable, 1 using MD5 or another unsupported algorithm, 2 counter-based.');
  });

  it('adds the same new link once and saves nothing when nothing was added', async () => {
    const v = await vault();
    const once = await importLinks(`${link('A')} ${link('A')}`);
    assert.deepEqual([once.added, once.repeats], [1, 1]);
    const saved = v.local.map.get('quorvane.vault.v1');
    const again = await importLinks(link('A'));
    assert.deepEqual([again.added, again.repeats], [0, 1]);
    assert.equal(v.local.map.get('quorvane.vault.v1'), saved);
    assert.equal(v.calls.shown, 1);
  });

  it('fails when the text holds no link of its own', async () => {
    await vault();
    for (const text of ['', 'nothing here', 'seeotpauth://totp/A:me?secret=JBSWY3DPEHPK3PXP']) {
      await assert.rejects(importLinks(text), { message: NO_LINKS });
    }
  });
});

describe('linksIn', () => {
  it('finds the links the import takes, which is what the import dialog counts', () => {
    const cases = [
      [`a\t${link('A')}  otpauth-migration://offline?data=x\n`, [link('A'), 'otpauth-migration://offline?data=x']],
      ['OTPAUTH://TOTP/A:me?secret=JBSWY3DPEHPK3PXP', ['OTPAUTH://TOTP/A:me?secret=JBSWY3DPEHPK3PXP']],
      // Glued to a word or a comma, a link is not a piece of its own: nothing to import, so nothing counted.
      [`x,${link('A')}`, []],
      [`see${link('A')}`, []],
      ['otpauth:/totp/A', []],
      ['', []],
      [null, []],
    ];
    for (const [text, links] of cases) assert.deepEqual(linksIn(text), links, String(text));
  });
});

describe('a failed save', () => {
  it('fails the import and leaves none of its accounts in memory, nor the focus on one', async () => {
    const v = await vault([{ id: 'old', issuer: 'Old', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, favourite: false, tags: [] }]);
    S.ui.focus = 'old';
    v.local.refuseWrites = true;
    await assert.rejects(importLinks(`${link('A')} ${link('B')}`), { message: 'Could not save. Storage is unavailable.' });
    assert.deepEqual([S.accounts.map((a) => a.issuer), S.ui.focus, S.codes.size], [['Old'], 'old', 1]);
    assert.equal(v.calls.shown, 0);
  });
});

describe('importSummary', () => {
  const r = (counts) => ({ added: 0, repeats: 0, unreadable: 0, unsupported: 0, counterBased: 0, ...counts });
  const sentences = [
    [r({ added: 1 }), '', 'Added 1 account'],
    [r({ added: 3 }), ' from Google Authenticator', 'Added 3 accounts from Google Authenticator'],
    [r({ added: 3, repeats: 1 }), ' from Google Authenticator', 'Added 3 accounts from Google Authenticator. Skipped 1 already here.'],
  ];
  for (const [result, from, sentence] of sentences) {
    it(`says "${sentence}"`, () => assert.equal(importSummary(result, from), sentence));
  }

  const nothing = [
    [r(), 'Nothing new to add.'],
    [r({ repeats: 2, unreadable: 1 }), 'Nothing new to add: 2 already here, 1 unreadable.'],
    [r({ counterBased: 1 }), 'Nothing new to add: 1 counter-based.'],
  ];
  for (const [result, sentence] of nothing) {
    it(`fails with "${sentence}"`, () => assert.throws(() => importSummary(result), { message: sentence }));
  }
});
