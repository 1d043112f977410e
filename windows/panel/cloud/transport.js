// The panel's way to the cloud: every cloud call goes through the host (the
// page opens no connection of its own). Here are the command call, the
// cached identity token, document paths and typed values, the one debounced
// sync timer, whether a sync is possible at all, and the sentences a person
// reads for cloud, host and vault errors.
//
// The cloud documents and the calls made on each (uid = S.syncCred.uid):
//   users/{uid}               the account's vault key: GET; PATCH with a mask
//   users/{uid}/records       the synced records: GET with pageSize=300 (&pageToken=…)
//   users/{uid}/records/{id}  one record: PATCH (whole, or a mask of updatedAt and deleted)
//   usernames/{name}          a username reservation: PATCH create-only; GET; DELETE
//   profiles/{uid}            the account's profile: PATCH; GET
//   avatars/{uid}             the account's picture: PATCH; GET

import { S, now, later, cancel, shellInvoke, persist, setCloud, syncNow, vaultGen, errorText } from '../core/index.js';

/** The failure of a call made while nobody is signed in: nothing reaches the host. */
export const SIGNED_OUT = 'signed out';
/** The failure of a reply that is not what the service answers (a cut or unreadable body). */
export const OFFLINE = 'offline';
/** The sentence of a failure that no rule knows. */
export const DEFAULT_SENTENCE = 'Sync didn’t work this time. It will try again.';
/** The records listing's page size. */
const PAGE_SIZE = 300;
/** A cached identity token is refreshed this long before it runs out. */
const TOKEN_MARGIN_MS = 60000;
/** The service's codes of a sign-in that no longer holds. */
export const SIGNED_OUT_CODES = Object.freeze(['TOKEN_EXPIRED', 'INVALID_REFRESH_TOKEN', 'USER_DISABLED', 'USER_NOT_FOUND', 'UNAUTHENTICATED']);

/** An object that is not a list (nor null). */
export const isObject = (value) => !!value && typeof value === 'object' && !Array.isArray(value);

/**
 * Calls a host command by name with named arguments. Resolves with its JSON
 * answer; rejects with the command's error text (a plain string).
 */
export async function fb(command, args = {}) {
  const invoke = shellInvoke();
  if (!invoke) throw 'no host';
  return invoke(command, args);
}

// Syncs held back while a sign-in makes the account's vault this device's.
let syncHolds = 0;

/**
 * Holds every sync back (syncReady answers false, the timer is cancelled)
 * until the returned function is called: while a sign-in adopts the
 * account's vault, no sync may check or write the vault key beside it.
 */
export function holdSyncs() {
  syncHolds += 1;
  cancelSync();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    syncHolds -= 1;
  };
}

// The door is up (signing in, a passphrase): no sync runs behind it. The PIN
// screen over an open vault does not count.
const doorUp = () => S.screen === 'lock' && S.lockMode !== 'pin';

/**
 * A sync is possible: the host is there, a vault is open and an account is
 * signed in; and no sign-in is adopting the account's vault, nor is the door up.
 */
export function syncReady() {
  return !!shellInvoke() && !!S.unlocked && !!S.syncCred && syncHolds === 0 && !doorUp();
}

let syncTimer = 0;

/** (Re)starts the one sync timer; while no sync is possible no timer remains. */
export function scheduleSync(ms = 1500) {
  cancelSync();
  if (!syncReady()) return;
  syncTimer = later(() => {
    syncTimer = 0;
    if (syncReady()) syncNow();
  }, ms);
}

/** Cancels the pending sync timer. */
export function cancelSync() {
  cancel(syncTimer);
  syncTimer = 0;
}

// Each rule: the words any of which, found in the text (case-sensitive), give the sentence.
// The first rule that matches wins.
const SENTENCES = [
  [['offline'], 'You’re offline. Sync will try again.'],
  [['INVALID_LOGIN_CREDENTIALS', 'INVALID_PASSWORD', 'EMAIL_NOT_FOUND'], 'That email or password is wrong.'],
  [['EMAIL_EXISTS'], 'An account with that email already exists. Sign in instead.'],
  [['WEAK_PASSWORD'], 'Use at least 6 characters for the account password.'],
  [['INVALID_EMAIL'], 'That email address doesn’t look right.'],
  [['TOO_MANY_ATTEMPTS'], 'Too many tries. Wait a minute and try again.'],
  [SIGNED_OUT_CODES, 'You were signed out. Sign in again.'],
  [['PERMISSION_DENIED'], 'The server refused that. Sign out and in again.'],
  [['decrypt'], 'A synced record couldn’t be opened with this vault.'],
];

