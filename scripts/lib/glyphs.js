// The Phosphor glyphs of the page's sprite (MIT, the pinned @phosphor-icons/core package): those
// whose names stand written out in the panel's sources (scripts/lib/sprite.js finds them), "f-"
// plus a name for the solid weight, "b-" for the bold one, each as the symbol "i-" plus that name.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const WEIGHTS = new Map([['f', 'fill'], ['b', 'bold']]);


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

/** The sprite's glyph symbols for the given names: [{id, markup}], sorted by name. */
export function glyphSymbols(names) {
  return [...names].sort().map((name) => ({ id: `i-${name}`, markup: glyphSymbol(name) }));
}
