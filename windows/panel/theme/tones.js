// Colours and framing of the marks: a brand colour made readable on light and dark surfaces,
// the two wash bases of an account's colour, and the view box that frames a mark so that wide
// or light marks read as large as square ones. Pure functions of their input, each worked out
// once per page (the caches live as long as the page).
import { readableOn, relLum, toneOn } from './contrast.js';

const TONES = new Map(); // brand colour → [light-theme colour, dark-theme colour]
const WASH = new Map(); // wash colour → [light base, dark base]

const channels = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
// Black, white and greys: the channels differ by less than 40.
const isGrey = (hex) => {
  const rgb = channels(hex);
  return Math.max(...rgb) - Math.min(...rgb) < 40;
};

/**
 * A mark's colours: on light themes darkened until it has 3:1 against the darkest light surface;
 * on dark themes the theme's ink for a grey, else lightened at its hue to 4.5:1.
 * @returns {[string, string]}
 */
export function brandTones(hex) {
  const key = hex.toLowerCase();
  if (!TONES.has(key)) {
    TONES.set(key, [readableOn(key, 'e8eef6', 3, false), isGrey(key) ? 'var(--ink)' : toneOn(key, '262c35', 4.5, true)]);
  }
  return TONES.get(key);
}

/**
 * The two bases a wash colour gives the code panel: greys for a grey; else the colour itself on
 * light themes and, on dark themes, the colour darkened by factors of 0.92 until its luminance
 * is at most 0.16, so grey text stays readable over it.
 * @returns {[string, string]}
 */
export function washTones(hex) {
  const key = hex.toLowerCase();
  if (!WASH.has(key)) {
    if (isGrey(key)) WASH.set(key, ['#8a8f98', '#6e7681']);
    else {
      const rgb = channels(key);
      let dark = key;
      for (let factor = 1; relLum(dark) > 0.16; ) {
        factor *= 0.92;
        dark = rgb.map((v) => Math.round(v * factor).toString(16).padStart(2, '0')).join('');
      }
      WASH.set(key, ['#' + key, '#' + dark]);
    }
  }
  return WASH.get(key);
}

/** The view box kept when a mark cannot be measured: the mark at 78 % of the box. */
export function fallbackFit(size = 24) {
  const at = (-0.141 * size).toFixed(3);
  const side = (1.282 * size).toFixed(3);
  return `${at} ${at} ${side} ${side}`;
}

/**
 * The view box that frames a mark drawn at 96 by 96 (alpha holds its 96 × 96 alpha bytes, row
 * by row) from a box of size: centred on the ink's bounding box (pixels above alpha 24), as
 * large as a square of the same area at 78 %, widened for sparse marks and narrowed for dense
 * ones by at most 3 %, and never cutting the mark.
 */
export function fitFromAlpha(alpha, size = 24) {
  const N = 96;
  let ink = 0;
  let x0 = N, y0 = N, x1 = -1, y1 = -1;
  for (let y = 0; y < N; y++) {
    for (let x = 0; x < N; x++) {
      const a = alpha[y * N + x];
      ink += a / 255;
      if (a > 24) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  if (x1 < 0) return fallbackFit(size);
  const k = size / N;
  const w = (x1 - x0 + 1) * k;
  const h = (y1 - y0 + 1) * k;
  const cx = ((x0 + x1 + 1) / 2) * k;
  const cy = ((y0 + y1 + 1) / 2) * k;
  const density = Math.min(1.03, Math.max(0.97, ((0.55 * w * h) / (ink * k * k)) ** 0.25));
  const side = Math.max(Math.sqrt(w * h) / (0.78 * density), Math.max(w, h), Math.hypot(w, h) / 1.122);
  return [cx - side / 2, cy - side / 2, side, side].map((v) => v.toFixed(3)).join(' ');
}
