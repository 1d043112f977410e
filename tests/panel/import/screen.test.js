// "Scan my screen" over a scripted host: whether it is offered, a declined
// or failed grab, a grab without a code, a setup code opening the found
// dialog, and a lock while the picture was read opening nothing.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S } from '../../../windows/panel/core/index.js';
import { setParts, resetParts } from '../../../windows/panel/app/parts.js';
import { canShareScreen, scanScreen, NOT_SHARED, NOTHING_IN_SIGHT } from '../../../windows/panel/import/screen.js';
import { openVault } from '../support/open-vault.js';

const LINK = 'otpauth://totp/ACME:me?secret=JBSWY3DPEHPK3PXP';
const PNG = btoa('not really a png');

/** An open vault on the main screen; the found dialogs opened and the sheet closes are recorded. */
async function screen({ grab, can }) {
  const v = await openVault();
  S.screen = 'main';
  v.host.commands['screen|grab'] = grab;
  if (can) v.host.commands['screen|can_grab'] = can;
  const found = [];
  resetParts();
  setParts({ foundSheet: (text, list) => found.push([text, list.length]) });
  const closes = [];
  return { v, found, closes, sheet: { close: (now) => closes.push(now) } };
}

describe('canShareScreen', () => {
  const cases = [
    ['the host can grab', async () => true, true],
    ['the host cannot', async () => false, false],
    ['the host fails', async () => { throw 'no'; }, false],
  ];
  for (const [what, can, offered] of cases) {
    it(`is ${offered} when ${what}`, async () => {
      await screen({ can });
      assert.equal(await canShareScreen(), offered);
    });
  }
});

describe('scanScreen', () => {
  it('reads the grabbed picture and opens the found dialog in place of the sheet', async () => {
    const s = await screen({ grab: async () => PNG });
    let given = null;
    await scanScreen(s.sheet, async (picture) => {
      given = [picture.type, await picture.text()];
      return LINK;
    });
    assert.deepEqual(given, ['image/png', 'not really a png']);
    assert.deepEqual([s.found, s.closes, s.v.seen.toasts], [[[LINK, 1]], [true], []]);
  });

  const said = [
    ['a declined share says nothing', async () => { throw 'The screen was not shared.'; }, async () => LINK, []],
    ['a failed grab names the system', async () => { throw 'The screen cannot be captured here.'; }, async () => LINK, [[NOT_SHARED, 'err']]],
    ['no code in sight', async () => PNG, async () => null, [[NOTHING_IN_SIGHT, 'err']]],
    ['a code that is no setup code', async () => PNG, async () => 'https://example.com', [['That QR code isn’t a two-factor setup code.', 'err']]],
    ['a picture that cannot be read', async () => PNG, async () => { throw new Error('the picture could not be decoded'); }, [['The picture could not be decoded.', 'err']]],
  ];
  for (const [what, grab, read, toasts] of said) {
    it(`${what}, and the sheet stays`, async () => {
      const s = await screen({ grab });
      await scanScreen(s.sheet, read);
      assert.deepEqual([s.v.seen.toasts, s.found, s.closes], [toasts, [], []]);
    });
  }

  it('opens nothing when the PIN screen came up while the picture was read', async () => {
    const s = await screen({ grab: async () => PNG });
    await scanScreen(s.sheet, async () => {
      S.pinLocked = true;
      return LINK;
    });
    assert.deepEqual([s.found, s.closes, s.v.seen.toasts], [[], [], []]);
    S.pinLocked = false;
  });
});
