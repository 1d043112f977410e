// One sync run that pulls 1,000 records another device wrote and pushes this
// device's 1,000 accounts: the real program's web view and host against the
// cloud stand-in on 127.0.0.1 (tests/cloud-standin), a new account each round.
// Each round is checked after it is timed: no error, 2,000 accounts here and
// 2,000 records in the cloud.
import { createVault, sealJson } from '../../shared/vault/src/vault.js';
import { startStandIn } from '../../tests/cloud-standin/server.js';
import { startApp } from '../../tests/e2e/harness.js';
import { sampleBody } from '../vault/measure.js';
import { row } from '../lib/stats.js';

const PASSPHRASE = 'correct horse battery staple';

export async function measureSync({ records = 1000, rounds = 3 } = {}) {
  const standIn = await startStandIn();
  const app = await startApp({ env: { ...standIn.env, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' } });
  const problems = [];
  const samples = [];
  try {
    await app.loadModule('bench/sync/page.js');
    const vault = await createVault(PASSPHRASE, { accounts: [] });
    delete vault.envelope.keep;
    // The vault benchmark's accounts, less their empty logo choice (which no account may have).
    const accounts = sampleBody(records).accounts.map(({ icon: _icon, ...account }) => account);
    const now = Date.now();
    for (let round = 0; round < rounds; round++) {
      const user = standIn.mintUser({ email: 'bench@example.com', provider: 'password' });
      for (const [i, account] of accounts.entries()) {
        const id = `theirs${i}`;
        const box = await sealJson(vault, { ...account, id, issuer: `Theirs ${i}` });
        standIn.putDocument(`users/${user.uid}/records/${id}`, {
          nonce: { stringValue: box.nonce }, ct: { stringValue: box.ct }, updatedAt: { integerValue: String(now - i) }, deleted: { booleanValue: false },
        });
      }
      const mine = accounts.map((account, i) => ({ ...account, id: `mine${i}`, updatedAt: now - i }));
      const cred = { uid: user.uid, email: 'bench@example.com', refreshToken: user.refreshToken, provider: 'password' };
      const result = await app.evaluate(async (o) => globalThis.__test__.syncRound(o), { envelope: vault.envelope, passphrase: PASSPHRASE, cred, accounts: mine });
      samples.push(result.ms);
      const cloud = standIn.documentPaths().filter((path) => path.startsWith(`users/${user.uid}/records/`)).length;
      if (result.error || !result.finished || result.accounts !== 2 * records || cloud !== 2 * records) {
        problems.push(`sync round ${round}: error "${result.error}", ${result.accounts} accounts here, ${cloud} records in the cloud`);
      }
    }
  } finally {
    await app.close();
    await standIn.close();
  }
  return { rows: [row(`one sync run: pull ${records.toLocaleString('en')}, push ${records.toLocaleString('en')} (web view, host, stand-in cloud)`, samples, 'ms')], problems };
}
