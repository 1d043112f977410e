// The codes engine's codes for 1,000 accounts, asked for side by side as the
// panel's tick asks for them, against the npm library otpauth making the same
// codes in the same run. Every code is compared. Browser-capable: runs in
// Node and in the web view.
import * as OTPAuth from 'otpauth';
import { generateTotp } from '../../shared/totp/src/totp.js';
import { benchAccounts, LONGEST_PERIOD_MS } from '../lib/accounts.js';
import { sample, row, summary } from '../lib/stats.js';

/** otpauth's code generator for each account: objects built once, codes made on demand, as it is used. */
export function otpauthFor(accounts) {
  return accounts.map(
    (a) =>
      new OTPAuth.TOTP({
        issuer: a.issuer,
        label: a.accountName,
        secret: OTPAuth.Secret.fromBase32(a.secret),
        algorithm: a.algorithm,
        digits: a.digits,
        period: a.period,
      }),
  );
}

/**
 * How the accounts' codes differ from otpauth's, as texts (none when all
 * agree). `codeOf(account, i)` is the code to check, `atOf(i)` the time it is for.
 */
export function disagreements(accounts, generators, codeOf, atOf, where) {
  const found = [];
  accounts.forEach((a, i) => {
    const at = atOf(i);
    const theirs = generators[i].generate({ timestamp: at });
    const ours = codeOf(a, i);
    if (ours !== theirs) {
      found.push(`${where}: account ${i} (${a.algorithm}, ${a.digits} digits, period ${a.period}) at ${at}: ${ours} vs otpauth ${theirs}`);
    }
  });
  return found;
}

/**
 * Rows for the engine and for otpauth, and the codes that disagree.
 * @param {{ accounts?: number, rounds?: number, where: string }} options
 */
export async function measureCodes({ accounts: n = 1000, rounds = 15, where }) {
  const accounts = benchAccounts(n);
  const generators = otpauthFor(accounts);
  let at = Date.UTC(2025, 0, 1, 12, 0, 0) + 777;
  const ours = () => Promise.all(accounts.map((a) => generateTotp(a, at)));
  const problems = [];
  for (let r = 0; r < rounds; r++, at += 30000) {
    const entries = await ours();
    problems.push(...disagreements(accounts, generators, (_, i) => entries[i].code, () => at, where));
  }
  const prepare = () => (at += LONGEST_PERIOD_MS);
  const engine = await sample(ours, { rounds, prepare });
  const library = await sample(async () => generators.map((g) => g.generate({ timestamp: at })), { rounds, prepare });
  const ratio = summary(engine).median / summary(library).median;
  return {
    rows: [
      row(`codes engine, ${n} codes side by side (${where})`, engine, 'ms', {
        versus: { text: `÷ otpauth ${OTPAuth.version}`, ratio },
      }),
      row(`otpauth ${OTPAuth.version}, ${n} codes (${where})`, library, 'ms'),
    ],
    problems: problems.slice(0, 10),
  };
}
