// The person's profile: a username reserved for the account, and a picture (one of the twelve
// avatars or an own photo). Kept here in the preferences and local storage and, while an
// account is signed in, in three cloud documents: usernames/{name} (who holds the name, only ever
// created), profiles/{uid} (the name and avatar) and avatars/{uid} (the picture, its stamp and
// the reserved name). The picture side that changed last wins.

import {
  S, PHOTO_KEY, OLD_NAMES_KEY, setCloud, saveUi, renderSync, toast, shellInvoke, readLocal, writeLocal, removeLocal, now,
  errorText,
} from '../core/index.js';
import { db, sv, iv, readDoc, textField, intField, syncMessage, OFFLINE } from './transport.js';

/** A valid username: 3 to 20 lower-case letters, digits or "_". */
const USERNAME = /^[a-z0-9_]{3,20}$/;
/** The answer of a reservation the cloud could not check. */
const UNCHECKED = 'unchecked';
const AVATAR_COUNT = 12;
/** Avatar names of older versions and the avatar each now reads as. */
const AVATAR_OLD = new Map([['cat', 7], ['dog', 3], ['bird', 9], ['rabbit', 8], ['fish', 11]]);
/** The pastel disc colours; avatar n takes tone (n − 1) mod 6. */
export const AVATAR_TONES = Object.freeze(['#c7d2fe', '#bae6fd', '#bbf7d0', '#fde68a', '#fbcfe8', '#ddd6fe']);
const DEFAULT_AVATAR = 7;
/** The form a pulled photo must have: standard base64. */
const PHOTO_B64 = /^[A-Za-z0-9+/]+={0,2}$/;
/** A pulled photo of this many characters or more is not kept. */
const PHOTO_LIMIT = 400000;

const OFFLINE_NAME = 'You’re offline. Connect to save your username.';
const TAKEN = 'That username is taken.';

/** The avatar an id stands for, 1 to 12: its digits, an older avatar name, or the default. */
export function avatarNumber(id) {
  const text = String(id ?? '');
  if (/^[0-9]+$/.test(text)) {
    const n = Number(text);
    if (n >= 1 && n <= AVATAR_COUNT) return n;
  }
  return AVATAR_OLD.get(text) ?? DEFAULT_AVATAR;
}

/** The stored own photo (base64 JPEG), '' when none or when storage cannot be read. */
export function photo() {
  try {
    return readLocal(PHOTO_KEY) ?? '';
  } catch {
    return '';
  }
}

/** The sentence for a name that breaks the rule, '' for a good one. */
function usernameProblem(name) {
  if (name.length < 3) return 'Use at least 3 characters.';
  if (name.length > 20) return 'Use 20 characters or fewer.';
  if (!USERNAME.test(name)) return 'Use letters, numbers and _ only.';
  return '';
}

/** An account is signed in and the host's command call is there. */
function online() {
  return !!S.syncCred && !!shellInvoke();
}

const username = () => (typeof S.ui.username === 'string' ? S.ui.username : '');
const avatarText = () => String(avatarNumber(S.ui.avatar));
// The account the work started for is still the one signed in: work for an account that signed
// out, or was replaced by another sign-in meanwhile, writes nothing here or there.
const still = (uid) => online() && S.syncCred.uid === uid;

/** Writes profiles/{uid} whole; strict lets a failure through, else it is ignored. */
async function pushProfile(name, avatar, strict = false) {
  if (!online()) return;
  const write = db('PATCH', `profiles/${S.syncCred.uid}`, {
    fields: { username: sv(name), avatar: sv(avatar), updatedAt: iv(now()) },
  }, null);
  if (strict) await write;
  else await write.catch(() => {});
}

// ---- Names given up whose release failed -----------------------------------------------------

