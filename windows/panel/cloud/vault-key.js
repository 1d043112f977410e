// TEMPORARY: the smallest vault-key check record sync needs until the
// account's vault-key module lands on this branch and replaces this file.
// It puts a missing key up, answers true when the account's probe opens with
// the open vault key, and otherwise marks the join as pending.

import { vaultKeyMeta, sealJson, openJson } from '../../../shared/vault/src/vault.js';
import { S, now } from '../core/index.js';
import { db, userPath, sv, iv, readDoc, textField, maskQuery } from './transport.js';

const PROBE = 'quorvane';

async function putMeta() {
  const sent = vaultKeyMeta(S.unlocked.envelope);
  const fields = {
    kdf: sv(JSON.stringify(sent.kdf)),
    wrappedVmk: sv(JSON.stringify(sent.wrappedVmk)),
    probe: sv(JSON.stringify(await sealJson(S.unlocked, PROBE))),
    updatedAt: iv(now()),
  };
  await db('PATCH', userPath(), { fields }, maskQuery(Object.keys(fields)));
}

let running = null;

async function ensureMeta() {
  const doc = await readDoc(userPath());
  const kdf = textField(doc?.fields, 'kdf');
  if (!kdf) {
    await putMeta();
    return true;
  }
  let same = false;
  try {
    same = (await openJson(S.unlocked, JSON.parse(textField(doc.fields, 'probe')))) === PROBE;
  } catch {
    same = false;
  }
  S.sync.join = same ? null : { kdf: JSON.parse(kdf), wrappedVmk: JSON.parse(textField(doc.fields, 'wrappedVmk')), serverKey: null };
  return same;
}

/** The vault-key check, one at a time. */
export function settleMeta() {
  running ??= ensureMeta().finally(() => (running = null));
  return running;
}
