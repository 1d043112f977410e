// The size a picture file declares, read from its header before anything decodes it.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import QRCode from 'qrcode';
import { pictureSize } from '../../../windows/panel/import/picture-size.js';

const bytes = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)));
const be16 = (n) => [n >> 8, n & 255];
const be32 = (n) => [n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255];
const le16 = (n) => [n & 255, n >> 8];
const le24 = (n) => [n & 255, (n >> 8) & 255, (n >> 16) & 255];
const le32 = (n) => [n & 255, (n >> 8) & 255, (n >> 16) & 255, (n >>> 24) & 255];
const zeros = (n) => new Array(n).fill(0);

const PNG = (w, h) => bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0]);
const SOF = (marker, w, h) => [0xff, marker, ...be16(17), 8, ...be16(h), ...be16(w), 3, ...zeros(9)];
const JPEG = (...segments) => bytes([0xff, 0xd8], ...segments);
const APP0 = [0xff, 0xe0, ...be16(16), ...'JFIF\0'.split('').map((c) => c.charCodeAt(0)), ...zeros(9)];
const DHT = [0xff, 0xc4, ...be16(5), 0, 0, 0];
const BMP = (header, w, h) => bytes('BM', zeros(12), le32(header), header === 12 ? [...le16(w), ...le16(h)] : [...le32(w), ...le32(h)], zeros(8));
const WEBP = (chunk, body) => bytes('RIFF', le32(100), 'WEBP', chunk, le32(10), body);

describe('pictureSize', () => {
  const cases = [
    ['PNG', PNG(30000, 30000), { width: 30000, height: 30000 }],
    ['PNG past 2^31 pixels a side', PNG(0x80000000, 1), { width: 0x80000000, height: 1 }],
    ['baseline JPEG after its APP0 and tables', JPEG(APP0, DHT, SOF(0xc0, 4000, 3000)), { width: 4000, height: 3000 }],
    ['progressive JPEG with fill bytes before a marker', JPEG(APP0, [0xff, 0xff], SOF(0xc2, 640, 480)), { width: 640, height: 480 }],
    ['GIF', bytes('GIF89a', le16(320), le16(200), zeros(4)), { width: 320, height: 200 }],
    ['BMP', BMP(40, 1920, 1080), { width: 1920, height: 1080 }],
    ['BMP stored top to bottom', BMP(40, 1920, -1080 >>> 0), { width: 1920, height: 1080 }],
    ['BMP with the oldest header', BMP(12, 64, 32), { width: 64, height: 32 }],
    ['WebP, extended', WEBP('VP8X', [0, 0, 0, 0, ...le24(9999), ...le24(4999)]), { width: 10000, height: 5000 }],
    ['WebP, lossless', WEBP('VP8L', [0x2f, ...le32(((5000 - 1) << 14) | (8000 - 1)), ...zeros(8)]), { width: 8000, height: 5000 }],
    ['WebP, lossy', WEBP('VP8 ', [0, 0, 0, 0x9d, 0x01, 0x2a, ...le16(1280), ...le16(720)]), { width: 1280, height: 720 }],
    ['another kind of file', bytes('%PDF-1.7\n', zeros(40)), null],
    ['a PNG cut inside its header', PNG(100, 100).slice(0, 20), null],
    ['a JPEG that ends before its frame header', JPEG(APP0, DHT), null],
    ['a JPEG whose frame header is cut short', JPEG(APP0, SOF(0xc0, 10, 10)).slice(0, 26), null],
    ['a JPEG with garbage where a marker belongs', JPEG(APP0, [0x12, 0x34], SOF(0xc0, 10, 10)), null],
    ['nothing', new Uint8Array(0), null],
  ];
  for (const [what, file, size] of cases) {
    it(what, () => assert.deepEqual(pictureSize(file), size));
  }

  it('reads a real PNG as made by a QR library', async () => {
    const png = await QRCode.toBuffer('otpauth://totp/A?secret=JBSWY3DPEHPK3PXP', { width: 333, margin: 0 });
    const size = pictureSize(new Uint8Array(png));
    assert.equal(size.width, size.height);
    assert.ok(size.width >= 300 && size.width <= 340, JSON.stringify(size));
  });
});