function oldNames() {
  try {
    const list = JSON.parse(readLocal(OLD_NAMES_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter((pair) => Array.isArray(pair) && typeof pair[0] === 'string' && USERNAME.test(pair[1])) : [];
  } catch {
    return [];
  }
}

function keepOldNames(list) {
  try {
    if (list.length) writeLocal(OLD_NAMES_KEY, JSON.stringify(list.slice(-20)));
    else removeLocal(OLD_NAMES_KEY);
  } catch {
    // Storage refused: the name stays reserved until a later release succeeds.
  }
}

const sameName = (uid, name) => (pair) => pair[0] === uid && pair[1] === name;

function forgetOldName(uid, name) {
  const list = oldNames();
  if (list.some(sameName(uid, name))) keepOldNames(list.filter((pair) => !sameName(uid, name)(pair)));
}

// Gives up a name of this account. A release that fails for want of the cloud is remembered and
// tried again by the next profile sync; a refusal means the name is no longer this account's.
async function releaseName(uid, name) {
  try {
    await db('DELETE', `usernames/${name}`, null, null);
    forgetOldName(uid, name);
  } catch (error) {
    if (/PERMISSION_DENIED|insufficient permissions/.test(errorText(error))) forgetOldName(uid, name);
    else {
      const list = oldNames();
      if (!list.some(sameName(uid, name))) keepOldNames([...list, [uid, name]]);
    }
  }
}

async function retryOldNames(uid) {
  for (const [owner, name] of oldNames()) {
    if (owner !== uid) continue;
    if (name === username()) forgetOldName(uid, name);
    else if (still(uid)) await releaseName(uid, name);
  }
}

// ---- The username --------------------------------------------------------------------------

/** Reserves a name for this account: null when it is now this account's, UNCHECKED, or a sentence. */
async function claimUsername(name, avatar, old) {
  if (!online()) return UNCHECKED;
  const uid = S.syncCred.uid;
  try {
    await db('PATCH', `usernames/${name}`, { fields: { uid: sv(uid) } }, 'currentDocument.exists=false');
  } catch (error) {
    if (errorText(error).includes(OFFLINE)) return OFFLINE_NAME;
    let owner = '';
    try {
      owner = textField((await readDoc(`usernames/${name}`))?.fields, 'uid');
    } catch {
      owner = '';
    }
    if (!owner) return UNCHECKED;
    if (owner !== uid) return TAKEN;
  }
  forgetOldName(uid, name);
  try {
    // Strict: a reservation whose profile write failed is not this device's name yet.
    await pushProfile(name, avatar, true);
  } catch (error) {
    return syncMessage(error);
  }
  if (old && old !== name && USERNAME.test(old) && still(uid)) releaseName(uid, old);
  return null;
}

/** Saves a typed username: a sentence to show, or null once saved (reserved or pending). */
export async function saveUsername(typed) {
  const name = String(typed).trim().replace(/^@/, '').toLowerCase();
  const problem = usernameProblem(name);
  if (problem) return problem;
  let pending = false;
  if (name !== username() || S.ui.usernamePending) {
    const answer = await claimUsername(name, avatarText(), username() || undefined);
    if (answer === UNCHECKED) pending = true;
    else if (answer !== null) return answer;
  }
  S.ui.username = name;
  S.ui.usernamePending = pending;
  profileChanged();
  if (pending && online()) toast('Saved. It’s reserved for you once the server is updated.');
  return null;
}

// ---- The picture ---------------------------------------------------------------------------

/** Chooses avatar n; the own photo goes. */
export function setAvatar(n) {
  S.ui.avatar = String(n);
  try {
    removeLocal(PHOTO_KEY);
  } catch {
    // The photo stays stored but the avatar is the choice.
  }
  profileChanged();
}

/** Keeps a photo (base64 JPEG) as the picture. */
export function setPhoto(jpeg) {
  try {
    writeLocal(PHOTO_KEY, jpeg);
  } catch {
    toast('There’s no room to keep that photo.', 'err');
    return;
  }
  profileChanged();
}

/** After any change of picture or name: stamp, save, redraw, and send it in the background. */
function profileChanged() {
  S.ui.profileStamp = now();
  saveUi();
  renderSync();
  pushPicture();
  if (username() && !S.ui.usernamePending) pushProfile(username(), avatarText());
}

/** Writes avatars/{uid}: the picture, its stamp and the reserved name. Never rejects. */
export async function pushPicture() {
  if (!online()) return;
  const uid = S.syncCred.uid;
  if (!S.ui.profileStamp) {
    S.ui.profileStamp = now();
    saveUi();
  }
  const fields = { avatar: sv(avatarText()), photo: sv(photo()), updatedAt: iv(S.ui.profileStamp) };
  // Only a reserved name goes to the other devices: they take it as their own.
  const named = !!username() && !S.ui.usernamePending;
  if (named) fields.username = sv(username());
  try {
    await db('PATCH', `avatars/${uid}`, { fields }, null);
  } catch (error) {
    if (!named || !still(uid) || errorText(error).includes(OFFLINE)) return;
    // The cloud's rules may predate the name field: the picture alone.
    delete fields.username;
    await db('PATCH', `avatars/${uid}`, { fields }, null).catch(() => {});
  }
}

function takePendingName(name) {
  S.ui.username = name;
  S.ui.usernamePending = true;
}

/** Reads avatars/{uid}; the side that changed last wins. Never rejects. */
async function pullPicture() {
  if (!online()) return;
  const uid = S.syncCred.uid;
  let doc;
  try {
    doc = await readDoc(`avatars/${uid}`);
  } catch {
    return;
  }
  if (!still(uid)) return;
  if (!doc) {
    // None yet: this device's picture becomes the account's.
    await pushPicture();
    return;
  }
  const at = intField(doc.fields, 'updatedAt');
  const name = textField(doc.fields, 'username');
  const valid = USERNAME.test(name);
  if (!username() && valid) {
    takePendingName(name);
    saveUi();
    renderSync();
  }
  const stamp = Number(S.ui.profileStamp) || 0;
  if (at < stamp) {
    await pushPicture();
    return;
  }
  if (at === stamp) return;
  S.ui.avatar = String(avatarNumber(textField(doc.fields, 'avatar')));
  if (valid && name !== username()) takePendingName(name);
  const picture = textField(doc.fields, 'photo');
  try {
    if (picture.length < PHOTO_LIMIT && PHOTO_B64.test(picture)) writeLocal(PHOTO_KEY, picture);
    else removeLocal(PHOTO_KEY);
  } catch {
    // Storage refused: the avatar shows.
  }
  S.ui.profileStamp = at;
  saveUi();
  renderSync();
}

/** Brings the profile in line with the account's: after sign-in and each opening while signed in. */
export async function profileSync() {
  if (!online()) return;
  const uid = S.syncCred.uid;
  await pullPicture();
  if (!still(uid)) return;
  await retryOldNames(uid);
  if (!still(uid)) return;
  if (!username()) {
    try {
      const name = textField((await readDoc(`profiles/${uid}`))?.fields, 'username');
      if (USERNAME.test(name) && !username() && still(uid)) {
        S.ui.username = name;
        S.ui.usernamePending = false;
        saveUi();
        renderSync();
      }
    } catch {
      // The next profile sync asks again.
    }
    return;
  }
  const name = username();
  if (!S.ui.usernamePending || !USERNAME.test(name)) return;
  const answer = await claimUsername(name, avatarText(), undefined);
  if (!still(uid) || username() !== name) return;
  if (answer === null) {
    S.ui.usernamePending = false;
    saveUi();
    renderSync();
    // The name is reserved now: the other devices may see it.
    pushPicture();
  } else if (answer.includes('taken')) {
    toast(`@${name} was taken. Pick another in Profile.`, 'err');
  }
}

setCloud({ profileSync });
