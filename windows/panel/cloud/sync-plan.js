// The parts of record sync that need no network: the records as the cloud
// lists them and as this vault holds them, the survivor when one account was
// added on two devices, the checks a record passes before it is pushed, and
// what a pulled record may become here. Every device decides these alike.

import { S, isAccount, tidyAccount, sameAccount } from '../core/index.js';
import { plural } from '../kit/words.js';
import { isObject, fieldOf, textField, boolField } from './transport.js';

/** The group list's record id. */
export const GROUPS_ID = 'groups';
/** The most characters of `ct` the cloud keeps in one record. */
const MAX_CT = 20000;
/** A listed document without a name cannot be told apart from the others. */
export const LISTING_UNREADABLE = 'the records listing could not be read';
/** A record this device cannot push: its id is no record path, or it is too big for the cloud. */
export const CANNOT_PUSH = 'One record can’t be synced. It stays on this device.';

// A record id is one path segment the host's proxy and the cloud take:
// letters, digits, "_" and "-"; the cloud reserves ids of the form __…__.
const RECORD_ID = /^[A-Za-z0-9_-]{1,1500}$/;
const RESERVED_ID = /^__.*__$/;

/**
 * One listed document as a remote SyncRecord: the id after the name's last
 * "/", the stamp (the service writes integers as decimal text; a stamp that
 * is not a number stays NaN, which the plan counts as too far ahead), the
 * deletion mark and the box. A document without a name fails the listing.
 */
export function remoteRecord(doc) {
  const name = isObject(doc) && typeof doc.name === 'string' ? doc.name : '';
  const id = name.slice(name.lastIndexOf('/') + 1);
  if (!id) throw LISTING_UNREADABLE;
  const fields = doc.fields;
  const stamp = fieldOf(fields, 'updatedAt')?.integerValue;
  return {
    id,
    updatedAt: stamp === undefined ? 0 : Number(stamp),
    deleted: boolField(fields, 'deleted'),
    box: { nonce: textField(fields, 'nonce'), ct: textField(fields, 'ct') },
  };
}

const stampOf = (account) => (typeof account.updatedAt === 'number' && Number.isFinite(account.updatedAt) ? account.updatedAt : 0);

/**
 * This vault's records, in the order they are pushed: every account that is
 * not a sample, every deletion, and the group list once it has a stamp.
 */
export function localRecords() {
  const records = S.accounts.filter((a) => !a.sample).map((account) => ({ id: account.id, updatedAt: stampOf(account), deleted: false, account }));
  for (const id of Object.keys(S.deleted)) records.push({ id, updatedAt: S.deleted[id], deleted: true });
  if (S.groupsAt) records.push({ id: GROUPS_ID, updatedAt: S.groupsAt, deleted: false, account: { groups: S.groups } });
  return records;
}

/**
 * Of two copies of one account (same secret, issuer and name) under
 * different ids, the one every device keeps: the older stamp, then the
 * smaller id. Each device decides alone and all decide alike, so the copies
 * never delete each other.
 */
export function survivor(x, y) {
  const a = stampOf(x);
  const b = stampOf(y);
  if (a !== b) return a < b ? x : y;
  return x.id < y.id ? x : y;
}

/** The account copies here, other than the record's own id, that are the same account as `account`. */
export function twinsOf(account) {
  return S.accounts.filter((a) => !a.sample && a.id !== account.id && sameAccount(a, account));
}

/**
 * What an opened account record becomes here, or null when it is not an
 * account this program can show or names another id. It takes the record's
 * id and stamp, and never the sample mark: a synced account is a real one.
 */
export function pulledAccount(opened, record) {
  if (!isAccount(opened)) return null;
  if (opened.id !== undefined && opened.id !== record.id) return null;
  const account = tidyAccount(opened);
  delete account.sample;
  account.id = record.id;
  account.updatedAt = record.updatedAt;
  return account;
}

/** The text names of an opened group-list record, or null when it holds no list. */
export function pulledGroups(opened) {
  if (!isObject(opened) || !Array.isArray(opened.groups)) return null;
  return opened.groups.filter((name) => typeof name === 'string');
}

/** The record's id is one the cloud stores as a record. */
export function recordIdOk(id) {
  return typeof id === 'string' && RECORD_ID.test(id) && !RESERVED_ID.test(id);
}

/** The cloud's own size rule for one sealed record. */
export function boxFits(box) {
  return typeof box.ct === 'string' && box.ct.length <= MAX_CT;
}

/**
 * A local record's push is still wanted now, after the pulls of this run: an
 * account still listed and not deleted, a deletion still in force.
 */
export function stillWanted(record) {
  if (record.id === GROUPS_ID && !record.deleted) return true;
  const listed = S.accounts.some((a) => a.id === record.id);
  if (record.deleted) return Object.hasOwn(S.deleted, record.id) && !listed;
  return listed && S.accounts.includes(record.account) && !Object.hasOwn(S.deleted, record.id);
}

/** The toast of a manual run that took n records: "Synced. 2 changes from your other devices." */
export function syncedWords(n) {
  return `Synced. ${plural(n, 'change')} from your other devices.`;
}
