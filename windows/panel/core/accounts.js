// The accounts of the open vault and their groups: the rules every account
// meets whatever its source, adding one, merging many, starring, removing,
// and the groups. Every change that other devices must see stamps the
// account's updatedAt (or S.groupsAt) and schedules a sync; removals are
// remembered in S.deleted.

import { S, vaultGen } from './state.js';
import { now, cancel } from './clock.js';
import { newId } from './helpers.js';
import { saveUi } from './prefs.js';
import { persist } from './save-queue.js';
import { ask, toast, render, showAccounts, accountAdded } from './screens.js';
import { scheduleSync } from './cloud.js';
import { tick } from './core-hooks.js';

/** A synced record is this JSON sealed and written in base64: it must stay under the cloud's 20,000 characters. */
export const MAX_RECORD_BYTES = 14500;
export const MAX_NAME = 256;
export const MAX_SECRET = 512;
export const MAX_TEXT = 20000;
export const MAX_PERIOD = 300;
export const MAX_GROUP_NAME = 40;

export const TOO_LONG = 'That code’s details are too long to keep.';
export const ALREADY_HERE = 'That account is already here.';
export const NO_NAME = 'Give it a name.';
export const NAME_TAKEN = 'There’s already a group with that name.';
export const GROUP_TOO_LONG = 'An account in that group would be too long to keep.';

const ALGORITHMS = new Set(['SHA1', 'SHA256', 'SHA512']);
const utf8 = new TextEncoder();

// The brand table's keys, once the logos are loaded (setBrandTable). Until
// then a picked mark is only checked to be a short text.
let brandKeys = null;

/** Gives the account rules the brand table (slug → mark), whose keys a picked mark must name. */
export function setBrandTable(table) {
  brandKeys = table ? new Set(Object.keys(table)) : null;
}

/** A text member as text: anything else (absent, null) is ''. */
export function textOf(value) {
  return typeof value === 'string' ? value : '';
}

/**
 * A number field as a number: a number as it is, a numeric text (from a
 * backup, a sync or a link) read as the platform reads numbers, anything
 * else NaN.
 */
