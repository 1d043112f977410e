// The page's two typefaces as @font-face rules with data URLs, subset at build time to the
// characters the page's own texts use: Gabarito 500 (the pinned @fontsource/gabarito package)
// for codes and the wordmark, Excalifont 400 (the font files of the pinned Excalidraw package)
// for handwritten asides. Both are under the SIL Open Font License 1.1. Subsetting is
// HarfBuzz's (the subset-font package); the output is WOFF2.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import subsetFont from 'subset-font';

const require = createRequire(import.meta.url);

// The folder of an installed package: up from its entry point to its own package.json.
function packageRoot(name) {
  for (let dir = dirname(require.resolve(name)); dir !== dirname(dir); dir = dirname(dir)) {
    const manifest = join(dir, 'package.json');
    if (existsSync(manifest) && JSON.parse(readFileSync(manifest, 'utf8')).name === name) return dir;
  }
  throw new Error(`cannot find the folder of ${name}`);
}

// Excalidraw ships Excalifont split by Unicode ranges into several files.
function excalifontFiles() {
  const dir = join(packageRoot('@excalidraw/excalidraw'), 'dist', 'prod', 'fonts', 'Excalifont');
  return readdirSync(dir).filter((name) => name.endsWith('.woff2')).sort().map((name) => join(dir, name));
}

function gabaritoFiles() {
  return [require.resolve('@fontsource/gabarito/files/gabarito-latin-500-normal.woff2')];
}

/**
 * The characters a font must hold: every character of the given texts (the page's sources,
 * where all its own words are written) that is not a control character, plus printable ASCII.
 */
export function pageCharacters(texts) {
  const chars = new Set();
  for (let code = 0x20; code < 0x7f; code++) chars.add(String.fromCharCode(code));
  for (const text of texts) for (const char of text) if (!/\p{Cc}/u.test(char)) chars.add(char);
  return [...chars].sort().join('');
}

/** The code points a TrueType or OpenType font maps (its cmap, formats 4 and 12). */
export function mappedCodePoints(sfnt) {
  const view = new DataView(sfnt.buffer, sfnt.byteOffset, sfnt.byteLength);
  const tables = view.getUint16(4);
  let cmap = -1;
  for (let i = 0; i < tables; i++) {
    const record = 12 + 16 * i;
    if (String.fromCharCode(...sfnt.subarray(record, record + 4)) === 'cmap') cmap = view.getUint32(record + 8);
  }
  if (cmap < 0) throw new Error('font has no cmap');
  const points = new Set();
  for (let i = 0, n = view.getUint16(cmap + 2); i < n; i++) {
    const table = cmap + view.getUint32(cmap + 4 + 8 * i + 4);
    const format = view.getUint16(table);
    if (format === 4) {
      const segments = view.getUint16(table + 6) / 2;
      const ends = table + 14;
      const starts = ends + 2 * segments + 2;
      const deltas = starts + 2 * segments;
      const offsets = deltas + 2 * segments;
      for (let s = 0; s < segments; s++) {
        const start = view.getUint16(starts + 2 * s);
        const end = view.getUint16(ends + 2 * s);
        const offset = view.getUint16(offsets + 2 * s);
        for (let code = start; code <= end && code !== 0xffff; code++) {
          const glyph = offset === 0
            ? (code + view.getInt16(deltas + 2 * s)) & 0xffff
            : view.getUint16(offsets + 2 * s + offset + 2 * (code - start));
          if (glyph !== 0) points.add(code);
        }
      }
    } else if (format === 12) {
      for (let g = 0, groups = view.getUint32(table + 12); g < groups; g++) {
        const start = view.getUint32(table + 16 + 12 * g);
        const end = view.getUint32(table + 20 + 12 * g);
        for (let code = start; code <= end; code++) points.add(code);
      }
    }
  }
  return points;
}

// "U+20-7E, U+E9" for a set of code points.
function unicodeRange(points) {
  const sorted = [...points].sort((a, b) => a - b);
  const ranges = [];
  for (const point of sorted) {
    const last = ranges.at(-1);
    if (last && last[1] === point - 1) last[1] = point;
    else ranges.push([point, point]);
  }
  const hex = (v) => v.toString(16).toUpperCase();
  return ranges.map(([a, b]) => (a === b ? `U+${hex(a)}` : `U+${hex(a)}-${hex(b)}`)).join(', ');
}

/**
 * One family's faces: for each of its files that holds characters still wanted, that file cut
 * down to them, with the unicode-range it covers. A family that covers none of the characters
 * is an error.
 */
export async function subsetFaces(files, characters) {
  const wanted = new Set([...characters].map((c) => c.codePointAt(0)));
  const faces = [];
  for (const file of files) {
    const font = readFileSync(file);
    const held = mappedCodePoints(await subsetFont(font, characters, { targetFormat: 'truetype' }));
    const take = [...held].filter((point) => wanted.has(point));
    if (!take.length) continue;
    for (const point of take) wanted.delete(point);
    const text = String.fromCodePoint(...take);
    faces.push({ woff2: await subsetFont(font, text, { targetFormat: 'woff2' }), range: unicodeRange(take), points: take });
  }
  if (!faces.length) throw new Error(`no face of ${files[0]} holds any character of the page`);
  return faces;
}

function fontFace(family, weight, face) {
  return (
    `@font-face{font-family:"${family}";font-style:normal;font-weight:${weight};font-display:block;` +
    `src:url(data:font/woff2;base64,${face.woff2.toString('base64')}) format("woff2");unicode-range:${face.range}}`
  );
}

/** The style sheet text of both typefaces, subset to the characters of the given texts. */
export async function fontFaces(texts) {
  const characters = pageCharacters(texts);
  const gabarito = await subsetFaces(gabaritoFiles(), characters);
  const excalifont = await subsetFaces(excalifontFiles(), characters);
  return [...gabarito.map((face) => fontFace('Gabarito', 500, face)), ...excalifont.map((face) => fontFace('Excalifont', 400, face))].join('\n') + '\n';
}
