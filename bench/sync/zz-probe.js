import { S, syncStart } from '../../windows/panel/core/index.js';
import { db, userPath } from '../../windows/panel/cloud/transport.js';
import { remoteRecords } from '../../windows/panel/cloud/sync.js';
export async function probe({ cred }) {
  S.unlocked = { vmk: null };
  S.syncCred = cred;
  S.sync = syncStart();
  let t = performance.now();
  await db('GET', userPath('records'), null, 'pageSize=10');
  const first = performance.now() - t;
  t = performance.now();
  const list = await remoteRecords();
  const listing = performance.now() - t;
  t = performance.now();
  for (let i = 0; i < 20; i++) await db('PATCH', userPath('records', `x${i}`), { fields: { ct: { stringValue: 'x'.repeat(2000) } } });
  const patch = (performance.now() - t) / 20;
  return { first, listing, n: list.length, patch };
}
