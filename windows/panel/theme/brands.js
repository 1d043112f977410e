// The service marks the panel knows and how a service's name finds one. Every table here is
// keyed by names that come from outside (an account's issuer, a picked mark), so each is a Map:
// a name such as "constructor" or "__proto__" finds nothing and gets a letter chip.
import { BRANDS, BRAND_INDEX } from './build-data.js';
import { setBrandTable } from '../core/index.js';

export { BRANDS, BRAND_INDEX };

/** `BRANDS` with Microsoft's four squares, right after Google (the mark search's order). */
export const LOGOS = new Map(
  [...BRANDS].flatMap((entry) => (entry[0] === 'google' ? [entry, ['microsoft', ['Microsoft', '00a4ef', '']]] : [entry])),
);
export const LOGO_INDEX = new Map([...BRAND_INDEX, ['microsoft', 'microsoft']]);

/** Marks drawn in their own colours from the sprite, never recoloured: slug → symbol id. */
export const FULL_MARKS = new Map([['google', 'g-google'], ['microsoft', 'g-microsoft'], ['cloudflare', 'g-cloudflare']]);
/** Marks that spell the name out and are too wide to read small: their initial stands in. */
export const WORDMARKS = new Set(['aliexpress', 'coinbase', 'ionos', 'kaspersky', 'okx', 'samsung', 'synology', 'uber', 'venmo', 'zoom']);
/** The wash colours of the full marks. */
export const FULL_HEX = new Map([['google', '4285f4'], ['microsoft', '00a4ef'], ['cloudflare', 'f38020']]);

// A picked mark must be a key of the brand table proper: every device and every restore checks
// a record against that table, so the account rules here refuse what they would refuse. The
// extra marks of LOGOS (Microsoft's squares) are painted for a service's name, never stored.
setBrandTable(Object.fromEntries(BRANDS));

const TRAILING = ['com', 'net', 'org', 'io', 'app', 'dev', 'inc', 'llc', 'ltd', 'corp'];

/** Lower case, accents taken off (NFD), only a–z and 0–9 kept. */
export function normName(text) {
  return String(text).toLowerCase().normalize('NFD').replace(/[^a-z0-9]/g, '');
}

/**
 * The slug of a service name, or null: the normalised name; else that name without one trailing
 * domain ending or company form; else the name's first piece (cut at the first space, ".",
 * ":", "(" or "/").
 */
export function brandSlugFor(issuer) {
  if (!issuer) return null;
  const name = normName(issuer);
  if (LOGO_INDEX.has(name)) return LOGO_INDEX.get(name);
  const ending = TRAILING.find((end) => name.length > end.length && name.endsWith(end));
  if (ending && LOGO_INDEX.has(name.slice(0, -ending.length))) return LOGO_INDEX.get(name.slice(0, -ending.length));
  const first = normName(String(issuer).split(/[ .:(/]/)[0]);
  return LOGO_INDEX.get(first) ?? null;
}

/**
 * The mark a picked logo may be stored as: the key itself when the brand table holds it, else
 * the table's mark for that logo's name (through the name index), else null (nothing is
 * stored, and the account paints as Automatic does).
 */
export function storableBrand(key) {
  if (typeof key !== 'string' || !LOGOS.has(key)) return null;
  if (BRANDS.has(key)) return key;
  const slug = BRAND_INDEX.get(normName(LOGOS.get(key)[0]));
  return slug !== undefined && BRANDS.has(slug) ? slug : null;
}
