// The camera dialog's scanner: the camera's stream while the dialog is open
// and the page is visible, frames read at most eight times a second, and
// the found dialog for the first setup code it sees. Every stop moves the
// generation on; a start checks it after each wait, so a stream that arrives
// for a closed or restarted dialog is stopped at once and never shown.

import { friendly } from '../core/index.js';
import { h, openSheet } from '../kit/index.js';
import { jsQR, jsQRReady } from './qr.js';
import { openFound, stillHere } from './qr-text.js';

const CAMERA_FRAME_GAP_MS = 125;
const CAMERA_MAX_WIDTH = 640;

export const NO_CAMERA = 'No camera found. A QR picture works too.';
export const CAMERA_BUSY = 'Another app is using the camera.';
export const CAMERA_REFUSED = 'Quorvane can’t use the camera. Allow it in the system settings, Privacy, Camera.';

/** The camera's state, one for the page. */
export const scan = { gen: 0, stream: null, raf: 0, last: 0, ctx: null, video: null, say: null, sheet: null };

/**
 * The status text for a failed camera start, by the error's name. On this
 * engine a missing camera fails as "OverconstrainedError" (the request asks
 * for no hard constraint, so nothing else raises it there).
 */
export function cameraMessage(name) {
  if (name === 'NotAllowedError' || name === 'SecurityError') return CAMERA_REFUSED;
  if (name === 'NotReadableError' || name === 'AbortError') return CAMERA_BUSY;
  return NO_CAMERA;
}

/** Ends the camera: the generation moves on, the frame loop and every track stop. */
export function stopCamera() {
  scan.gen += 1;
  if (scan.raf) cancelAnimationFrame(scan.raf);
  scan.raf = 0;
  for (const track of scan.stream?.getTracks() ?? []) track.stop();
  scan.stream = null;
  if (scan.video) scan.video.srcObject = null;
}

const stopTracks = (stream) => stream.getTracks().forEach((track) => track.stop());

/** Starts the camera for the open dialog; a start overtaken by a stop or a close gives up silently. */
export async function startCamera() {
  stopCamera();
  const g = scan.gen;
  const current = () => g === scan.gen && !!scan.sheet;
  try {
    const media = globalThis.navigator?.mediaDevices;
    if (!media?.getUserMedia) throw Object.assign(new Error('no camera access'), { name: 'NotFoundError' });
    const stream = await media.getUserMedia({ video: { facingMode: { ideal: 'environment' } }, audio: false });
    if (!current()) {
      stopTracks(stream);
      return;
    }
    scan.stream = stream;
    scan.video.srcObject = stream;
    await scan.video.play().catch(() => {}); // a refused play starts by itself
    if (g !== scan.gen) return;
    await jsQRReady();
    if (g !== scan.gen) return;
    scan.raf = requestAnimationFrame(scanFrame);
  } catch (error) {
    if (!current()) return;
    scan.say.className = 'err mid';
    scan.say.textContent = cameraMessage(error?.name);
  }
}

/** One animation frame of the loop: reads the video's frame when the gap has passed. */
export function scanFrame(now) {
  scan.raf = requestAnimationFrame(scanFrame);
  const video = scan.video;
  if (now - scan.last < CAMERA_FRAME_GAP_MS || !video || video.readyState < 2 || !video.videoWidth) return;
  scan.last = now;
  const k = Math.min(1, CAMERA_MAX_WIDTH / video.videoWidth);
  const w = Math.round(video.videoWidth * k);
  const hgt = Math.round(video.videoHeight * k);
  scan.ctx ??= document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  scan.ctx.canvas.width = w;
  scan.ctx.canvas.height = hgt;
  scan.ctx.drawImage(video, 0, 0, w, hgt);
  const text = jsQR(scan.ctx.getImageData(0, 0, w, hgt).data, w, hgt);
  if (!text) return;
  try {
    openFound(text, scan.sheet);
  } catch (error) {
    scan.say.textContent = friendly(error);
  }
}

/** Opens the camera dialog and starts the camera. */
export function cameraSheet() {
  if (!stillHere()()) return;
  scan.video = h('video', { muted: true, playsinline: true, autoplay: true });
  scan.video.muted = true;
  scan.say = h('p.cap.mid', { role: 'status' }, 'Hold the QR code up to the camera.');
  scan.sheet = openSheet({
    title: 'Scan a QR code',
    cls: 'camera',
    body: [h('div.cam', scan.video, h('div.cam-frame')), scan.say],
    onclose: () => {
      stopCamera();
      scan.sheet = null;
    },
  });
  startCamera();
}

/** The camera dialog is open. */
export const cameraUp = () => !!scan.sheet;