export function numberOf(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

const optionalText = (value, max) => value === undefined || value === null || (typeof value === 'string' && value.length <= max);

function isIcon(icon) {
  if (icon === undefined || icon === null) return true;
  if (typeof icon !== 'object' || Array.isArray(icon)) return false;
  const { hue, brand } = icon;
  if (hue !== undefined && !(Number.isInteger(hue) && hue >= 0 && hue <= 4)) return false;
  if (brand === undefined) return true;
  if (typeof brand !== 'string') return false;
  return brandKeys ? brandKeys.has(brand) : brand.length > 0 && brand.length <= 64;
}

/**
 * The value is an account the program can show: a secret of 1 to 512
 * characters, names of at most 256, note and site of at most 20,000, one of
 * the three algorithms, 6 or 8 digits and a whole period of 1 to 300
 * seconds (either as numbers or as numeric texts), and a logo choice that is
 * none, a hue from 0 to 4 or a known mark. Lengths count UTF-16 code units.
 */
export function isAccount(value) {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return false;
  const { secret } = value;
  if (typeof secret !== 'string' || secret.length < 1 || secret.length > MAX_SECRET) return false;
  if (!optionalText(value.issuer, MAX_NAME) || !optionalText(value.accountName, MAX_NAME)) return false;
  if (!optionalText(value.note, MAX_TEXT) || !optionalText(value.site, MAX_TEXT)) return false;
  if (typeof value.algorithm !== 'string' || !ALGORITHMS.has(value.algorithm)) return false;
  const digits = numberOf(value.digits);
  if (digits !== 6 && digits !== 8) return false;
  const period = numberOf(value.period);
  if (!Number.isInteger(period) || period < 1 || period > MAX_PERIOD) return false;
  return isIcon(value.icon);
}

/** The record's JSON, as UTF-8, is at most 14,500 bytes (so its synced copy is accepted by the cloud). */
export function fits(record) {
  let json;
  try {
    json = JSON.stringify(record);
  } catch {
    return false;
  }
  if (typeof json !== 'string') return false;
  // Every UTF-16 unit is at most 3 UTF-8 bytes: most records need no encoding to tell.
  if (json.length * 3 <= MAX_RECORD_BYTES) return true;
  return json.length <= MAX_RECORD_BYTES && utf8.encode(json).length <= MAX_RECORD_BYTES;
}

/**
 * An accepted account as the program keeps it: names that are absent or
 * null become '', and digits and period given as numeric texts become
 * numbers, so every later reader (codes, sorting, search, links) meets the
 * types it expects. Other members are kept as they are. Call on a value that
 * passed isAccount; returns a new object.
 */
export function tidyAccount(value) {
  const record = { ...value };
  record.issuer = textOf(value.issuer);
  record.accountName = textOf(value.accountName);
  record.digits = numberOf(value.digits);
  record.period = numberOf(value.period);
  return record;
}

/** The same account: equal secret, issuer and account name, case-sensitively (an absent name is ''). */
export function sameAccount(x, y) {
  return x.secret === y.secret && textOf(x.issuer) === textOf(y.issuer) && textOf(x.accountName) === textOf(y.accountName);
}

/** How many accounts are real (not samples). */
export function realCount() {
  return S.accounts.filter((a) => !a.sample).length;
}

const alreadyHere = (record) => S.accounts.some((a) => sameAccount(a, record));

/**
 * Adds one account from a setup key or a scanned setup code (issuer,
 * accountName, secret, algorithm, digits, period, maybe site). It joins the
 * group the accounts filter shows, its code is shown large, the vault is
 * saved and its code made. Rejects with the sentence to show.
 * @returns {Promise<object>} the added record
 */
export async function addAccount(parsed) {
  const id = newId();
  const shown = S.filter.kind === 'tag' && typeof S.filter.tag === 'string' && S.filter.tag ? [S.filter.tag] : [];
  const made = { id, favourite: false, tags: shown, ...parsed };
  made.id = id; // ids stay unique whatever the input holds
  made.updatedAt = now();
  if (!isAccount(made)) throw new Error(TOO_LONG);
  const record = tidyAccount(made);
  if (!fits(record)) throw new Error(TOO_LONG);
  if (alreadyHere(record)) throw new Error(ALREADY_HERE);
  const focus = S.ui.focus;
  S.accounts.push(record);
  scheduleSync();
  S.ui.focus = id;
  saveUi();
  await saveAdded([record], focus);
  showAccounts();
  await tick(true);
  accountAdded(id);
  return record;
}

/**
 * Saves the vault after records were appended to S.accounts. When the save
 * fails, those records leave the list again (and the focus goes back to
 * focus), so nothing stays half-added in memory to be written later by
 * another change; the failure goes on to the caller.
 * @param {object[]} records the appended records
 * @param {string} focus S.ui.focus before they were added
 */
export async function saveAdded(records, focus) {
  try {
    await persist();
  } catch (failure) {
    for (const record of records) {
      const at = S.accounts.indexOf(record);
      if (at >= 0) S.accounts.splice(at, 1);
      S.codes.delete(record.id);
    }
    if (records.some((record) => record.id === S.ui.focus)) {
      S.ui.focus = focus;
      saveUi();
    }
    throw failure;
  }
}

/**
 * Appends the accounts of a backup that pass the rules and are not here yet
 * (nor earlier in the same list). It saves nothing: the caller saves (with
 * saveAdded), shows the accounts and remakes the codes. `repeats` counts the
 * accounts already here, `unreadable` the records that break the rules or
 * are too big to sync; `skipped` is both.
 * @param {Iterable<unknown>} list
 * @returns {{added: number, skipped: number, repeats: number, unreadable: number, records: object[]}}
 */
export function mergeAccounts(list) {
  const records = [];
  let repeats = 0;
  let unreadable = 0;
  for (const value of list ?? []) {
    if (!isAccount(value)) {
      unreadable += 1;
      continue;
    }
    const record = tidyAccount(value);
    record.id = newId();
    record.favourite = !!value.favourite;
    record.tags = tagsOf(value);
    delete record.tag;
    record.updatedAt = now();
    if (!fits(record)) {
      unreadable += 1;
    } else if (alreadyHere(record)) {
      repeats += 1;
    } else {
      S.accounts.push(record);
      scheduleSync();
      records.push(record);
    }
  }
  return { added: records.length, skipped: repeats + unreadable, repeats, unreadable, records };
}

/** Stars or unstars an account, saves and draws again. */
export async function toggleFavourite(account) {
  account.favourite = !account.favourite;
  account.updatedAt = now();
  scheduleSync();
  await persist();
  render();
}

/** The service, else the account name, else "this account". */
export function labelOf(account) {
  return textOf(account.issuer) || textOf(account.accountName) || 'this account';
}

/**
 * Removes an account after asking. A real account's removal is remembered
 * in S.deleted so that it syncs; a sample leaves no trace.
 * @returns {Promise<boolean>} true when removed
 */
export async function removeAccount(account) {
  const label = labelOf(account);
  const gen = vaultGen();
  const sure = await ask({
    title: `Remove ${label}?`,
    body: 'Make sure you can still sign in to this service another way. This can’t be undone.',
    confirm: 'Remove',
    danger: true,
  });
  // Found by id: a sync may have put a new record in the account's place during the question.
  const at = S.accounts.findIndex((a) => a.id === account.id);
  if (!sure || gen !== vaultGen() || at < 0) return false;
  const [removed] = S.accounts.splice(at, 1);
  if (!removed.sample) {
    S.deleted[account.id] = now();
    scheduleSync();
  }
  S.codes.delete(account.id);
  cancel(S.revealed.get(account.id));
  S.revealed.delete(account.id);
  await persist();
  render();
  toast(`Removed ${label}`);
  return true;
}

/** The account's groups: its tags list, or the one group older vaults kept in tag; non-empty texts only. */
export function tagsOf(account) {
  const list = Array.isArray(account.tags) ? account.tags : [account.tag];
  return list.filter((name) => typeof name === 'string' && name !== '');
}

/** Names trimmed, empty ones and repeats dropped, the first of each kept in order. */
function cleanNames(names) {
  const out = [];
  for (const name of names ?? []) {
    const trimmed = typeof name === 'string' ? name.trim() : '';
    if (trimmed && !out.includes(trimmed)) out.push(trimmed);
  }
  return out;
}

/** Writes a checked record's members into the live account object, which screens hold on to. */
function overwrite(account, record) {
  for (const key of Object.keys(account)) if (!Object.hasOwn(record, key)) delete account[key];
  for (const [key, value] of Object.entries(record)) {
    Object.defineProperty(account, key, { value, writable: true, enumerable: true, configurable: true });
  }
}

/** The account as it would be with these member changes and groups, stamped; undefined removes a member. */
function changed(account, fields, names) {
  const record = { ...account };
  for (const [key, value] of Object.entries(fields)) {
    if (value === undefined) delete record[key];
    else record[key] = value;
  }
  record.tags = cleanNames(names);
  delete record.tag;
  record.updatedAt = now();
  return record;
}

const keepable = (record) => isAccount(record) && fits(record);

/**
 * Edits an account as the edit sheet saves it: sets the given members (a
 * member given as undefined is removed) and the groups, stamps it and
 * schedules a sync; it does not save. A result that breaks the account rules
 * or no longer fits a synced record throws "That code’s details are too long
 * to keep." and leaves the account as it was.
 * @param {object} account the live record in S.accounts
 * @param {object} fields e.g. {issuer, accountName, site, note, icon}
 * @param {string[]} names its groups
 */
export function editAccount(account, fields, names) {
  const record = changed(account, fields, names);
  if (!keepable(record)) throw new Error(TOO_LONG);
  overwrite(account, record);
  scheduleSync();
}

/**
 * Sets an account's groups (trimmed, no empty names, no repeats), drops the
 * old single group, stamps it and schedules a sync; it does not save.
 * Throws, changing nothing, when the account would grow too big to sync.
 */
export function setTags(account, names) {
  editAccount(account, {}, names);
}

/** The full group list: the kept group names and every account's groups, each once, in the locale's order. */
export function groups() {
  const all = new Set(cleanNames(S.groups));
  for (const account of S.accounts) for (const name of tagsOf(account)) all.add(name);
  return [...all].sort(compareText);
}

const collator = new Intl.Collator();
/** The locale's string comparison (one collator for every sort). */
export function compareText(a, b) {
  return collator.compare(a, b);
}

/** Sets the kept group list (each name once, in the locale's order), stamps it and schedules a sync; it does not save. */
export function setGroupList(names) {
  S.groups = cleanNames(names).sort(compareText);
  S.groupsAt = now();
  scheduleSync();
}

/**
 * Changes the groups of many accounts at once: every new record is checked
 * first, so either all change or none does.
 */
function retag(accounts, namesFor) {
  const records = accounts.map((account) => changed(account, {}, namesFor(tagsOf(account))));
  if (!records.every(keepable)) throw new Error(GROUP_TOO_LONG);
  accounts.forEach((account, i) => overwrite(account, records[i]));
  if (accounts.length) scheduleSync();
}

/** A typed group name: trimmed, cut to 40 characters (never inside a character), trimmed again. */
export function groupName(typed) {
  let name = (typeof typed === 'string' ? typed : '').trim();
  if (name.length > MAX_GROUP_NAME) {
    name = name.slice(0, MAX_GROUP_NAME);
    if (/[\uD800-\uDBFF]$/.test(name)) name = name.slice(0, -1);
    name = name.trim();
  }
  return name;
}

const inGroup = (name) => S.accounts.filter((account) => tagsOf(account).includes(name));

/**
 * Saves a new group, or renames old: every account in it moves to the new
 * name, and a filter on it follows. Rejects with the sentence to show.
 * @returns {Promise<string>} the saved name
 */
export async function saveGroup(typed, old = null) {
  const name = groupName(typed);
  if (!name) throw new Error(NO_NAME);
  if (name !== old && groups().includes(name)) throw new Error(NAME_TAKEN);
  if (old === null || old === undefined) {
    setGroupList([...S.groups, name]);
  } else if (name !== old) {
    retag(inGroup(old), (tags) => tags.map((t) => (t === old ? name : t)));
    if (S.filter.kind === 'tag' && S.filter.tag === old) S.filter = { kind: 'tag', tag: name };
    setGroupList([...S.groups.filter((g) => g !== old), name]);
  }
  await persist();
  render();
  return name;
}

/**
 * Deletes a group after asking: its accounts leave it and stay; a filter on
 * it goes back to all.
 * @returns {Promise<boolean>} true when deleted
 */
export async function deleteGroup(name) {
  const n = inGroup(name).length;
  const gen = vaultGen();
  const sure = await ask({
    title: `Delete “${name}”?`,
    body: n > 0 ? `${n} account${n === 1 ? '' : 's'} leave the group. The accounts themselves stay.` : 'The group is empty.',
    confirm: 'Delete group',
    danger: true,
  });
  if (!sure || gen !== vaultGen()) return false;
  retag(inGroup(name), (tags) => tags.filter((t) => t !== name));
  setGroupList(S.groups.filter((g) => g !== name));
  if (S.filter.kind === 'tag' && S.filter.tag === name) S.filter = { kind: 'all', tag: null };
  await persist();
  render();
  toast('Group deleted');
  return true;
}
