// Sample accounts with made-up keys, so a new person can look round. They
// are never synced and never count as real accounts.

import { base32Encode } from '../../../shared/totp/src/base32.js';
import { S } from './state.js';
import { newId } from './helpers.js';
import { persist } from './save-queue.js';
import { closeOverlays, showAccounts, toast } from './screens.js';
import { tick } from './core-hooks.js';

/** Sixteen services, each with the group it is shown in. */
export const SAMPLE_POOL = Object.freeze([
  ['GitHub', 'Work'],
  ['Google', 'Personal'],
  ['Discord', 'Gaming'],
  ['Dropbox', 'Personal'],
  ['Steam', 'Gaming'],
  ['Proton Mail', 'Personal'],
  ['Microsoft', 'Work'],
  ['Bitwarden', 'Personal'],
  ['Cloudflare', 'Work'],
  ['Coinbase', 'Finance'],
  ['Bank of Example', 'Finance'],
  ['Epic Games', 'Gaming'],
  ['GitLab', 'Work'],
  ['Reddit', 'Personal'],
  ['PayPal', 'Finance'],
  ['Twitch', 'Gaming'],
].map(([service, group]) => Object.freeze({ service, group })));

export const SAMPLE_PEOPLE = Object.freeze([
  'sam.rivera@example.com',
  'alex.kim@example.org',
  'jo.martin@example.net',
  'robin.ng@example.com',
  'nightowl_42',
  'pixelfox',
]);

export const SAMPLE_NOTES = Object.freeze([
  'Recovery codes are in the fire safe',
  'Also set up on the old phone',
  'Shared with the team lead',
]);

/** A whole number from 0 to n − 1. */
const below = (n) => Math.floor(Math.random() * n);
const chance = (p) => Math.random() < p;

function shuffled(list) {
  const out = [...list];
  for (let i = out.length - 1; i > 0; i--) {
    const j = below(i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

/** 5 to 10 new sample records (fewer when fewer services are left), none for a service already a sample here. */
export function sampleAccounts() {
  const here = new Set(S.accounts.filter((a) => a.sample).map((a) => a.issuer));
  const pool = shuffled(SAMPLE_POOL.filter((entry) => !here.has(entry.service)));
  return pool.slice(0, 5 + below(6)).map((entry, i) => ({
    id: newId() + i,
    favourite: i < 2 && chance(0.6),
    tags: chance(0.75) ? [entry.group] : [],
    issuer: entry.service,
    accountName: SAMPLE_PEOPLE[below(SAMPLE_PEOPLE.length)],
    secret: base32Encode(globalThis.crypto.getRandomValues(new Uint8Array(20))),
    algorithm: 'SHA1',
    digits: entry.service.startsWith('Bank') ? 8 : 6,
    period: 30,
    ...(chance(0.25) ? { note: SAMPLE_NOTES[below(SAMPLE_NOTES.length)] } : {}),
    uses: below(30),
    sample: true,
  }));
}

/**
 * "Try sample accounts": adds a handful of samples, saves, shows them with
 * their codes. No sync is scheduled: samples never sync.
 * @returns {Promise<number>} how many were added
 */
export async function addSamples() {
  closeOverlays();
  const made = sampleAccounts();
  if (!made.length) {
    toast('Every sample account is already here.');
    return 0;
  }
  S.accounts.push(...made);
  await persist();
  showAccounts();
  await tick(true);
  const n = made.length;
  toast(`Added ${n} sample account${n === 1 ? '' : 's'}. Their keys are made up.`);
  return n;
}
