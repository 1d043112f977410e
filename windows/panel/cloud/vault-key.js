// The account's vault key. A signed-in account holds one vault; its key lives
// on the account, in users/{uid}, only ever wrapped: for a provider account
// under a random server key stored beside it, so every device opens the vault
// without typing anything; for a password account of an earlier version under
// that password. A probe sealed under the vault key tells which vault a
// wrapping belongs to.
//
// Fields of users/{uid}: kdf, wrappedVmk, probe (JSON texts), updatedAt
// (integer, ms), serverKey (provider accounts). Every write names its fields
// in an update mask, so other fields stay.
//
// Two rules keep the account's key safe:
// - only a "not found" answer means there is no key: a reply that is not a
//   document (a cut body) fails the check, so it never makes this device
//   write its own key over the account's;
// - the account's first key is written create-only: two devices signing in
//   to a new account at once end in one vault, the second one joining it.

import { createVault, rewrapVault, newServerKey, joinVault, sealJson, openJson } from '../../../shared/vault/src/vault.js';
import {
  S, now, persist, holdVault, lockedInKey, readStoredEnvelope, vaultBody, isGitHubOrGoogle, errorText, setCloud,
} from '../core/index.js';
import { db, userPath, sv, iv, bv, textField, maskQuery, readDoc, listDocs, markPushAll } from './transport.js';

/** The message by which adoptAccount says that only an old passphrase opens the account's vault. */
export const NEEDS_PASSPHRASE = 'needs the passphrase';
/** The fixed text sealed as the probe, the same on every device. */
export const PROBE_MARKER = 'QVPROBE1';
/** The mask of setting a record aside. */
const SET_ASIDE_MASK = maskQuery(['updatedAt', 'deleted']);

const META_FIELDS = ['kdf', 'wrappedVmk', 'probe', 'updatedAt', 'serverKey'];
const CREATE_ONLY = 'currentDocument.exists=false';

// The last server key that failed to open the account's vault in a silent join.
let staleServerKey = '';
// The running vault-key check, if any.
let running = null;

const needsPassphrase = () => new Error(NEEDS_PASSPHRASE);
const isNeedsPassphrase = (error) => errorText(error) === NEEDS_PASSPHRASE;
const alreadyExists = (error) => /already exists|ALREADY_EXISTS/.test(errorText(error));

/** Forgets the stale server key (a new page starts without one; tests). */
export function forgetStaleServerKey() {
  staleServerKey = '';
}

/**
 * The vault key meta of a users/{uid} document's fields: null when there is
 * no `kdf`. A `kdf` or `wrappedVmk` that is not JSON throws: a damaged key is
 * a failure, never "no key" (which would be written over).
 */
export function metaOf(fields) {
  const kdf = textField(fields, 'kdf');
  if (!kdf) return null;
  const serverKey = textField(fields, 'serverKey');
  return { kdf: JSON.parse(kdf), wrappedVmk: JSON.parse(textField(fields, 'wrappedVmk')), serverKey: serverKey || null };
}

/** The account's vault key document: {fields} or null when it does not exist. */
async function keyDocument() {
  const doc = await readDoc(userPath());
  return doc ? { fields: doc.fields ?? {} } : null;
}

/** The account's vault key now, or null. */
export async function remoteMeta() {
  const doc = await keyDocument();
  return doc ? metaOf(doc.fields) : null;
}

/** A vault body's contents into memory, all but its sign-in. */
function takeBody(data) {
  if (!data || typeof data !== 'object') return;
  if (Array.isArray(data.accounts)) S.accounts = [...data.accounts];
  if (data.deleted && typeof data.deleted === 'object') S.deleted = Object.assign(Object.create(null), data.deleted);
  if (Array.isArray(data.groups)) S.groups = [...data.groups];
  if (typeof data.groupsAt === 'number') S.groupsAt = data.groupsAt;
}

/** The probe of a document's fields opens with the open vault's key and yields the marker. */
async function sameVault(open, fields) {
  try {
    return (await openJson(open, JSON.parse(textField(fields, 'probe')))) === PROBE_MARKER;
  } catch {
    return false;
  }
}

/**
 * Writes the vault key of `open` to the account, its fields named in the
 * mask; with `serverKey` the key that opens it goes along in the same write.
 * `createOnly`: the account had no key document, and this write must not
 * land over one another device wrote meanwhile ("already exists" then).
 */
