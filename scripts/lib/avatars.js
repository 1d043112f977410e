// The twelve avatar pictures, drawn from the pinned avatar-style packages (@dicebear/notionists
// by Zoish and @dicebear/lorelei by Lisa Wischofsky, both CC0 1.0) with fixed seeds. Picture n is
// always entry n - 1: the number is what an account's devices exchange, so entries are only ever
// added at the end, never reordered. Used by the page build (scripts/lib/build-data.js), which
// writes the pictures into the page, and by the page-side tests, which make the same pictures.
import { createAvatar } from '@dicebear/core';
import * as notionists from '@dicebear/notionists';
import * as lorelei from '@dicebear/lorelei';

const STYLES = { notionists, lorelei };

/** [style, seed] of avatars 1 to 12. */
const AVATAR_SEEDS = Object.freeze([
  ['notionists', 'Ada'], ['lorelei', 'Bo'], ['notionists', 'Cleo'], ['lorelei', 'Dev'],
  ['notionists', 'Eli'], ['lorelei', 'Fern'], ['notionists', 'Gus'], ['lorelei', 'Hana'],
  ['notionists', 'Ivo'], ['lorelei', 'June'], ['notionists', 'Kai'], ['lorelei', 'Lux'],
]);

// A compact picture: 192 pixels a side, transparent, without the embedded licence metadata (the
// Licenses page credits the designs) and without the line breaks and runs of spaces between
// elements.
function compact(svg) {
  return svg
    .replace(/<metadata[\s\S]*?<\/metadata>/, '')
    .replace(/>\s+</g, '><')
    .trim();
}

/** The twelve pictures as SVG texts, avatar 1 first. */
export function avatarSvgs() {
  return AVATAR_SEEDS.map(([style, seed]) => compact(createAvatar(STYLES[style], { seed, size: 192 }).toString()));
}
