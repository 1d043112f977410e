// Pasting into the main screen: a picture goes to the importers, setup and
// transfer links open the found or the import dialog; any other text is
// left to where it was pasted.

import { S, closeOverlays, toast, friendly, pastedPicture } from '../core/index.js';
import { foundSheet, importSheet, qrAccounts, takeFile } from './parts.js';

const LINK = /otpauth(-migration)?:\/\//i;

function intoField(event) {
  return event.target instanceof Element && !!event.target.closest('input, textarea');
}

function pictureIn(data) {
  return [...(data?.files ?? [])].find((file) => file.type.startsWith('image/')) ?? null;
}

function takeLinks(text) {
  closeOverlays();
  const pieces = text.trim().split(/\s+/);
  if (pieces.length >= 2) {
    importSheet(text);
    return;
  }
  try {
    foundSheet(pieces[0], qrAccounts(pieces[0]));
  } catch (error) {
    toast(friendly(error), 'err');
  }
}

/** Every paste of the page. */
export async function onPaste(event) {
  if (S.screen !== 'main' || S.pinLocked) return;
  const data = event.clipboardData;
  const text = data?.getData('text/plain') ?? '';
  const picture = pictureIn(data);
  if (picture) {
    event.preventDefault();
    takeFile(picture);
    return;
  }
  if (!text) {
    // This engine hands the page no pasted picture: the host reads it, once, for this paste.
    const pasted = await pastedPicture();
    if (pasted && S.screen === 'main' && !S.pinLocked) takeFile(pasted);
    return;
  }
  if (intoField(event) || !LINK.test(text)) return;
  event.preventDefault();
  takeLinks(text);
}
