// Accounts in the real program without the add dialog: a vault made here with the vault engine
// under a passphrase, written into the page's storage as a vault from before, then opened
// through the door with real key presses (the vault keeps its key from then on). The accounts
// use the RFC 6238 test secrets, so every code can be worked out here too.
import { createHmac } from 'node:crypto';
import { createVault, unlockVault } from '../../shared/vault/src/vault.js';
import { KEY, keys, type, press, until } from './input.js';

export const PASSPHRASE = 'seed passphrase 6238';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
const base32 = (text) => {
  const bits = [...Buffer.from(text)].map((byte) => byte.toString(2).padStart(8, '0')).join('');
  return bits.match(/.{1,5}/g).map((five) => ALPHABET[parseInt(five.padEnd(5, '0'), 2)]).join('');
};
const seed = (length) => '1234567890'.repeat(7).slice(0, length);

/** RFC 6238 Appendix B: the seeds of SHA-1, SHA-256 and SHA-512, as text and in base32. */
export const RFC_SEEDS = Object.fromEntries([['SHA1', 20], ['SHA256', 32], ['SHA512', 64]].map(([name, n]) => [name, [seed(n), base32(seed(n))]]));

const SERVICES = [
  ['GitHub', 'octo@example.com', ['Work']], ['Google', 'ada.lovelace@gmail.com', []], ['Discord', 'ada', ['Games']],
  ['Dropbox', 'ada@example.com', ['Work']], ['Proton', 'ada@proton.me', []], ['Steam', 'ada_plays', ['Games']],
  ['Cloudflare', 'ops@example.com', ['Work']], ['Mastodon', '@ada@social.example', []], ['Bank of Example', 'ada', ['Money']],
  ['Nextcloud', 'ada', []], ['Reddit', 'ada_l', []], ['Zulip', 'ada@chat.example', ['Work']],
];

/**
 * n accounts (a dozen by default; more repeat the services with a number), cycling through
 * the three algorithms; the ninth is an eight-digit one.
 */
export function rfcAccounts(n = SERVICES.length) {
  const algorithms = ['SHA1', 'SHA256', 'SHA512'];
  return Array.from({ length: n }, (_, i) => {
    const [issuer, accountName, tags] = SERVICES[i % SERVICES.length];
    const algorithm = algorithms[i % 3];
    return {
      id: `seed-${i}`,
      issuer: i < SERVICES.length ? issuer : `${issuer} ${Math.floor(i / SERVICES.length) + 1}`,
      accountName,
      secret: RFC_SEEDS[algorithm][1],
      algorithm,
      digits: i % SERVICES.length === 8 ? 8 : 6,
      period: 30,
      tags,
      favourite: i === 1,
      uses: (i * 7) % 11,
    };
  });
}

/** The code of an account at t (milliseconds), by node:crypto, independent of the page's engine. */
export function codeAt(account, t = Date.now()) {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(Math.floor(t / 1000 / account.period)));
  const seed = RFC_SEEDS[account.algorithm][0];
  const digest = createHmac(account.algorithm.replace('SHA', 'sha'), seed).update(message).digest();
  const offset = digest[digest.length - 1] & 15;
  return String((digest.readUInt32BE(offset) & 0x7fffffff) % 10 ** account.digits).padStart(account.digits, '0');
}

/** The stored text of a vault holding these accounts, locked with PASSPHRASE. */
export async function vaultText(accounts, extra = {}) {
  const body = { accounts, deleted: {}, sync: null, groups: [], groupsAt: 0, ...extra };
  const { envelope } = await createVault(PASSPHRASE, body);
  delete envelope.keep;
  return JSON.stringify(envelope);
}

/**
 * Puts a vault of these accounts in the page, reloads, types the passphrase on the door and
 * waits for the accounts. ui: preferences stored beside it.
 */
export async function seedVault(app, accounts = rfcAccounts(), { ui = null, extra = {} } = {}) {
  await openStoredText(app, await vaultText(accounts, extra), ui);
}

/** Puts a stored vault's text (locked with PASSPHRASE) in the page, reloads and opens it through the door. */
export async function openStoredText(app, text, ui = null) {
  await app.evaluate(async (stored, prefs) => {
    localStorage.clear();
    localStorage.setItem('quorvane.vault.v1', stored);
    if (prefs) localStorage.setItem('quorvane.ui.v1', prefs);
    location.reload();
  }, text, ui ? JSON.stringify(ui) : null);
  await until(() => app.evaluate(async () => !!document.querySelector('#lock input[type="password"]')), Boolean, 'the passphrase door', 15000);
  await press(app, '#lock input[type="password"]');
  await type(app, PASSPHRASE);
  await keys(app, KEY.Enter);
  await until(
    () => app.evaluate(async () => document.getElementById('lock').hidden && !document.getElementById('app').hidden),
    Boolean,
    'the vault open',
    20000,
  );
}

/** The accounts as the page last saved them, opened here with the passphrase. */
export async function storedAccounts(app) {
  const text = await app.evaluate(async () => localStorage.getItem('quorvane.vault.v1'));
  const { data } = await unlockVault(PASSPHRASE, JSON.parse(text));
  return data.accounts;
}