/** A cloud, host or vault failure as the sentence a person reads. */
export function syncMessage(error) {
  const text = errorText(error);
  for (const [words, sentence] of SENTENCES) if (words.some((word) => text.includes(word))) return sentence;
  return DEFAULT_SENTENCE;
}

/** A failure that means the document does not exist ("NOT_FOUND" or "not found", any case). */
export function isMissing(error) {
  return /not[_ ]found/i.test(errorText(error));
}

// --- the identity token ---------------------------------------------------

// Moves on with every sign-in taken, so a refresh that began under an earlier
// sign-in (even of the same account) lands nowhere.
let signInSerial = 0;

/** Notes that a new sign-in was taken (the sign-in calls it). */
export function newSignIn() {
  signInSerial += 1;
}

// The sign-in as it stands now; compared before a late answer is applied.
function signInMark() {
  return { uid: S.syncCred?.uid, serial: signInSerial, vault: vaultGen() };
}
const stillCurrent = (mark) =>
  !!S.syncCred && S.syncCred.uid === mark.uid && signInSerial === mark.serial && vaultGen() === mark.vault;

const nonEmpty = (value) => typeof value === 'string' && value !== '';

/**
 * A token exchange's answer, checked before anything of it is kept: a
 * non-empty `id_token` and `user_id`, and `expires_in` (a number or decimal
 * text) finite and above 0. A reply that fails the check (a cut body answers
 * null) rejects with "offline".
 * @returns {{idToken: string, uid: string, expiresIn: number, refreshToken: string}}
 */
export function checkExchange(reply) {
  const ok = reply && typeof reply === 'object' && !Array.isArray(reply);
  const expiresIn = ok && (typeof reply.expires_in === 'string' || typeof reply.expires_in === 'number') ? Number(reply.expires_in) : NaN;
  if (!ok || !nonEmpty(reply.id_token) || !nonEmpty(reply.user_id) || !Number.isFinite(expiresIn) || expiresIn <= 0) throw OFFLINE;
  return {
    idToken: reply.id_token,
    uid: reply.user_id,
    expiresIn,
    refreshToken: nonEmpty(reply.refresh_token) ? reply.refresh_token : '',
  };
}

/**
 * The identity token of the signed-in account, refreshed when less than a
 * minute of it is left. Rejects with "signed out" (and calls nothing) when
 * nobody is signed in, and when the sign-in changed or ended while the
 * refresh was on its way (nothing of its answer is kept then).
 */
export async function fbToken() {
  const cred = S.syncCred;
  if (!cred || !nonEmpty(cred.uid) || !nonEmpty(cred.refreshToken)) throw SIGNED_OUT;
  if (S.sync.token && now() < S.sync.expires - TOKEN_MARGIN_MS) return S.sync.token;
  const mark = signInMark();
  const reply = await fb('fb_auth', { action: 'refresh', body: { refresh_token: cred.refreshToken } });
  const arrived = now();
  if (!stillCurrent(mark)) throw SIGNED_OUT;
  const exchange = checkExchange(reply);
  if (exchange.uid !== cred.uid) throw SIGNED_OUT;
  S.sync.token = exchange.idToken;
  S.sync.expires = arrived + exchange.expiresIn * 1000;
  if (exchange.refreshToken && exchange.refreshToken !== S.syncCred.refreshToken) {
    S.syncCred = { ...S.syncCred, refreshToken: exchange.refreshToken };
    persist().catch(() => {});
  }
  return exchange.idToken;
}

// --- documents --------------------------------------------------------------

/**
 * "users", the signed-in uid and parts, joined by "/": userPath() is the
 * vault-key document, userPath("records") the records, userPath("records",
 * id) one record. Throws "signed out" when nobody is signed in.
 */
export function userPath(...parts) {
  const uid = S.syncCred?.uid;
  if (!nonEmpty(uid)) throw SIGNED_OUT;
  return ['users', uid, ...parts].join('/');
}

/** A text as a typed value. */
export const sv = (text) => ({ stringValue: String(text) });
/** An integer (milliseconds, a count) as a typed value: decimal text. */
export const iv = (number) => ({ integerValue: String(Math.trunc(Number(number) || 0)) });
/** A boolean as a typed value. */
export const bv = (value) => ({ booleanValue: !!value });

