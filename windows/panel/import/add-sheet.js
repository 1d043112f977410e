// The add sheet, the way in for one account at a time: the screen, the
// camera, a QR picture, a setup key or an import; and reading a QR picture
// from the picker, a drop or a paste into the found dialog.

import { friendly, toast } from '../core/index.js';
import { h, icon, openSheet } from '../kit/index.js';
import { keySheet, importSheet } from '../app/parts.js';
import { readQr } from './qr.js';
import { pictureSize } from './picture-size.js';
import { openFound, stillHere } from './qr-text.js';
import { pickFile } from './pick-file.js';
import { canShareScreen, scanScreen } from './screen.js';
import { cameraSheet } from './camera.js';

export const UNREADABLE_PICTURE = 'That picture couldn’t be opened.';
export const PICTURE_TOO_LARGE = 'The picture is too large.';
/** A picture file larger than this is refused before it is read (a 4K screenshot as PNG is a few MiB). */
export const PICTURE_MAX_BYTES = 32 * 1024 * 1024;
/** A picture declaring more pixels than this is refused before it is decoded (an 8K screen has 33 million); pasted ones have the same cap in the host. */
export const PICTURE_MAX_PIXELS = 40_000_000;

// Whether the host can take a picture of the screen does not change while the program runs.
let shareable = null;

/**
 * Reads a picture that should hold a QR code (from the picker, a drop or a
 * paste); on a setup code closes sheet at once and opens the found dialog.
 * Failures are error toasts and the sheet stays. A lock or a closed vault
 * while the picture was read opens nothing. read is the picture reader.
 * @param {Blob} picture
 * @param {{close: Function}|null} sheet
 */
export async function qrPicture(picture, sheet = null, read = readQr) {
  const here = stillHere();
  try {
    if (picture.size > PICTURE_MAX_BYTES) throw new Error(PICTURE_TOO_LARGE);
    const declared = pictureSize(new Uint8Array(await picture.arrayBuffer()));
    if (declared && declared.width * declared.height > PICTURE_MAX_PIXELS) throw new Error(PICTURE_TOO_LARGE);
    let text;
    try {
      text = await read(picture);
    } catch {
      throw new Error(UNREADABLE_PICTURE);
    }
    if (!here()) return;
    openFound(text, sheet);
  } catch (error) {
    if (here()) toast(friendly(error), 'err');
  }
}

/** The system's file picker for a picture; a chosen one is read as a QR picture. */
async function pickQrPicture(sheet) {
  const file = await pickFile('image/*');
  if (file) await qrPicture(file, sheet);
}

function choice(glyph, label, go) {
  return h('button.tap', { onclick: go }, h('span.tile-i', icon(glyph)), h('span', label));
}

/** Opens the add sheet. */
export async function addSheet() {
  shareable ??= canShareScreen();
  const screen = await shareable;
  if (!stillHere()() || document.querySelector('dialog.add[open]')) return null;
  let sheet = null;
  const first = h(
    'button.scan-way.tap',
    { onclick: () => (screen ? scanScreen(sheet) : pickQrPicture(sheet)) },
    h('span.qr-round', icon('b-qr-code')),
    h('span.grow', h('b', screen ? 'Scan my screen' : 'Open a QR picture'), h('span.sub', 'The QR code a site is showing you')),
    icon('b-caret-right', 'chev'),
  );
  const closeThen = (next) => () => {
    sheet.close(true);
    next();
  };
  sheet = openSheet({
    title: 'Add account',
    cls: 'add',
    body: [
      first,
      h('div.four',
        choice('b-camera', 'Camera', closeThen(cameraSheet)),
        choice('b-image', 'QR picture', () => pickQrPicture(sheet)),
        choice('b-key', 'Setup key', closeThen(keySheet)),
        choice('b-download-simple', 'Import', closeThen(() => importSheet(''))),
      ),
      h('p.cap.mid', 'A screenshot works too: Print Screen, then Ctrl V here.'),
    ],
  });
  return sheet;
}
