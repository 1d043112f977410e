// Adding one account at a time, without the screens: the setup key's
// cleaning rule, a QR picture read into the found dialog, and what a
// dropped or pasted file leads to, over an open vault with the dialogs
// recorded.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S } from '../../../windows/panel/core/index.js';
import { setParts, resetParts } from '../../../windows/panel/app/parts.js';
import { cleanKey, keyIsGood, typedAccount, markOf } from '../../../windows/panel/import/key-sheet.js';
import { qrPicture, PICTURE_MAX_BYTES, PICTURE_MAX_PIXELS, UNREADABLE_PICTURE, PICTURE_TOO_LARGE } from '../../../windows/panel/import/add-sheet.js';
import { NO_CODE } from '../../../windows/panel/import/qr-text.js';
import { takeFile, DROPPED_TEXT_MAX_BYTES, CANT_READ } from '../../../windows/panel/backup/take-file.js';
import { NOT_A_BACKUP } from '../../../windows/panel/backup/restore.js';
import { openVault } from '../support/open-vault.js';

const LINK = 'otpauth://totp/ACME:me?secret=JBSWY3DPEHPK3PXP&issuer=ACME';

describe('the setup key', () => {
  it('is cleaned of spaces, dashes and "=" padding, upper-cased, and good only when it decodes to a byte or more', () => {
    const cases = [
      ['jbsw-y3dp ehpk\t3pxp==', 'JBSWY3DPEHPK3PXP', true],
      ['  GEZD GNBV  ', 'GEZDGNBV', true],
      ['MZXW6===', 'MZXW6', true],
      ['====', '', false],
      ['    ', '', false],
      ['JBSW1234', 'JBSW1234', false], // 1 is not base32
      ['JBSW=Y3DP', 'JBSW=Y3DP', false], // "=" inside stays and fails
      ['A', 'A', false], // fewer than 8 bits
    ];
    for (const [typed, key, good] of cases) {
      assert.equal(cleanKey(typed), key, typed);
      assert.equal(keyIsGood(cleanKey(typed)), good, typed);
    }
  });

  it('makes the typed account from trimmed inputs and the chosen settings', () => {
    const made = typedAccount({ service: ' ACME ', account: '', key: 'jbsw y3dp ehpk 3pxp=' }, { algorithm: 'SHA512', digits: 8, period: 60 });
    assert.deepEqual(made, { issuer: 'ACME', accountName: '', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA512', digits: 8, period: 60 });
  });

  it('keeps its picture for issuers without a mark that start alike, and changes it for a known service', () => {
    assert.equal(markOf(''), '');
    assert.equal(markOf('Zqxv one'), markOf('Zqxv two'));
    assert.notEqual(markOf('GitHub'), markOf('Gqxv'));
  });
});

/** An open vault on the main screen; found and import dialogs recorded. */
async function mainScreen() {
  const v = await openVault();
  S.screen = 'main';
  S.pinLocked = false;
  resetParts();
  const opened = [];
  setParts({
    foundSheet: (text, list) => opened.push(['found', text, list.length]),
    importSheet: (text) => opened.push(['import', text]),
  });
  return { v, opened };
}

/** A file that fails the test when it is read. */
const unread = (name, type, size) => ({ name, type, size, text: () => assert.fail(`${name} was read`), arrayBuffer: () => assert.fail(`${name} was read`) });

describe('qrPicture', () => {
  const cases = [
    ['a setup code opens the found dialog in place of the sheet', async () => LINK, [['found', LINK, 1]], [true], []],
    ['no code says so', async () => null, [], [], [[NO_CODE, 'err']]],
    ['a picture that cannot be decoded', async () => { throw new Error('bad image'); }, [], [], [[UNREADABLE_PICTURE, 'err']]],
  ];
  for (const [what, read, found, closes, toasts] of cases) {
    it(what, async () => {
      const { v, opened } = await mainScreen();
      const closed = [];
      await qrPicture(new Blob(['png']), { close: (now) => closed.push(now) }, read);
      assert.deepEqual([opened, closed, v.seen.toasts], [found, closes, toasts]);
    });
  }

  it('opens nothing when the PIN screen came up while the picture was read', async () => {
    const { v, opened } = await mainScreen();
    await qrPicture(new Blob(['png']), null, async () => {
      S.pinLocked = true;
      return LINK;
    });
    assert.deepEqual([opened, v.seen.toasts], [[], []]);
    S.pinLocked = false;
  });

  it('refuses a small file declaring more pixels than the cap before decoding it, and reads one at the cap', async () => {
    // A PNG's signature and header: the size it declares, nothing to decode.
    const png = (width, height) => {
      const head = new Uint8Array(33);
      head.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
      new DataView(head.buffer).setUint32(16, width);
      new DataView(head.buffer).setUint32(20, height);
      return new Blob([head], { type: 'image/png' });
    };
    const { v } = await mainScreen();
    await qrPicture(png(PICTURE_MAX_PIXELS / 4000 + 1, 4000), null, () => assert.fail('decoded'));
    assert.deepEqual(v.seen.toasts, [[PICTURE_TOO_LARGE, 'err']]);
    const read = [];
    await qrPicture(png(PICTURE_MAX_PIXELS / 4000, 4000), null, async () => read.push('read') && null);
    assert.deepEqual(read, ['read']);
  });

  it('refuses a picture over the size cap before reading it', async () => {
    const { v } = await mainScreen();
    await qrPicture(unread('big.png', 'image/png', PICTURE_MAX_BYTES + 1), null, () => assert.fail('read'));
    assert.deepEqual(v.seen.toasts, [[PICTURE_TOO_LARGE, 'err']]);
  });
});

describe('takeFile', () => {
  const text = (name, body, size = body.length) => ({ name, type: 'text/plain', size, text: async () => body });
  const cases = [
    ['a text file of any name holding links opens the import dialog', text('whatever.csv', `x ${LINK}\n`), [['import', `x ${LINK}\n`]], []],
    ['a text file just under the cap is still read', text('links.txt', LINK, DROPPED_TEXT_MAX_BYTES - 1), [['import', LINK]], []],
    ['a text file at the cap is not read', unread('links.txt', 'text/plain', DROPPED_TEXT_MAX_BYTES), [], [[CANT_READ, 'err']]],
    ['a file without links', text('notes.txt', 'hello'), [], [[CANT_READ, 'err']]],
    ['a backup by its name in any case, that is no backup', text('BACKUP.QUORVANE', '{"format": "other"}'), [], [[NOT_A_BACKUP, 'err']]],
    ['a picture over the cap', unread('shot.png', 'image/png', PICTURE_MAX_BYTES + 1), [], [[PICTURE_TOO_LARGE, 'err']]],
  ];
  for (const [what, file, opened, toasts] of cases) {
    it(what, async () => {
      const s = await mainScreen();
      await takeFile(file);
      assert.deepEqual([s.opened, s.v.seen.toasts], [opened, toasts]);
    });
  }

  const away = [
    ['the PIN screen is up', () => (S.pinLocked = true)],
    ['no vault is open', () => (S.unlocked = null)],
  ];
  for (const [what, arrange] of away) {
    it(`does nothing while ${what}`, async () => {
      const s = await mainScreen();
      arrange();
      await takeFile(unread('links.txt', 'text/plain', 10));
      assert.deepEqual([s.opened, s.v.seen.toasts], [[], []]);
      S.pinLocked = false;
    });
  }
});
