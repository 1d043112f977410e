// Colour contrast after the WCAG 2.0 relative-luminance formula, and the two ways the panel
// moves a colour until it reads on a background: towards white or black (readableOn), or along
// its own lightness at a kept hue (toneOn). Colours come in as six hexadecimal digits without
// "#" (either case) and go out with "#". Pure functions: the logo colours and the accent tones
// are made with them.

const channels = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
const toHex = (rgb) => '#' + rgb.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');

// One channel (0..255) as linear light, WCAG 2.0's piecewise curve.
function linear(byte) {
  const v = byte / 255;
  return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
}

function lumOf([r, g, b]) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** The relative luminance (0 black … 1 white) of a colour "rrggbb". */
export function relLum(hex) {
  return lumOf(channels(hex.replace(/^#/, '')));
}

/** The contrast ratio of two luminances: (larger + 0.05) / (smaller + 0.05). */
export function contrastOf(a, b) {
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

/**
 * The colour nudged towards white (up) or black until it has at least contrast min with bg:
 * at most 40 rounds, each moving every channel 10 % of the way; the channels stay fractional
 * between rounds and are rounded for each test and for the answer.
 */
export function readableOn(hex, bg, min, up) {
  const bgLum = relLum(bg);
  let rgb = channels(hex);
  for (let round = 0; round < 40; round++) {
    if (contrastOf(lumOf(rgb.map(Math.round)), bgLum) >= min) break;
    rgb = rgb.map((v) => v + ((up ? 255 : 0) - v) * 0.1);
  }
  return toHex(rgb);
}

// Hue sector (0..6), saturation and lightness of a colour, as the panel's tone rule reads them.
function hsl(hex) {
  const [r, g, b] = channels(hex).map((v) => v / 255);
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  const l = max - d / 2;
  let h = 0;
  if (d !== 0) {
    if (max === r) h = ((g - b) / d + 6) % 6;
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
  }
  const s = d === 0 ? 0 : d / (1 - Math.abs(2 * l - 1));
  return [h, s, l];
}

// The colour of (h, s, l), each channel rounded half up.
function rgbOf(h, s, l) {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs((h % 2) - 1));
  const m = l - c / 2;
  const sector = Math.floor(h) % 6;
  const parts = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][sector];
  return parts.map((v) => Math.floor((v + m) * 255 + 0.5));
}

/**
 * The colour kept at its hue and lightened (up) or darkened in steps of 0.01 until it has at
 * least contrast min with bg. A saturation above 0.08 is clamped into sat; a greyer colour is
 * left as it is, so a grey stays grey.
 */
export function toneOn(hex, bg, min, up, sat = [0, 1]) {
  let [h, s, l] = hsl(hex);
  if (s > 0.08) s = Math.min(sat[1], Math.max(sat[0], s));
  const bgLum = relLum(bg);
  let rgb = rgbOf(h, s, l);
  while (contrastOf(lumOf(rgb), bgLum) < min && l > 0 && l < 1) {
    l = Math.min(1, Math.max(0, l + (up ? 0.01 : -0.01)));
    rgb = rgbOf(h, s, l);
  }
  return toHex(rgb);
}

/**
 * An accent's two tones: the fill, dark enough for white text and darker than every light
 * surface that accent-coloured text stands on; and its light twin, for black text and for the
 * accent in dark themes. The accent comes with its "#".
 * @returns {[string, string]} [fill, light]
 */
export function accentTones(accent) {
  const fill = toneOn(accent.replace(/^#/, ''), 'd9dbdf', 4.6, false, [0.55, 0.75]);
  return [fill, toneOn(fill.slice(1), '3b4252', 4.5, true)];
}