async function putMeta(open = S.unlocked, serverKey = null, { createOnly = false } = {}) {
  const sent = open.envelope;
  const fields = {
    kdf: sv(JSON.stringify(sent.kdf)),
    wrappedVmk: sv(JSON.stringify(sent.wrappedVmk)),
    probe: sv(JSON.stringify(await sealJson(open, PROBE_MARKER))),
    updatedAt: iv(now()),
  };
  if (serverKey) fields.serverKey = sv(serverKey);
  const names = META_FIELDS.filter((name) => Object.hasOwn(fields, name));
  const query = maskQuery(names) + (createOnly ? `&${CREATE_ONLY}` : '');
  await db('PATCH', userPath(), { fields }, query);
  const stored = S.envelope;
  if (S.metaPending && stored && stored.wrappedVmk === sent.wrappedVmk && stored.vault === sent.vault) {
    S.metaPending = false;
    await persist();
  }
}

/**
 * Takes a wrapping and its server key as this vault's without touching its
 * contents. Saves nothing: the callers save.
 */
export function setWrapping(from, serverKey) {
  S.serverKey = serverKey;
  S.metaPending = false;
  S.envelope = { ...S.envelope, kdf: from.kdf, wrappedVmk: from.wrappedVmk };
  if (S.unlocked) S.unlocked = { ...S.unlocked, envelope: S.envelope };
}

/**
 * Wraps the open vault key under a new server key: the server gets it first.
 * `createOnly`: the account has no key document yet (see putMeta).
 */
export async function moveOver({ createOnly = false } = {}) {
  const open = S.unlocked;
  const key = newServerKey();
  const moved = await rewrapVault(open, key);
  await putMeta(moved, key, { createOnly });
  if (S.unlocked?.vmk !== open.vmk) return; // another vault was joined meanwhile
  setWrapping(moved.envelope, key);
  await persist();
}

/**
 * The account has no vault key: this device's vault (re-wrapped) or a new
 * one becomes the account's. For a provider account the key goes up before
 * this device uses it; a failure leaves this device's vault as it was.
 */
async function beginVault(secret, data, { createOnly = false } = {}) {
  const provider = isGitHubOrGoogle();
  const key = provider ? newServerKey() : secret;
  const hadVault = !!S.unlocked;
  const made = hadVault && !lockedInKey() ? await rewrapVault(S.unlocked, key) : await createVault(key, data);
  if (provider) await putMeta(made, key, { createOnly });
  S.fresh = !hadVault;
  S.serverKey = provider ? key : null;
  S.metaPending = false;
  const keyChanged = !hadVault || made.vmk !== S.unlocked.vmk;
  await holdVault(made);
  if (keyChanged) markPushAll();
  if (!provider) await putMeta(undefined, null, { createOnly }).catch(() => {});
}

/**
 * Makes the account's vault this device's (this device's accounts merged
 * in), or this device's vault (or a new one) the account's. Fails with
 * NEEDS_PASSPHRASE when only an old passphrase opens the account's vault.
 * @param {string} [secret] a passphrase typed at the door
 */
export async function adoptAccount(secret) {
  const provider = isGitHubOrGoogle();
  const stored = S.unlocked ? null : readStoredEnvelope();
  const stale = stored && stored.vault ? stored : null;
  const data = vaultBody();
  await onceMoreIfTaken(async () => {
    const doc = await keyDocument();
    const meta = doc ? metaOf(doc.fields) : null;
    if (meta) await joinAccount(meta, secret, provider, data, stale);
    else await beginVault(secret, data, { createOnly: !doc });
  });
}

/**
 * Runs `step`, and once more when its create-only write of the account's
 * first key met another device's ("already exists"): the second run reads
 * that key and joins it.
 */
async function onceMoreIfTaken(step) {
  try {
    return await step();
  } catch (error) {
    if (!alreadyExists(error)) throw error;
    return step();
  }
}

async function joinAccount(meta, secret, provider, data, stale) {
  const key = provider ? (secret ?? meta.serverKey) : secret;
  if (!key) throw needsPassphrase();
  let joined;
  try {
    joined = await joinVault(key, meta, data);
  } catch (error) {
    if (provider && secret === undefined && errorText(error).includes('decrypt')) throw needsPassphrase();
    throw error;
  }
  if (stale) {
    try {
      takeBody(await openJson(joined, stale.vault));
    } catch {
      // Another vault: what was synced comes back with the next sync.
    }
  }
  await holdJoined(joined, provider && key === meta.serverKey ? key : null, provider);
}

/**
 * Makes a joined vault this device's; `serverKey` is the key it was opened
 * with when that is the account's server key, else null. Its key is new
 * here, so every record goes up again; a provider account without the
 * server key moves over to a new one.
 */
