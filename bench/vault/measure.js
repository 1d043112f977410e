// The vault engine's slow and frequent steps, measured with browser-capable
// APIs only, so the same module runs in Node and in the web view:
//
// - opening a vault of 1,000 accounts with its passphrase, next to a bare
//   PBKDF2-SHA256 of 600,000 iterations in the same run, taken in turn;
// - sealing that vault's body (every save) and opening it with its key (every
//   start), timed in batches where the clock is coarse; every opening is
//   checked to give back the body that was sealed.

import {
  createVault,
  deriveKek,
  fromBase64,
  saveVault,
  unlockVault,
  unlockWithKey,
  PBKDF2_ITERATIONS,
} from '../../shared/vault/src/vault.js';
import { sample, row, summary, timeOnce } from '../lib/stats.js';

/** A vault body of n accounts shaped like the panel's, with notes and tags. */
export function sampleBody(n) {
  const accounts = Array.from({ length: n }, (_, i) => ({
    id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
    issuer: `Service ${i}`,
    accountName: `person${i}@example.com`,
    secret: 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP',
    algorithm: 'SHA1',
    digits: 6,
    period: 30,
    favourite: i % 7 === 0,
    tags: i % 3 ? ['Work'] : [],
    note: i % 5 ? '' : 'Recovery codes are in the safe.',
    site: `https://service${i}.example.com`,
    icon: '',
    uses: i,
    updatedAt: 1767225600000 + i,
  }));
  return { accounts, deleted: [], groups: ['Work'], groupsAt: 1767225600000 };
}

const PASSPHRASE = 'correct horse battery staple';

/**
 * Rows for the bare derivation, the opening with the passphrase (against the
 * derivation, pair by pair; `openLimit` is the ratio it must stay within),
 * sealing and opening with the key; and what did not round-trip.
 * @param {{ accounts?: number, rounds?: number, where: string, openLimit?: number }} options
 */
export async function measureVault({ accounts = 1000, rounds = 15, where, openLimit }) {
  const body = sampleBody(accounts);
  const expected = JSON.stringify(body);
  const problems = [];
  const roundTrip = (what, data) => {
    if (JSON.stringify(data) !== expected) problems.push(`${where}: ${what} did not give back the body that was sealed`);
  };
  let unlocked = await createVault(PASSPHRASE, body);
  const salt = fromBase64(unlocked.envelope.kdf.salt);
  const derive = () => deriveKek(PASSPHRASE, salt, PBKDF2_ITERATIONS);
  const open = async () => roundTrip('unlockVault', (await unlockVault(PASSPHRASE, unlocked.envelope)).data);
  await derive(); // warm-up
  await open();
  const bare = [];
  const opened = [];
  const ratios = [];
  for (let r = 0; r < rounds; r++) {
    // Taken in turn, each first every other round, so that a drift of the machine weighs on both.
    const first = r % 2 ? open : derive;
    const a = await timeOnce(first);
    const b = await timeOnce(first === open ? derive : open);
    const [o, d] = first === open ? [a.ms, b.ms] : [b.ms, a.ms];
    opened.push(o);
    bare.push(d);
    ratios.push(o / d);
  }
  const sealed = await sample(async () => {
    unlocked = await saveVault(unlocked, body);
  }, { rounds: 15 });
  const withKey = await sample(async () => roundTrip('unlockWithKey', (await unlockWithKey(unlocked.vmk, unlocked.envelope)).data), { rounds: 15 });
  const size = unlocked.envelope.vault.ct.length;
  const ratio = summary(ratios).median;
  return {
    rows: [
      row(`PBKDF2-SHA256, ${PBKDF2_ITERATIONS} iterations, bare (${where})`, bare, 'ms'),
      row(`unlockVault with the passphrase, ${accounts} accounts (${where})`, opened, 'ms', {
        versus: { text: openLimit ? `≤ ${openLimit} × PBKDF2` : '÷ PBKDF2', ratio, limit: openLimit },
      }),
      row(`unlockVault with the passphrase ÷ bare PBKDF2, pair by pair (${where})`, ratios, '×'),
      row(`saveVault, ${accounts} accounts, ${size} base64 characters (${where})`, sealed, 'ms'),
      row(`unlockWithKey, ${accounts} accounts (${where})`, withKey, 'ms'),
    ],
    problems: [...new Set(problems)],
  };
}
