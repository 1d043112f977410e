// Letter chips: which mark or which letter and colour an account's logo shows, the colours given
// to service names so that names with the same initial differ, and the domain a website icon is
// asked for. Names come from outside, so the tables are Maps.
import { S } from '../core/index.js';
import { FULL_HEX, LOGOS, brandSlugFor, normName } from './brands.js';

/** The wash colours of the five letter hues (orange, blue, green, violet, the neutral slate). */
export const HUE_HEX = Object.freeze(['a2370a', '2155bf', '1a693f', '5e4ab2', '808080']);
const HUES = HUE_HEX.length;

// Service name → the hue assignChipHues gave it.
let chipHues = new Map();

/**
 * The colour a person picked for an account (0 to 4), or null. 0 is a colour like any other:
 * the orange hue.
 */
export function pickedHue(choice) {
  const hue = choice?.hue;
  return Number.isInteger(hue) && hue >= 0 && hue < HUES ? hue : null;
}

/** h = h × 31 + each UTF-16 unit, modulo 2³². */
export function hueOf(text) {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) % 4294967296;
  return h;
}

/**
 * A name's initials in capitals: the first characters of the first and last words, where words
 * are split at white space, ".", "_" and "-", and only words starting with a letter count when
 * there are two of them; "?" when nothing is left.
 */
export function initialsOf(text) {
  const words = String(text ?? '').trim().split(/[\s._-]+/u).filter(Boolean);
  const lettered = words.filter((word) => /^\p{L}/u.test(word));
  const chosen = lettered.length >= 2 ? lettered : words;
  const first = (word) => Array.from(word)[0];
  let initials = '';
  if (chosen.length >= 2) initials = first(chosen[0]) + first(chosen.at(-1));
  else if (chosen.length === 1) initials = first(chosen[0]);
  return initials.toUpperCase() || '?';
}

/** The first letter of a name's initials, as a logo shows it. */
export function initialOf(text) {
  return Array.from(initialsOf(text))[0];
}

/** The mark a logo shows: the picked one, none when a colour was picked, else the name's. */
export function chipSlug(issuer, choice) {
  if (typeof choice?.brand === 'string' && choice.brand) return choice.brand;
  if (pickedHue(choice) !== null) return null;
  return brandSlugFor(issuer);
}

/** The letter's hue: the picked one, else the name's assigned one, else its hash mod 5. */
export function chipHue(issuer, choice) {
  const picked = pickedHue(choice);
  if (picked !== null) return picked;
  const name = issuer || '?';
  return chipHues.has(name) ? chipHues.get(name) : hueOf(name) % HUES;
}

/**
 * Gives every service name of the account list a hue: names in the locale's order, each
 * starting at its hash and moving on (at most five times) past the hues that names with the
 * same initial already have.
 */
export function assignChipHues(accounts = S.accounts) {
  const names = [...new Set(accounts.map((account) => account.issuer || '?'))].sort((a, b) => a.localeCompare(b));
  const used = new Map(); // initial → hues taken
  chipHues = new Map();
  for (const name of names) {
    const initial = initialOf(name);
    if (!used.has(initial)) used.set(initial, new Set());
    const taken = used.get(initial);
    let hue = hueOf(name) % HUES;
    for (let moves = 0; moves < HUES && taken.has(hue); moves++) hue = (hue + 1) % HUES;
    taken.add(hue);
    chipHues.set(name, hue);
  }
}

/**
 * The domain to ask a website icon for: the account's site reduced to its host name (scheme,
 * path, query and fragment taken off) when that is a plain host name; else the service name's
 * first word followed by ".com"; else ''.
 */
export function siteFor(issuer, site) {
  const host = String(site ?? '')
    .trim()
    .toLowerCase()
    .replace(/^https?:\/\//, '')
    .split(/[/?#]/)[0];
  if (/^[a-z0-9.-]+\.[a-z]{2,}$/.test(host)) return host;
  const word = normName(String(issuer ?? '').trim().split(/\s/)[0]);
  return word.length >= 2 ? word + '.com' : '';
}

/** The colour, "rrggbb", that washes an account's code panel: its mark's or its letter's. */
export function washOf(account) {
  const slug = chipSlug(account.issuer, account.icon);
  if (LOGOS.has(slug)) return FULL_HEX.get(slug) ?? LOGOS.get(slug)[1];
  return HUE_HEX[chipHue(account.issuer, account.icon)];
}
