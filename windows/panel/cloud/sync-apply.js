// Taking a pulled record into the vault in memory: an account, a deletion or
// the group list. Nothing here saves, draws or calls the cloud.

import { S, now } from '../core/index.js';
import { pulledAccount, pulledGroups, survivor, twinsOf } from './sync-plan.js';

/** Removes the account with this id from the list; true when there was one. */
function dropAccount(id) {
  const at = S.accounts.findIndex((a) => a.id === id);
  if (at < 0) return false;
  S.accounts.splice(at, 1);
  S.codes.delete(id);
  return true;
}

// A deletion made here of a copy that has a stamp: never older than the copy,
// so it wins over it on every device even when that copy's clock ran ahead.
const deletionStamp = (copy) => Math.max(now(), (Number.isFinite(copy.updatedAt) ? copy.updatedAt : 0) + 1);

/** A pulled deletion: the account goes, the deletion is remembered with the record's stamp. */
export function takeDeletion(record) {
  dropAccount(record.id);
  S.deleted[record.id] = record.updatedAt;
  return true;
}

/** A pulled group list; false (nothing changed) when the record holds no list. */
export function takeGroups(record, opened) {
  const names = pulledGroups(opened);
  if (!names) return false;
  S.groups = names;
  S.groupsAt = record.updatedAt;
  return true;
}

/**
 * A pulled account record, opened. False when it is not an account or names
 * another id: this device's copy stays as it is.
 *
 * When this vault holds the same account under other ids (added on two
 * devices before either synced), every device keeps the same copy (the older,
 * then the smaller id): the pulled one replaces its twins here, or, when a
 * twin here is the keeper, the pulled copy is not taken and a deletion of its
 * id goes out instead. Deletions made here go out with a later run.
 * @returns {{changed: boolean, sends: boolean}} whether the vault in memory
 *   changed, and whether it now holds deletions of its own to send
 */
export function takeAccount(record, opened) {
  const account = pulledAccount(opened, record);
  if (!account) return { changed: false, sends: false };
  const twins = twinsOf(account);
  const keeper = twins.reduce(survivor, account);
  if (keeper !== account) {
    dropAccount(record.id);
    S.deleted[record.id] = deletionStamp(account);
    return { changed: true, sends: true };
  }
  dropAccount(record.id);
  for (const twin of twins) {
    dropAccount(twin.id);
    S.deleted[twin.id] = deletionStamp(twin);
  }
  S.accounts.push(account);
  delete S.deleted[record.id];
  return { changed: true, sends: twins.length > 0 };
}
