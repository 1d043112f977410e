// Loaded into the real page by the profile's end-to-end tests: the profile's own functions over
// the real host's cloud commands, for an account minted by the cloud stand-in. A fresh copy of
// the core (its own state) whose toasts are recorded. Every function answers JSON.
import { S, PHOTO_KEY, OLD_NAMES_KEY, setScreens, readLocal } from '../../../windows/panel/core/index.js';
import { newSignIn } from '../../../windows/panel/cloud/transport.js';
import { saveUsername, setAvatar, setPhoto, profileSync, pushPicture } from '../../../windows/panel/cloud/profile.js';
import { photoFrom } from '../../../windows/panel/app/profile-page.js';

const toasts = [];
setScreens({ toast: (message, kind = 'ok') => toasts.push([message, kind]) });

/** Signs this copy in to an account: {uid, refreshToken}. */
export function signIn({ uid, refreshToken }) {
  S.syncCred = { uid, refreshToken, email: 'me@example.com', provider: 'github' };
  S.sync.token = '';
  S.sync.expires = 0;
  newSignIn();
  return true;
}

export function signOut() {
  S.syncCred = null;
  return true;
}

/** The profile as this device holds it, and the toasts shown since the last call. */
export function state() {
  const shown = toasts.splice(0);
  return {
    username: S.ui.username,
    pending: S.ui.usernamePending,
    avatar: S.ui.avatar,
    stamp: S.ui.profileStamp,
    photo: readLocal(PHOTO_KEY) ?? '',
    oldNames: JSON.parse(readLocal(OLD_NAMES_KEY) ?? '[]'),
    toasts: shown,
  };
}

export const save = (typed) => saveUsername(typed);
export const sync = () => profileSync();
export const push = () => pushPicture();
export function avatar(n) {
  setAvatar(n);
  return true;
}

// A picture drawn in the page: random noise (which no encoder shrinks much) of w × h, or the
// given coloured bands ([x, width, colour]; the rest transparent), as PNG.
async function picture({ width, height, noise = false, bands = [] }) {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d');
  if (noise) {
    const pixels = ctx.createImageData(width, height);
    for (let i = 0; i < pixels.data.length; i += 65536) crypto.getRandomValues(pixels.data.subarray(i, Math.min(pixels.data.length, i + 65536)));
    for (let i = 3; i < pixels.data.length; i += 4) pixels.data[i] = 255;
    ctx.putImageData(pixels, 0, 0);
  }
  for (const [x, w, colour] of bands) {
    ctx.fillStyle = colour;
    ctx.fillRect(x, 0, w, height);
  }
  return canvas.convertToBlob({ type: 'image/png' });
}

// The colour at (x, y) of a base64 JPEG, and its size.
async function look(jpeg, points) {
  const bytes = Uint8Array.from(atob(jpeg), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const ctx = canvas.getContext('2d');
  ctx.drawImage(bitmap, 0, 0);
  return {
    width: bitmap.width,
    height: bitmap.height,
    colours: points.map(([x, y]) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)]),
  };
}

/**
 * A picture made from spec as the profile photo, as choosePhoto makes it: the picture's size as
 * base64 before, the photo's after, and what the photo looks like at the points asked.
 */
export async function usePicture(spec, points = []) {
  const blob = await picture(spec);
  const before = Math.ceil(blob.size / 3) * 4;
  const jpeg = await photoFrom(blob);
  setPhoto(jpeg);
  return { before, after: jpeg.length, ...(await look(jpeg, points)) };
}

/** What photoFrom makes of bytes that are no picture: the error's text. */
export async function notAPicture() {
  try {
    await photoFrom(new Blob([new Uint8Array([1, 2, 3, 4])], { type: 'image/png' }));
    return '';
  } catch (error) {
    return String(error);
  }
}
