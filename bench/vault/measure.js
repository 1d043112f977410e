// The vault engine's slow and frequent steps, measured with browser-capable
// APIs only, so the same module runs in Node (bench.js) and in the web view.
//
// - deriving a key at 600,000 PBKDF2 iterations (paid by creating, unlocking
//   with a passphrase, re-wrapping, joining, making and restoring a backup);
// - sealing a vault body of 1,000 accounts (every save) and opening it (every
//   start, with the kept key).

import {
  deriveKek,
  randomBytes,
  importVmk,
  saveVault,
  unlockWithKey,
  PBKDF2_ITERATIONS,
} from '../../shared/vault/src/vault.js';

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

async function median(rounds, step) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    await step();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

/**
 * Median milliseconds of each step, by name.
 * @param {{ deriveRounds?: number, sealRounds?: number, accounts?: number }} [options]
 * @returns {Promise<Record<string, number>>}
 */
export async function measureVault({ deriveRounds = 3, sealRounds = 21, accounts = 1000 } = {}) {
  const salt = randomBytes(16);
  const derive = await median(deriveRounds, () => deriveKek('correct horse battery staple', salt, PBKDF2_ITERATIONS));

  const body = sampleBody(accounts);
  const vmk = await importVmk(randomBytes(32));
  let unlocked = { vmk, envelope: { v: 1, cipher: 'AES-256-GCM' }, data: null };
  const sealMs = await median(sealRounds, async () => {
    unlocked = await saveVault(unlocked, body);
  });
  const openMs = await median(sealRounds, () => unlockWithKey(vmk, unlocked.envelope));

  return {
    [`deriveKek, ${PBKDF2_ITERATIONS} iterations`]: derive,
    [`saveVault, ${accounts} accounts (${unlocked.envelope.vault.ct.length} base64 characters)`]: sealMs,
    [`unlockWithKey, ${accounts} accounts`]: openMs,
  };
}
