// The page's sprite: one hidden inline `svg` at the start of the body whose `defs` hold every
// `symbol` the panel draws with `use` (the glyphs "i-…", marks, sketches "sk-…", the logo).
//
// A symbol source is a text holding `<symbol id="…" …>…</symbol>` elements (an SVG file of our
// own), or symbols made by code from a package; either way a list of {id, markup}. Sources are
// given in priority order: when two hold the same id the first one wins, so a stand-in source
// listed last only fills what the others lack.

const SYMBOL = /<symbol\b[^>]*\bid="([^"]+)"[^>]*>[\s\S]*?<\/symbol>/g;

/** The symbols of an SVG text, in order: [{id, markup}]. */
export function symbolsIn(text) {
  return [...text.matchAll(SYMBOL)].map((m) => ({ id: m[1], markup: m[0] }));
}

// A glyph name as the panel's sources write it: "f-" (solid) or "b-" (bold) and the name.
const GLYPH_NAME = /['"`]([fb]-[a-z0-9]+(?:-[a-z0-9]+)*)['"`]/g;

/** The glyph names ("f-sun", "b-x") that stand written out in the given source texts. */
export function glyphNamesIn(texts) {
  const names = new Set();
  for (const text of texts) for (const m of text.matchAll(GLYPH_NAME)) names.add(m[1]);
  return names;
}

/**
 * The sprite's markup from symbol lists in priority order. Glyphs ("i-" ids) are kept only
 * when `named` holds their name, so the page carries no glyph that nothing draws; every other
 * symbol is kept.
 * @param {{id: string, markup: string}[][]} sources
 * @param {Set<string>} named glyph names the sources use
 */
export function assembleSprite(sources, named) {
  const kept = new Map();
  for (const source of sources) {
    for (const symbol of source) {
      if (kept.has(symbol.id)) continue;
      if (symbol.id.startsWith('i-') && !named.has(symbol.id.slice(2))) continue;
      kept.set(symbol.id, symbol.markup);
    }
  }
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" class="sprite" width="0" height="0" aria-hidden="true" focusable="false">' +
    `<defs>${[...kept.values()].join('')}</defs></svg>\n`
  );
}
