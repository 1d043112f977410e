// Where the QR search looks and in what order, and real decoding of QR
// pictures made here (light-on-dark, turned, small in a 4K screenshot, two
// in one picture), with the decoder itself and a canvas-like scaler.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { lookSize, tileRows, searchQr, jsQR, jsQRReady } from '../../../windows/panel/import/qr.js';
import { picture, qrPicture, turned, place, scaled } from './pictures.js';

const LINK = 'otpauth://totp/ACME:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME';
const OTHER = 'otpauth://totp/Other:you?secret=GEZDGNBVGY3TQOJQ';

/** Runs the search over pic as the page does, recording each look's rectangle and the pauses between them. */
async function search(pic) {
  await jsQRReady();
  const looks = [];
  let pauses = 0;
  const text = await searchQr(pic.width, pic.height, (rect) => {
    looks.push(rect);
    const { W, H } = lookSize(rect.w, rect.h);
    return jsQR(scaled(pic, rect, W, H), W, H);
  }, async () => (pauses += 1));
  return { text, looks, pauses };
}

const round = (rect) => Object.values(rect).map((v) => Math.round(v));

describe('the search geometry', () => {
  it('reads a source rectangle at most 1600 px on its longer side, never scaled up, never 0 high', () => {
    assert.deepEqual(lookSize(3840, 2160), { W: 1600, H: 900 });
    assert.deepEqual(lookSize(600, 400), { W: 600, H: 400 });
    assert.deepEqual(lookSize(5000, 1), { W: 1600, H: 1 });
  });

  it('lays overlapping tiles over a 4K screenshot, rows top to bottom', () => {
    assert.deepEqual(tileRows(3840, 2160, 2).flat().map(round), [
      [0, 0, 2400, 1350], [1440, 0, 2400, 1350], [0, 810, 2400, 1350], [1440, 810, 2400, 1350],
    ]);
    const three = tileRows(3840, 2160, 3);
    assert.deepEqual(three.map((row) => row.map((t) => round(t).slice(0, 2))), [
      [[0, 0], [1047, 0], [2095, 0]], [[0, 589], [1047, 589], [2095, 589]], [[0, 1178], [1047, 1178], [2095, 1178]],
    ]);
    assert.deepEqual(round(three[0][0]).slice(2), [1745, 982]);
  });

  it('makes one look at a small picture without a code, and 14 with a pause between each at a large one', async () => {
    assert.deepEqual(await search(picture(600, 400)), { text: null, looks: [{ x: 0, y: 0, w: 600, h: 400 }], pauses: 0 });
    const wide = await search(picture(5000, 1));
    assert.deepEqual([wide.text, wide.looks.length, wide.pauses], [null, 14, 13]);
  });
});

describe('reading QR pictures', () => {
  it('reads a dark-on-light and a light-on-dark code in one look', async () => {
    for (const invert of [false, true]) {
      const { text, looks } = await search(qrPicture(LINK, { invert }));
      assert.deepEqual([text, looks.length], [LINK, 1], `inverted: ${invert}`);
    }
  });

  it('reads a code turned by 30 degrees', async () => {
    assert.equal((await search(turned(qrPicture(LINK), 30))).text, LINK);
  });

  it('finds a code too small for the whole look of a 4K screenshot in a tile', async () => {
    const code = qrPicture(LINK, { module: 2 });
    const shot = place(picture(3840, 2160, 240), code, 3840 - code.width - 20, 2160 - code.height - 20);
    const { text, looks } = await search(shot);
    assert.equal(text, LINK);
    assert.ok(looks.length > 1, 'the whole look alone could not read it');
  });

  it('reads one of two codes in one screenshot, in the whole look or in a tile', async () => {
    for (const x of [1600, 700]) {
      const two = place(place(picture(1920, 1080), qrPicture(LINK), 10, 10), qrPicture(OTHER), x, 10);
      assert.ok([LINK, OTHER].includes((await search(two)).text), `second code at ${x}`);
    }
  });
});
