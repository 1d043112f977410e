// The sync plan: last writer wins, record by record. A pure function of the
// two record lists and the clock; it never looks inside a record.

/** How far ahead of this device's clock a remote stamp may be and still count (24 hours). */
export const SYNC_FUTURE_MS = 86400000;

/** The id of the group list's record, which is never deleted. */
const GROUPS_ID = 'groups';

/** a > b for stamps; a stamp that is not a number passes no comparison. */
function newer(a, b) {
  return typeof a === 'number' && typeof b === 'number' && a > b;
}

function byId(records) {
  const index = new Map();
  for (const record of records) index.set(record.id, record);
  return index;
}

/**
 * Which remote records to take and which local records to send.
 *
 * A remote record stamped more than SYNC_FUTURE_MS ahead of now (or not
 * stamped with a number) counts as missing, so a wrong clock or a forged
 * record cannot pin itself in place. A remote deleted "groups" record counts
 * as missing too: the group list is never deleted, and such a record is one
 * set aside when an account started a new vault.
 *
 * @param {Array<{id: string, updatedAt: number, deleted?: boolean}>} local
 * @param {Array<{id: string, updatedAt: number, deleted?: boolean}>} remote
 * @param {number} now milliseconds since the epoch
 * @returns {{pull: Array<object>, push: Array<object>}} the given records, unchanged, in list order
 */
export function planSync(local, remote, now) {
  const limit = now + SYNC_FUTURE_MS;
  const kept = remote.filter(
    (r) => typeof r.updatedAt === 'number' && r.updatedAt <= limit && !(r.id === GROUPS_ID && r.deleted),
  );
  const remoteIndex = byId(kept);
  const localIndex = byId(local);
  const pull = kept.filter((r) => !localIndex.has(r.id) || newer(r.updatedAt, localIndex.get(r.id).updatedAt));
  const push = local.filter((l) => !remoteIndex.has(l.id) || newer(l.updatedAt, remoteIndex.get(l.id).updatedAt));
  return { pull, push };
}
