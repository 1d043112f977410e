// The panel core's real tick over 1,000 accounts: a vault marked open, the
// accounts in S and a clock the run moves by hand. Timed when every account's
// time step changed (with and without the next codes) and when none did; the
// codes the tick stored are checked against otpauth. Next to it, the floor under
// any tick: the same accounts' HMAC signatures alone, keys imported beforehand,
// asked for side by side. Browser-capable: runs in the web view and in Node.
import { S, setClock, tick } from '../../windows/panel/core/index.js';
import { counterToBytes, importCodeKey } from '../../shared/totp/src/totp.js';
import { benchAccounts, LONGEST_PERIOD_MS } from '../lib/accounts.js';
import { sample, row } from '../lib/stats.js';
import { otpauthFor, disagreements } from '../codes/measure.js';

/** Milliseconds per round of the accounts' signatures alone, one each, all asked for at once. */
async function bareSignatures(accounts, rounds) {
  const keys = await Promise.all(accounts.map((a) => importCodeKey(a)));
  let counter = 1000;
  const signAll = () => Promise.all(keys.map((key) => crypto.subtle.sign('HMAC', key, counterToBytes(counter))));
  return sample(signAll, { rounds, prepare: () => (counter += 1) });
}

/**
 * Rows for the signatures alone and the three kinds of tick, and the stored codes that disagree with otpauth.
 * `limits`: the targets in milliseconds, or none.
 */
export async function measureTick({ accounts: n = 1000, rounds = 21, where, limits = {} }) {
  let wall = Date.UTC(2025, 0, 1, 12, 0, 0);
  setClock({ now: () => wall });
  S.accounts = benchAccounts(n);
  S.codes.clear();
  S.unlocked = { benchmark: true }; // the codes only ask whether a vault is open
  const generators = otpauthFor(S.accounts);
  const problems = [];
  const check = (what) => {
    const stored = (a) => S.codes.get(a.id)?.[what];
    const atOf = (i) => (what === 'next' ? wall + S.accounts[i].period * 1000 : wall);
    problems.push(...disagreements(S.accounts, generators, stored, atOf, `${where}, the tick's ${what}`));
  };
  const everyStep = { rounds, prepare: () => (wall += LONGEST_PERIOD_MS) };
  try {
    const bare = await bareSignatures(S.accounts, rounds);
    S.ui.showNext = false;
    // Warm-up, not timed: the engine's crypto threads started, the code compiled, the keys made.
    await sample(() => tick(), { ...everyStep, rounds: 5 });
    const changed = await sample(() => tick(), everyStep);
    check('code');
    const unchanged = await sample(() => tick(), { rounds });
    S.ui.showNext = true;
    const withNext = await sample(() => tick(), everyStep);
    check('code');
    check('next');
    return {
      rows: [
        row(`HMAC signatures alone, ${n} keys imported beforehand, side by side (${where})`, bare, 'ms'),
        row(`tick, ${n} accounts, every step changed (${where})`, changed, 'ms', { limit: limits.changed }),
        row(`tick, ${n} accounts, every step changed, next codes shown (${where})`, withNext, 'ms', { limit: limits.withNext }),
        row(`tick, ${n} accounts, no step changed (${where})`, unchanged, 'ms', { limit: limits.unchanged }),
      ],
      problems: problems.slice(0, 10),
    };
  } finally {
    S.ui.showNext = false;
    S.unlocked = null;
  }
}
