// The page's one way to the host: the interface window.__QUORVANE__ that the
// host injects before the page's scripts. No other module of the panel
// touches it. Outside the desktop program (and in tests without a fake
// host) it is absent, and the functions here say so.

import { toast } from './screens.js';
import { fromBase64 } from '../../../shared/vault/src/base64.js';

const NO_HOST = 'no host';

function host() {
  const q = globalThis.window?.__QUORVANE__;
  return q && typeof q === 'object' ? q : null;
}

/** A host rejection as the host's own text (the bridge rejects with a string). */
function hostText(reason) {
  if (typeof reason === 'string') return reason;
  if (reason && typeof reason.message === 'string' && reason.message) return reason.message;
  return String(reason);
}

async function call(q, name, args) {
  try {
    return await q.invoke(name, args);
  } catch (reason) {
    throw hostText(reason);
  }
}

/**
 * The host's command function, or null where the page runs without the host.
 * The function takes a command name and an object of named arguments and
 * returns a promise of the command's JSON result; it rejects with the host's
 * error text, a plain string.
 * @returns {((name: string, args?: object) => Promise<any>) | null}
 */
export function shellInvoke() {
  const q = host();
  if (!q || typeof q.invoke !== 'function') return null;
  return (name, args = {}) => call(q, name, args);
}

/**
 * Whether the disk beside the page's storage takes a save of about `bytes`
 * now (the host writes and removes a scratch file; the web view itself says
 * nothing when a write of its storage fails). True outside the program.
 * @param {number} bytes
 */
export async function storageRoom(bytes) {
  const invoke = shellInvoke();
  if (!invoke) return true;
  try {
    await invoke('storage_room', { bytes: Math.min(Math.ceil(bytes), 64 * 1024 * 1024) });
    return true;
  } catch {
    return false;
  }
}

/** The same command function, under the name the key-sealing and clipboard paths use. */
export function nativeInvoke() {
  return shellInvoke();
}

function part(name) {
  const p = host()?.[name];
  if (!p || typeof p !== 'object') throw NO_HOST;
  return p;
}

/** Runs one operation of a bridge part, rejecting with the host's text. */
async function partCall(partName, op, ...args) {
  try {
    return await part(partName)[op](...args);
  } catch (reason) {
    throw hostText(reason);
  }
}

/**
 * Opens a URL with the system's default handler (only "https://*" and
 * "mailto:*" are allowed by the host). A failure shows "Couldn’t open the
 * browser." and answers false.
 * @param {string} url
 * @returns {Promise<boolean>}
 */
export async function openUrl(url) {
  try {
    await partCall('opener', 'openUrl', url);
    return true;
  } catch {
    toast('Couldn’t open the browser.', 'err');
    return false;
  }
}

/** The bridge's window part (minimize, close, onCloseRequested, …), or null outside the desktop program. */
export function hostWindow() {
  const w = host()?.window;
  return w && typeof w === 'object' ? w : null;
}

/** Sets the web view's zoom factor. */
export function setZoom(factor) {
  return partCall('webview', 'setZoom', factor);
}

/** The program's version text. */
export function appVersion() {
  return partCall('app', 'getVersion');
}

/** Listens to a host event; resolves to an unlisten function. */
export function listenHost(name, handler) {
  return partCall('event', 'listen', name, handler);
}

/** Empties the clipboard while Quorvane still owns it; never reads it. */
export function clearClipboard() {
  return partCall('clipboard', 'clear');
}

/**
 * The picture the person just pasted, as a PNG file, or null. The host reads
 * the clipboard only right after the person's own paste keystroke, and
 * answers nothing for anything but a picture.
 * @returns {Promise<File | null>}
 */
export async function pastedPicture() {
  const invoke = shellInvoke();
  if (!invoke) return null;
  let png;
  try {
    png = await invoke('clipboard|read_image');
  } catch {
    return null;
  }
  return typeof png === 'string' && png ? new File([fromBase64(png)], 'pasted.png', { type: 'image/png' }) : null;
}

/**
 * The first file of the drop that just landed on the window, or null. This
 * engine hands the page no dropped files, so the host keeps it for the page,
 * once. Rejects with the host's sentence for a drop it refused (a folder, a
 * file too large, one that could not be read).
 * @returns {Promise<File | null>}
 */
export async function droppedFile() {
  const invoke = shellInvoke();
  if (!invoke) return null;
  const dropped = await invoke('drop|take_file');
  if (!dropped || typeof dropped !== 'object' || typeof dropped.base64 !== 'string') return null;
  const type = typeof dropped.type === 'string' ? dropped.type : '';
  return new File([fromBase64(dropped.base64)], String(dropped.name ?? ''), { type });
}
