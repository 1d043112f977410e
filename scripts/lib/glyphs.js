// The Phosphor glyphs of the page's sprite (MIT, the pinned @phosphor-icons/core package): exactly
// those whose names stand written out in the panel's sources, "f-" plus a name for the solid
// weight, "b-" for the bold one, each as the symbol "i-" plus that name.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const WEIGHTS = new Map([['f', 'fill'], ['b', 'bold']]);

// A glyph name as a quoted literal: 'f-moon-stars', "b-x", `f-sun`.
const GLYPH_NAME = /(['"`])([fb]-[a-z0-9]+(?:-[a-z0-9]+)*)\1/g;

/** Every glyph name written out in the given source texts, sorted. */
export function glyphNames(texts) {
  const names = new Set();
  for (const text of texts) for (const match of text.matchAll(GLYPH_NAME)) names.add(match[2]);
  return [...names].sort();
}

/** The panel's source texts that may name glyphs: every .js and .html file under dir. */
export function panelSources(dir) {
  const texts = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) texts.push(...panelSources(path));
    else if (/\.(js|html)$/.test(entry.name)) texts.push(readFileSync(path, 'utf8'));
  }
  return texts;
}

/** The symbol of one glyph; a name the icon set lacks is an error (a misspelt icon). */
export function glyphSymbol(name) {
  const [weight, ...rest] = name.split('-');
  const folder = WEIGHTS.get(weight);
  const file = `@phosphor-icons/core/assets/${folder}/${rest.join('-')}-${folder}.svg`;
  let svg;
  try {
    svg = readFileSync(require.resolve(file), 'utf8');
  } catch {
    throw new Error(`the panel names the icon "${name}", which Phosphor does not have`);
  }
  const match = /^<svg [^>]*viewBox="([^"]+)"[^>]*>([\s\S]*)<\/svg>\s*$/.exec(svg);
  if (!match) throw new Error(`unexpected icon file ${file}`);
  return `<symbol id="i-${name}" viewBox="${match[1]}">${match[2]}</symbol>`;
}

/** The sprite's glyph symbols for the given source texts. */
export function glyphSymbols(texts) {
  return glyphNames(texts).map(glyphSymbol);
}
