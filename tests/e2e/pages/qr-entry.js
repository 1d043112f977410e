// Loaded into the real page by the QR reading test and benchmark: pictures
// made here drawn into PNG files with the page's canvas, read by readQr, and
// how long the window's thread was held in one piece while it read.
import { readQr, jsQR, jsQRReady } from '../../../windows/panel/import/qr.js';
import { picture, qrPicture, turned, place } from '../../panel/import/pictures.js';

export const LINK = 'otpauth://totp/ACME:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME';
export const OTHER = 'otpauth://totp/Other:you?secret=GEZDGNBVGY3TQOJQ';

/** The pictures by name, as RGBA. */
const PICTURES = {
  plain: () => place(picture(600, 400), qrPicture(LINK), 100, 20),
  inverted: () => qrPicture(LINK, { invert: true }),
  turned: () => turned(qrPicture(LINK), 30),
  small4k: () => {
    const code = qrPicture(LINK, { module: 2 });
    return place(picture(3840, 2160, 240), code, 3840 - code.width - 20, 2160 - code.height - 20);
  },
  empty4k: () => picture(3840, 2160, 240),
  two: () => place(place(picture(1920, 1080), qrPicture(LINK), 10, 10), qrPicture(OTHER), 700, 10),
};

/** A picture as a PNG file, drawn by the page's own canvas. */
async function pngOf(pic) {
  const canvas = document.createElement('canvas');
  canvas.width = pic.width;
  canvas.height = pic.height;
  canvas.getContext('2d').putImageData(new ImageData(pic.data, pic.width, pic.height), 0, 0);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

/** Runs work while a zero-delay timer chain notes the longest gap in which the thread answered nothing. */
async function timed(work) {
  let longest = 0;
  let last = performance.now();
  let running = true;
  const beat = () => {
    const at = performance.now();
    longest = Math.max(longest, at - last);
    last = at;
    if (running) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  const started = performance.now();
  try {
    return { value: await work(), ms: performance.now() - started };
  } finally {
    running = false;
    beat();
    Object.assign(timed, { longest });
  }
}

/** Reads the named picture from a PNG file: its text, the time taken and the longest hold of the thread. */
export async function readPicture(name) {
  const file = await pngOf(PICTURES[name]());
  const { value, ms } = await timed(() => readQr(file));
  return { text: value, ms: Math.round(ms), longest: Math.round(timed.longest) };
}

/** readQr of something that is no picture: its failure, as text. */
export async function readBroken() {
  try {
    return { text: await readQr(new Blob(['no picture here'], { type: 'image/png' })) };
  } catch (error) {
    return { failed: String(error?.name ?? error) };
  }
}

/** readQr of an image bitmap: the text, and whether the bitmap was closed afterwards. */
export async function readBitmap() {
  const bitmap = await createImageBitmap(await pngOf(PICTURES.plain()));
  const text = await readQr(bitmap);
  return { text, closed: bitmap.width === 0 };
}

/** How long the steps of one look at a 4K picture hold the thread: decoding the file, drawing, reading pixels, the decoder. */
export async function lookCost() {
  const file = await pngOf(PICTURES.empty4k());
  let at = performance.now();
  const lap = () => {
    const was = at;
    at = performance.now();
    return Math.round(at - was);
  };
  const bitmap = await createImageBitmap(file);
  const decode = lap();
  await jsQRReady();
  const setUp = lap();
  const canvas = document.createElement('canvas');
  canvas.width = 1600;
  canvas.height = 900;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(bitmap, 0, 0, 3840, 2160, 0, 0, 1600, 900);
  const draw = lap();
  const pixels = ctx.getImageData(0, 0, 1600, 900).data;
  const read = lap();
  jsQR(pixels, 1600, 900);
  const decoder = lap();
  bitmap.close();
  return { decode, setUp, draw, read, decoder };
}

/** The longest hold of the thread while a 4K PNG file becomes an image bitmap and is drawn once. */
export async function decodeHold() {
  const file = await pngOf(PICTURES.empty4k());
  const canvas = document.createElement('canvas');
  canvas.width = 16;
  canvas.height = 9;
  const { ms } = await timed(async () => {
    const bitmap = await createImageBitmap(file);
    canvas.getContext('2d').drawImage(bitmap, 0, 0, 16, 9);
    bitmap.close();
  });
  return { ms: Math.round(ms), longest: Math.round(timed.longest) };
}
