// Finding and decoding QR codes in pictures, offline: the decoder (jsQR)
// is given the whole picture first, then, for a large picture that held no
// code, overlapping tiles of it, each scaled on its own so that a small code
// in a big screenshot gets enough pixels. The window gets a painted frame
// between looks, so reading a 4K screenshot never holds it for long.

import { nextPaint } from '../kit/motion.js';

export const QR_MAX_SIDE = 1600;
export const QR_TILING_MIN_SIDE = 900;
export const QR_TILE_GRIDS = Object.freeze([2, 3]);
export const QR_TILE_OVERLAP = 0.4;

let decoder = null;

/** Loads the decoder library; the page pays for it on its first picture, not at start-up. */
export async function jsQRReady() {
  decoder ??= (await import('jsqr')).default;
  return decoder;
}

/**
 * The decoded text of a QR code in RGBA pixels (4 bytes a pixel, row by
 * row), dark-on-light and light-on-dark both tried; null when none.
 * Call jsQRReady first.
 */
export function jsQR(pixels, width, height) {
  const found = decoder(pixels, width, height, { inversionAttempts: 'attemptBoth' });
  return found?.data ? found.data : null;
}

/** The size a source rectangle is read at: its longer side at most QR_MAX_SIDE, never scaled up, never 0. */
export function lookSize(w, h) {
  const k = Math.min(1, QR_MAX_SIDE / Math.max(w, h));
  return { W: Math.max(1, Math.round(w * k)), H: Math.max(1, Math.round(h * k)) };
}

/**
 * The tile rows of an n by n grid over a width by height picture: neighbours
 * overlap by QR_TILE_OVERLAP of a tile, so a code cut by one tile's edge
 * lies whole in the next. Rows top to bottom, tiles left to right.
 */
export function tileRows(width, height, n) {
  const pw = width / ((1 - QR_TILE_OVERLAP) * n + QR_TILE_OVERLAP);
  const ph = height / ((1 - QR_TILE_OVERLAP) * n + QR_TILE_OVERLAP);
  const rows = [];
  for (let r = 0; r < n; r++) {
    const row = [];
    for (let c = 0; c < n; c++) row.push({ x: ((width - pw) * c) / (n - 1), y: ((height - ph) * r) / (n - 1), w: pw, h: ph });
    rows.push(row);
  }
  return rows;
}

/**
 * The search over a width by height picture: look(rect) reads one source
 * rectangle and gives its text or null; pause() is awaited between two
 * looks. The whole picture first; tiles only when it held nothing and its
 * longer side is at least QR_TILING_MIN_SIDE. At most 14 looks.
 */
export async function searchQr(width, height, look, pause) {
  const whole = look({ x: 0, y: 0, w: width, h: height });
  if (whole || Math.max(width, height) < QR_TILING_MIN_SIDE) return whole;
  for (const n of QR_TILE_GRIDS) {
    for (const row of tileRows(width, height, n)) {
      for (const tile of row) {
        await pause();
        const text = look(tile);
        if (text) return text;
      }
    }
  }
  return null;
}

/**
 * The text of the first QR code found in a picture (a file or other blob,
 * or an image bitmap), or null. Fails when the picture can't be decoded as
 * an image. The bitmap is closed afterwards in every case.
 * @param {Blob|ImageBitmap} picture
 */
export async function readQr(picture) {
  const bitmap = picture instanceof Blob ? await createImageBitmap(picture) : picture;
  try {
    await jsQRReady();
    await nextPaint(); // decoding the picture held the thread: the window paints before the first look
    const canvas = document.createElement('canvas');
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const look = ({ x, y, w, h }) => {
      const { W, H } = lookSize(w, h);
      canvas.width = W;
      canvas.height = H;
      ctx.drawImage(bitmap, x, y, w, h, 0, 0, W, H);
      return jsQR(ctx.getImageData(0, 0, W, H).data, W, H);
    };
    return await searchQr(bitmap.width, bitmap.height, look, nextPaint);
  } finally {
    bitmap.close?.();
  }
}
