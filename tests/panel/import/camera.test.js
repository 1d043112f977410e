// The camera's start and stop with their generation counter, its messages
// by the engine's error names, and the frame loop reading a QR picture,
// over a scripted camera.
import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

import { setParts, resetParts } from '../../../windows/panel/app/parts.js';
import {
  scan, startCamera, stopCamera, scanFrame, cameraMessage, NO_CAMERA, CAMERA_BUSY, CAMERA_REFUSED,
} from '../../../windows/panel/import/camera.js';
import { jsQRReady } from '../../../windows/panel/import/qr.js';
import { qrPicture } from './pictures.js';

const LINK = 'otpauth://totp/ACME:me?secret=JBSWY3DPEHPK3PXP';

let frames;
let camera;
const fakeStream = () => {
  const tracks = [{ stopped: false, stop() { this.stopped = true; } }];
  return { tracks, getTracks: () => tracks, get stopped() { return tracks.every((t) => t.stopped); } };
};

beforeEach(() => {
  frames = { next: 1, pending: new Set() };
  globalThis.requestAnimationFrame = () => {
    frames.pending.add(frames.next);
    return frames.next++;
  };
  globalThis.cancelAnimationFrame = (id) => frames.pending.delete(id);
  camera = { asks: [], answer: null };
  Object.defineProperty(globalThis, 'navigator', {
    configurable: true,
    value: { mediaDevices: { getUserMedia: (wants) => (camera.asks.push(wants), camera.answer()) } },
  });
  Object.assign(scan, { stream: null, raf: 0, last: 0, ctx: null });
  scan.video = { srcObject: null, readyState: 0, videoWidth: 0, videoHeight: 0, play: async () => {} };
  scan.say = { className: 'cap mid', textContent: 'Hold the QR code up to the camera.' };
  scan.sheet = { closed: null, close(now) { this.closed = now; } };
  resetParts();
});

describe('starting and stopping the camera', () => {
  it('asks for video alone, shows the stream and runs the loop; a stop ends it all', async () => {
    const stream = fakeStream();
    camera.answer = async () => stream;
    await startCamera();
    assert.deepEqual(camera.asks, [{ video: { facingMode: { ideal: 'environment' } }, audio: false }]);
    assert.equal(scan.video.srcObject, stream);
    assert.equal(frames.pending.size, 1);
    const gen = scan.gen;
    stopCamera();
    assert.deepEqual([scan.gen, stream.stopped, scan.stream, scan.video.srcObject, frames.pending.size, scan.raf], [gen + 1, true, null, null, 0, 0]);
  });

  it('stops a stream that arrives after the dialog closed, and one overtaken by a restart', async () => {
    let give;
    camera.answer = () => new Promise((resolve) => (give = resolve));
    const first = startCamera();
    scan.sheet = null; // closed while the permission was asked
    const late = fakeStream();
    give(late);
    await first;
    assert.deepEqual([late.stopped, scan.video.srcObject, frames.pending.size], [true, null, 0]);

    scan.sheet = { close() {} };
    const again = startCamera();
    const older = give;
    const restarted = startCamera();
    const overtaken = fakeStream();
    older(overtaken);
    const kept = fakeStream();
    give(kept);
    await Promise.all([again, restarted]);
    assert.deepEqual([overtaken.stopped, kept.stopped, scan.video.srcObject === kept], [true, false, true]);
  });

  it('says what happened by the engine’s error name, and nothing once the dialog closed', async () => {
    for (const [name, text] of [
      ['OverconstrainedError', NO_CAMERA], ['NotFoundError', NO_CAMERA], [undefined, NO_CAMERA],
      ['NotAllowedError', CAMERA_REFUSED], ['SecurityError', CAMERA_REFUSED], ['NotReadableError', CAMERA_BUSY], ['AbortError', CAMERA_BUSY],
    ]) assert.equal(cameraMessage(name), text, name);

    camera.answer = async () => {
      throw Object.assign(new Error('x'), { name: 'OverconstrainedError' });
    };
    await startCamera();
    assert.deepEqual([scan.say.className, scan.say.textContent], ['err mid', NO_CAMERA]);

    scan.say = { className: 'cap mid', textContent: 'Hold' };
    camera.answer = async () => {
      scan.sheet = null;
      throw Object.assign(new Error('x'), { name: 'NotAllowedError' });
    };
    await startCamera();
    assert.deepEqual([scan.say.className, scan.say.textContent], ['cap mid', 'Hold']);
  });

  it('takes a web view without camera access as no camera', async () => {
    Object.defineProperty(globalThis, 'navigator', { configurable: true, value: {} });
    await startCamera();
    assert.equal(scan.say.textContent, NO_CAMERA);
  });
});

describe('the frame loop', () => {
  /** A video showing pic, and a canvas context that hands its pixels back. */
  function showing(pic) {
    Object.assign(scan.video, { readyState: 4, videoWidth: pic.width, videoHeight: pic.height });
    const canvas = { width: 0, height: 0 };
    scan.ctx = { canvas, drawImage() {}, getImageData: () => ({ data: pic.data }) };
  }

  it('reads a frame at most every 125 ms and opens the found dialog in place of the camera', async () => {
    await jsQRReady();
    const found = [];
    setParts({ foundSheet: (text, list) => found.push([text, list.length]) });
    scanFrame(1000); // no frame yet
    assert.equal(scan.last, 0);
    showing(qrPicture(LINK));
    scanFrame(1000);
    assert.deepEqual([found, scan.sheet.closed], [[[LINK, 1]], true]);
    found.length = 0;
    scanFrame(1100); // within the gap
    assert.deepEqual([found.length, frames.pending.size > 0], [0, true]);
  });

  it('says why a code is no setup code and keeps looking', async () => {
    await jsQRReady();
    showing(qrPicture('https://example.com/'));
    scanFrame(5000);
    assert.deepEqual([scan.say.textContent, scan.sheet.closed, frames.pending.size], ['That QR code isn’t a two-factor setup code.', null, 1]);
  });
});