async function holdJoined(joined, serverKey, provider) {
  S.serverKey = serverKey;
  S.metaPending = false;
  await holdVault(joined);
  markPushAll();
  if (provider && !S.serverKey) await moveOver().catch(() => {});
}

/**
 * Joins the account's vault `remote` with a secret (its server key, or a
 * passphrase typed in the join dialog), this device's accounts merged in. A
 * wrong secret fails with the vault's "decrypt" message, nothing changed.
 */
export async function joinSynced(secret, remote) {
  const provider = isGitHubOrGoogle();
  const joined = await joinVault(secret, remote, vaultBody());
  S.sync.join = null;
  await holdJoined(joined, provider && secret === remote.serverKey ? secret : null, provider);
}

/** The vault-key check, one run at a time: a second caller gets the running check's answer. */
export function settleMeta() {
  if (!running) {
    running = ensureMeta().finally(() => {
      running = null;
    });
  }
  return running;
}

/**
 * True when the account holds this very vault (after putting the key back,
 * moving it over or joining silently if needed); false when this device has
 * to join the account's vault with a passphrase (S.sync.join set).
 */
export function ensureMeta() {
  return onceMoreIfTaken(checkMeta);
}

async function checkMeta() {
  const provider = isGitHubOrGoogle();
  const doc = await keyDocument();
  const remote = doc ? metaOf(doc.fields) : null;
  if (!remote) {
    const createOnly = !doc;
    if (!provider) await putMeta(S.unlocked, null, { createOnly });
    else if (S.serverKey) await putMeta(S.unlocked, S.serverKey, { createOnly });
    else if (lockedInKey()) await adoptAccount();
    else await moveOver({ createOnly });
    return true;
  }
  const open = S.unlocked;
  if (!(await sameVault(open, doc.fields))) {
    if (provider && remote.serverKey && remote.serverKey !== staleServerKey) {
      try {
        await joinSynced(remote.serverKey, remote);
        return true;
      } catch (error) {
        // Only a key that does not open the vault is stale; any other failure is the check's.
        if (!errorText(error).includes('decrypt')) throw error;
        staleServerKey = remote.serverKey;
      }
    }
    S.sync.join = remote;
    return false;
  }
  S.sync.join = null;
  if (!provider) {
    if (S.metaPending) await putMeta();
    return true;
  }
  if (!remote.serverKey) {
    if (lockedInKey()) {
      S.sync.join = remote;
      return false;
    }
    await moveOver();
    return true;
  }
  if (remote.serverKey !== S.serverKey) return takeServerKey(remote, doc.fields);
  if (S.metaPending) await putMeta(S.unlocked, S.serverKey);
  return true;
}

/** Another device moved the account to a new server key (or this device's save of it was lost). */
async function takeServerKey(remote, fields) {
  const unwrapped = await joinVault(remote.serverKey, remote, null).catch(() => null);
  if (!unwrapped || !(await sameVault(unwrapped, fields))) {
    if (lockedInKey()) {
      S.sync.join = remote;
      return false;
    }
    await moveOver();
    return true;
  }
  setWrapping(remote, remote.serverKey);
  if (lockedInKey()) await holdVault({ ...S.unlocked, vmk: unwrapped.vmk });
  else await persist();
  return true;
}

/**
 * For an account whose old passphrase is lost: the synced vault is set aside
 * (its wrapping kept in an "old-…" record, every record marked deleted at
 * time 0) and a new vault key becomes the account's, last.
 */
export async function startFresh() {
  try {
    await adoptAccount();
    return;
  } catch (error) {
    if (!isNeedsPassphrase(error)) throw error;
  }
  const old = (await keyDocument())?.fields ?? {};
  const setAside = {
    updatedAt: iv(0),
    deleted: bv(true),
    nonce: sv(''),
    ct: sv(JSON.stringify({ kdf: textField(old, 'kdf'), wrappedVmk: textField(old, 'wrappedVmk'), probe: textField(old, 'probe') })),
  };
  await db('PATCH', userPath('records', `old-${now().toString(36)}`), { fields: setAside });
  for (const doc of await listDocs(userPath('records'))) {
    const fields = doc.fields ?? {};
    if (fields.deleted?.booleanValue === true) continue;
    const id = String(doc.name).split('/').pop();
    await db('PATCH', userPath('records', id), { fields: { updatedAt: iv(0), deleted: bv(true) } }, SET_ASIDE_MASK);
  }
  if (S.groupsAt === 0) S.groupsAt = 1;
  await beginVault(undefined, vaultBody());
  markPushAll();
  S.sync.join = null;
}

setCloud({ adoptAccount, startFresh, joinSynced });
