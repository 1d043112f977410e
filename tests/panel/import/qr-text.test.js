// What a decoded QR text holds and adding it, and the check that a flow
// resuming after a decode makes before it opens anything.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, setCloud, ALREADY_HERE } from '../../../windows/panel/core/index.js';
import { nextVaultGen } from '../../../windows/panel/core/state.js';
import {
  qrAccounts, addQrText, unsupportedNote, counterNote, stillHere, NO_CODE, NOT_SETUP,
} from '../../../windows/panel/import/qr-text.js';
import { DAMAGED } from '../../../windows/panel/import/transfer.js';
import { openVault } from '../support/open-vault.js';
import { entry, payload, transferLink } from './proto.js';

const SECRET = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
const transfer = (...entries) => transferLink(payload(...entries));
const md5 = entry({ secret: SECRET, issuer: 'M', algorithm: 4 });
const counter = entry({ secret: SECRET, issuer: 'C', type: 1 });
const good = (issuer) => entry({ secret: SECRET, issuer, name: `${issuer}:me` });

describe('qrAccounts', () => {
  it('gives the one account of a setup link, its scheme and type in any case', () => {
    assert.deepEqual(qrAccounts('OTPAUTH://TOTP/ACME:me?secret=JBSWY3DPEHPK3PXP'), [
      { issuer: 'ACME', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 },
    ]);
  });

  it('gives a transfer link\'s accounts with what it skipped', () => {
    const list = qrAccounts(transfer(good('A'), md5, counter, good('B')));
    assert.deepEqual([list.map((a) => [a.issuer, a.accountName]), list.unsupported, list.counterBased], [[['A', 'me'], ['B', 'me']], 1, 1]);
  });

  const refused = [
    ['no text', null, NO_CODE],
    ['the empty text', '', NO_CODE],
    ['a web address', 'https://example.com/', NOT_SETUP],
    ['a transfer link without data', 'otpauth-migration://offline', NOT_SETUP],
    ['a transfer link of MD5 accounts only', transfer(md5), 'Skipped 1 account that uses MD5 or another algorithm Quorvane can’t generate.'],
    ['a transfer link of counter-based accounts only', transfer(counter, counter), counterNote(2)],
    ['a damaged transfer link', transfer(good('A')).slice(0, -6), DAMAGED],
  ];
  for (const [what, text, sentence] of refused) {
    it(`refuses ${what}`, () => assert.throws(() => qrAccounts(text), { message: sentence }));
  }

  it('words skipped accounts for one and for many', () => {
    assert.equal(unsupportedNote(2), 'Skipped 2 accounts that use MD5 or another algorithm Quorvane can’t generate.');
    assert.equal(counterNote(1), 'Skipped 1 account that counts codes instead of timing them. Quorvane makes time-based codes only.');
  });
});

describe('addQrText', () => {
  async function vault() {
    const opened = await openVault({ wall: 1111111111000 });
    setCloud({ scheduleSync: () => {} });
    return opened;
  }

  it('imports a transfer link in no group and resolves to its summary', async () => {
    await vault();
    S.filter = { kind: 'tag', tag: 'Work' };
    assert.equal(await addQrText(transfer(good('A'), good('B'), md5)), 'Added 2 accounts from Google Authenticator. Skipped 1 using MD5 or another unsupported algorithm.');
    assert.deepEqual(S.accounts.map((a) => a.tags), [[], []]);
    await assert.rejects(addQrText(transfer(good('A'))), { message: 'Nothing new to add: 1 already here.' });
  });

  it('adds a setup link as one account in the shown group, and refuses it twice', async () => {
    await vault();
    S.filter = { kind: 'tag', tag: 'Work' };
    const link = 'otpauth://totp/ACME:me?secret=JBSWY3DPEHPK3PXP';
    assert.equal(await addQrText(link), undefined);
    assert.deepEqual(S.accounts.map((a) => [a.issuer, a.tags]), [['ACME', ['Work']]]);
    await assert.rejects(addQrText(link), { message: ALREADY_HERE });
  });
});

describe('stillHere', () => {
  it('holds while the same vault is open on the main screen, and not after a lock or a new vault', async () => {
    await openVault();
    S.screen = 'main';
    const open = stillHere();
    assert.equal(open(), true);
    S.pinLocked = true;
    assert.equal(open(), false);
    S.pinLocked = false;
    nextVaultGen();
    assert.equal(open(), false);
    assert.equal(stillHere()(), true);
  });
});
