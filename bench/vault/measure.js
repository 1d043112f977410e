// The vault engine's slow and frequent steps, measured with browser-capable
// APIs only, so the same module runs in Node and in the web view:
//
// - opening a vault of 1,000 accounts with its passphrase, next to a bare
//   PBKDF2-SHA256 of 600,000 iterations in the same run, taken in turn;
// - sealing that vault's body (every save) and opening it with its key (every
//   start), timed in batches where the clock is coarse. Every opening with
//   the passphrase, and the last opening with the key, is checked (outside the
//   time taken) to give back the body that was sealed.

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
  const open = () => unlockVault(PASSPHRASE, unlocked.envelope);
  await derive(); // warm-up
  await open();
  const bare = [];
  const opened = [];
  const ratios = [];
  for (let r = 0; r < rounds; r++) {
    // Taken in turn, each first every other round, so that a drift of the machine weighs on both.
    const d = r % 2 ? null : await timeOnce(derive);
    const o = await timeOnce(open);
    const { ms } = d ?? (await timeOnce(derive));
    opened.push(o.ms);
    bare.push(ms);
    ratios.push(o.ms / ms);
    roundTrip('unlockVault', o.value.data); // checked outside the time taken
  }
  const sealed = await sample(async () => {
    unlocked = await saveVault(unlocked, body);
  }, { rounds: 15 });
  let last;
  const withKey = await sample(async () => {
    last = await unlockWithKey(unlocked.vmk, unlocked.envelope);
  }, { rounds: 15 });
  roundTrip('unlockWithKey after saveVault', last.data);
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
