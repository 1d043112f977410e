// The width and height a picture file declares in its header, read without
// decoding it: a small file can declare a picture of billions of pixels, whose
// decoding would hold the window for many seconds and gigabytes. PNG, JPEG,
// GIF, BMP and WebP; any other kind, or a header cut short, gives null.

const ascii = (bytes, at, text) => [...text].every((c, i) => bytes[at + i] === c.charCodeAt(0));
const be16 = (b, at) => (b[at] << 8) | b[at + 1];
const le16 = (b, at) => b[at] | (b[at + 1] << 8);
const be32 = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const le24 = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const le32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

function png(b) {
  if (b.length < 24 || !ascii(b, 1, 'PNG') || !ascii(b, 12, 'IHDR')) return null;
  return { width: be32(b, 16), height: be32(b, 20) };
}

function gif(b) {
  if (b.length < 10 || !ascii(b, 0, 'GIF8')) return null;
  return { width: le16(b, 6), height: le16(b, 8) };
}

function bmp(b) {
  if (b.length < 26 || !ascii(b, 0, 'BM')) return null;
  if (le32(b, 14) === 12) return { width: le16(b, 18), height: le16(b, 20) }; // the oldest header
  const height = le32(b, 22) | 0; // negative for rows stored top to bottom
  return { width: Math.abs(le32(b, 18) | 0), height: Math.abs(height) };
}

function webp(b) {
  if (b.length < 30 || !ascii(b, 0, 'RIFF') || !ascii(b, 8, 'WEBP')) return null;
  if (ascii(b, 12, 'VP8X')) return { width: le24(b, 24) + 1, height: le24(b, 27) + 1 };
  if (ascii(b, 12, 'VP8L')) {
    const bits = le32(b, 21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (ascii(b, 12, 'VP8 ')) return { width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
  return null;
}

// The frame headers that carry the size: every SOF marker but the Huffman and arithmetic tables.
const isFrame = (marker) => marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

function jpeg(b) {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let at = 2;
  while (at + 4 <= b.length) {
    if (b[at] !== 0xff) return null;
    const marker = b[at + 1];
    if (marker === 0xff) {
      at += 1; // fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      at += 2; // markers without a length
      continue;
    }
    if (isFrame(marker)) return at + 9 <= b.length ? { width: be16(b, at + 7), height: be16(b, at + 5) } : null;
    at += 2 + be16(b, at + 2);
  }
  return null;
}

/**
 * The size a picture file declares, or null when its kind is not one of the
 * five or its header is cut short.
 * @param {Uint8Array} bytes the file's bytes
 * @returns {{width: number, height: number} | null}
 */
export function pictureSize(bytes) {
  return png(bytes) ?? jpeg(bytes) ?? gif(bytes) ?? webp(bytes) ?? bmp(bytes);
}
