// "Scan my screen": one picture of the whole screen, taken by the host (this
// engine's own screen capture has nothing behind it on X11), read for a QR
// code, and the found dialog for what it holds.

import { fromBase64 } from '../../../shared/vault/src/base64.js';
import { shellInvoke, toast, friendly } from '../core/index.js';
import { readQr } from './qr.js';
import { openFound, stillHere } from './qr-text.js';

export const NOT_SHARED = 'Linux didn’t share the screen. Try a QR picture instead.';
export const NOTHING_IN_SIGHT = 'No QR code in sight there. Make it bigger and try again.';
// The host's words when the person (or the desktop portal) declined: nothing is said then.
const DECLINED = 'The screen was not shared.';

/** True when the host can take a picture of the screen on this desktop. */
export async function canShareScreen() {
  const invoke = shellInvoke();
  if (!invoke) return false;
  try {
    return (await invoke('screen|can_grab')) === true;
  } catch {
    return false;
  }
}

/**
 * Reads one picture of the screen; on a setup code closes sheet at once and
 * opens the found dialog. Failures are said as error toasts; a declined
 * share says nothing. read is the picture reader (readQr).
 * @param {{close: Function}|null} sheet
 */
export async function scanScreen(sheet, read = readQr) {
  const here = stillHere();
  const invoke = shellInvoke();
  let png;
  try {
    if (!invoke) throw new Error('no host');
    png = await invoke('screen|grab');
    if (typeof png !== 'string' || !png) throw new Error('no picture');
  } catch (refused) {
    if (refused !== DECLINED) toast(NOT_SHARED, 'err');
    return;
  }
  try {
    const text = await read(new Blob([fromBase64(png)], { type: 'image/png' }));
    if (!here()) return; // locked or closed while it was read: open nothing
    if (!text) {
      toast(NOTHING_IN_SIGHT, 'err');
      return;
    }
    openFound(text, sheet);
  } catch (error) {
    if (here()) toast(friendly(error), 'err');
  }
}
