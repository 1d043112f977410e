// QR pictures made in the test, as RGBA pixels: a code drawn from the
// qrcode package's modules, light-on-dark if asked, turned by an angle,
// placed anywhere on a picture of any size. Runs in Node and in the page.
import QRCode from 'qrcode';

/** A blank opaque picture, white unless told. */
export function picture(width, height, shade = 255) {
  const data = new Uint8ClampedArray(width * height * 4).fill(shade);
  for (let at = 3; at < data.length; at += 4) data[at] = 255;
  return { width, height, data };
}

/** A QR code of text with `module` pixels per module and a quiet zone of 4 modules; dark on light unless inverted. */
export function qrPicture(text, { module = 4, invert = false } = {}) {
  const { size, data: modules } = QRCode.create(text, { errorCorrectionLevel: 'M' }).modules;
  const side = (size + 8) * module;
  const [ink, paper] = invert ? [255, 0] : [0, 255];
  const out = picture(side, side, paper);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const mx = Math.floor(x / module) - 4;
      const my = Math.floor(y / module) - 4;
      if (mx >= 0 && my >= 0 && mx < size && my < size && modules[my * size + mx]) {
        const at = (y * side + x) * 4;
        out.data[at] = out.data[at + 1] = out.data[at + 2] = ink;
      }
    }
  }
  return out;
}

/** The picture turned by degrees about its centre, on a bigger square of its corner colour. */
export function turned(pic, degrees) {
  const side = Math.ceil(Math.hypot(pic.width, pic.height));
  const out = picture(side, side, pic.data[0]);
  const [cos, sin] = [Math.cos((degrees * Math.PI) / 180), Math.sin((degrees * Math.PI) / 180)];
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const dx = x - side / 2;
      const dy = y - side / 2;
      const sx = Math.floor(cos * dx + sin * dy + pic.width / 2);
      const sy = Math.floor(-sin * dx + cos * dy + pic.height / 2);
      if (sx < 0 || sy < 0 || sx >= pic.width || sy >= pic.height) continue;
      const from = (sy * pic.width + sx) * 4;
      out.data.set(pic.data.subarray(from, from + 4), (y * side + x) * 4);
    }
  }
  return out;
}

/** Draws pic onto dest with its top-left corner at x, y. */
export function place(dest, pic, x, y) {
  for (let row = 0; row < pic.height; row++) {
    const from = row * pic.width * 4;
    dest.data.set(pic.data.subarray(from, from + pic.width * 4), ((y + row) * dest.width + x) * 4);
  }
  return dest;
}

/**
 * A source rectangle of pic read at W by H, each output pixel the mean of
 * the source pixels it covers (as a canvas scales down), RGBA.
 */
export function scaled(pic, { x, y, w, h }, W, H) {
  const out = new Uint8ClampedArray(W * H * 4);
  for (let oy = 0; oy < H; oy++) {
    const y0 = Math.floor(y + (oy * h) / H);
    const y1 = Math.max(y0 + 1, Math.min(pic.height, Math.floor(y + ((oy + 1) * h) / H)));
    for (let ox = 0; ox < W; ox++) {
      const x0 = Math.floor(x + (ox * w) / W);
      const x1 = Math.max(x0 + 1, Math.min(pic.width, Math.floor(x + ((ox + 1) * w) / W)));
      let sum = 0;
      for (let sy = y0; sy < y1; sy++) for (let sx = x0; sx < x1; sx++) sum += pic.data[(sy * pic.width + sx) * 4];
      const mean = sum / ((y1 - y0) * (x1 - x0));
      const at = (oy * W + ox) * 4;
      out[at] = out[at + 1] = out[at + 2] = mean;
      out[at + 3] = 255;
    }
  }
  return out;
}
