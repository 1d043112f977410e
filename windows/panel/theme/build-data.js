// Data the page build makes from pinned packages and the page's configuration: the brand table
// (simple-icons) and the host of the website icons. The build puts a module with the same
// exports, holding the data itself, in the place of this one (scripts/lib/build-data.js);
// run as it stands (the page-side tests in Node), it makes the same data from the same sources.
import { readFileSync } from 'node:fs';
import { brandTable } from '../../../scripts/lib/brands.js';

const table = brandTable();
const config = JSON.parse(readFileSync(new URL('../../../config/page.json', import.meta.url), 'utf8'));

/** slug → [display name, colour "rrggbb", SVG path data in a 24 by 24 box]. */
export const BRANDS = new Map(table.brands);
/** normalised name → slug. */
export const BRAND_INDEX = new Map(table.index);
/** The host of the public favicon service (the content policy allows its https origin). */
export const FAVICON_HOST = config.faviconHost;