/** A typed value of a document's `fields` as it came, or null when missing or no object. */
export const fieldOf = (fields, name) =>
  fields && typeof fields === 'object' && Object.hasOwn(fields, name) && fields[name] && typeof fields[name] === 'object' ? fields[name] : null;

/** A text field of a document's `fields`; "" when missing or of another type. */
export function textField(fields, name) {
  const value = fieldOf(fields, name)?.stringValue;
  return typeof value === 'string' ? value : '';
}

/** An integer field (the service sends decimal text); 0 when missing or unreadable. */
export function intField(fields, name) {
  const value = Number(fieldOf(fields, name)?.integerValue);
  return Number.isFinite(value) ? value : 0;
}

/** A boolean field; false when missing. */
export function boolField(fields, name) {
  return fieldOf(fields, name)?.booleanValue === true;
}

/** The query of a masked PATCH: one "updateMask.fieldPaths=" pair per field name, in order. */
export function maskQuery(names) {
  return names.map((name) => `updateMask.fieldPaths=${name}`).join('&');
}

/**
 * A page token percent-encoded for the query: encodeURIComponent, and also
 * ! ' ( ) * ~, which the host's query check refuses.
 */
export function encodePageToken(token) {
  return encodeURIComponent(token).replace(/[!'()*~]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/** The listing query: pageSize=300, and "&pageToken=" with the encoded token from the second page on. */
export function pageQuery(pageToken = '') {
  return pageToken ? `pageSize=${PAGE_SIZE}&pageToken=${encodePageToken(pageToken)}` : `pageSize=${PAGE_SIZE}`;
}

/**
 * One document call: the identity token first, then `fb_db`. An absent body
 * or query is sent as null (no body, no "?"). Rejects with "signed out"
 * without calling the host when nobody is signed in.
 */
export async function db(method, path, body = null, query = null) {
  const token = await fbToken();
  return fb('fb_db', { method, path, token, body: body ?? null, query: query ?? null });
}

/**
 * Reads one document: the document object, or null when it does not exist
 * (a "not found" failure only). A reply that is not an object with a `name`
 * (a cut or unreadable body) fails with "offline": it is never "no document".
 */
export async function readDoc(path) {
  let doc;
  try {
    doc = await db('GET', path);
  } catch (error) {
    if (isMissing(error)) return null;
    throw error;
  }
  if (!isObject(doc) || typeof doc.name !== 'string' || !doc.name) throw OFFLINE;
  return doc;
}

/**
 * One page of a collection listing: its documents and the next page's token
 * ("" on the last page). A reply that is not an object, or whose documents
 * are not a list of objects, fails with "offline": only {} means empty.
 */
export async function listPage(path, pageToken = '') {
  const page = await db('GET', path, null, pageQuery(pageToken));
  if (!isObject(page)) throw OFFLINE;
  const documents = page.documents ?? [];
  if (!Array.isArray(documents) || !documents.every(isObject)) throw OFFLINE;
  const next = typeof page.nextPageToken === 'string' ? page.nextPageToken : '';
  return { documents, nextPageToken: next };
}

/**
 * Every document of a collection, page after page. Fails when a page is
 * unreadable, when a page token repeats, or after `maxPages` pages.
 */
export async function listDocs(path, maxPages = 1000) {
  const documents = [];
  const seen = new Set();
  let token = '';
  for (let pages = 0; pages < maxPages; pages++) {
    const page = await listPage(path, token);
    documents.push(...page.documents);
    if (!page.nextPageToken) return documents;
    if (seen.has(page.nextPageToken)) break;
    seen.add(page.nextPageToken);
    token = page.nextPageToken;
  }
  throw LISTING_LOOPS;
}

/** The failure of a listing whose pages do not end. */
export const LISTING_LOOPS = 'the listing did not end';

// --- a full push after the vault key changed ---------------------------------

// The vault key (the open vault's CryptoKey) whose records must all go up once
// more: set when this device's vault key changed (a join, a fresh start), as
// the cloud's copies of equal stamps were sealed under another key.
let pushAllFor = null;

/** Notes that every local record must be pushed once under the open vault's key. */
export function markPushAll() {
  pushAllFor = S.unlocked?.vmk ?? null;
}

/** The next sync must push every local record (the open vault's key changed since the last full push). */
export function pushAllDue() {
  return !!pushAllFor && S.unlocked?.vmk === pushAllFor;
}

/** A sync pushed every local record under `vmk` (the key it ran with). */
export function pushAllDone(vmk) {
  if (pushAllFor === vmk) pushAllFor = null;
}

setCloud({ scheduleSync, cancelSync, syncReady, syncMessage });
