// Signing in: the host's browser sign-in hands back a refresh token, which is
// exchanged for an identity token and the account's user id; the account is
// looked up, a hand-back from the wrong provider refused, and the result kept
// as the sign-in (S.syncCred). Then the account's vault is made this device's.
//
// From the door (signInWith, no vault open) or the Sync and backup page
// (syncWith, an open offline vault). Every attempt takes the next authGen
// value; an attempt whose value is no longer current is moot: it takes
// nothing and changes no screen. Once an attempt's sign-in is taken, Cancel
// no longer interrupts it, and no sync runs until the account's vault is
// this device's.

import {
  S, PROVIDER_NAME, now, friendly, errorText, enterApp, lockBusy, lockError, showLock, syncBusy, renderSync, toast, syncNow,
  profileSync, setCloud,
} from '../core/index.js';
import { fb, checkExchange, newSignIn, holdSyncs, syncMessage, isObject, DEFAULT_SENTENCE, OFFLINE } from './transport.js';
import { adoptAccount, NEEDS_PASSPHRASE } from './vault-key.js';

/** The identity service's provider id a hand-back must show; Google has none to check. */
const PROVIDER_ID = Object.freeze({ github: 'github.com', apple: 'apple.com' });
/** The failure of a hand-back from another provider than the one asked for. */
export const NOT_ALLOWED = 'operation-not-allowed';

let generation = 0;
// The attempt whose sign-in was taken and whose adoption runs (0: none).
let adopting = 0;

/** Moves the sign-in generation on and answers it: any attempt started before is moot. */
export function authGen() {
  generation += 1;
  return generation;
}

const current = (gen) => gen === generation;

/** Keeps a finished sign-in: r holds localId, email, refreshToken, idToken, expiresIn. */
export function takeAuth(r, provider) {
  S.syncCred = { uid: r.localId, email: r.email, refreshToken: r.refreshToken, provider };
  S.sync.token = r.idToken;
  S.sync.expires = now() + Number(r.expiresIn) * 1000;
  newSignIn();
}

/**
 * One browser sign-in: true when it was taken, false when the attempt turned
 * moot meanwhile. Throws the host's text on failure, "offline" for a reply
 * that is not the service's, "operation-not-allowed" for a hand-back from
 * another provider.
 */
export async function providerAuth(provider, gen) {
  const handedBack = await fb('sign_in_web', { provider });
  const exchange = checkExchange(await fb('fb_auth', { action: 'refresh', body: { refresh_token: handedBack } }));
  const lookup = await fb('fb_auth', { action: 'lookup', body: { idToken: exchange.idToken } });
  if (!isObject(lookup)) throw OFFLINE;
  const user = Array.isArray(lookup.users) && isObject(lookup.users[0]) ? lookup.users[0] : {};
  if (!current(gen)) return false;
  const wanted = Object.hasOwn(PROVIDER_ID, provider) ? PROVIDER_ID[provider] : null;
  const shown = Array.isArray(user.providerUserInfo) ? user.providerUserInfo : [];
  if (wanted && !shown.some((info) => isObject(info) && info.providerId === wanted)) throw NOT_ALLOWED;
  takeAuth(
    {
      localId: exchange.uid,
      email: typeof user.email === 'string' ? user.email : '',
      refreshToken: exchange.refreshToken || handedBack,
      idToken: exchange.idToken,
      expiresIn: exchange.expiresIn,
    },
    provider,
  );
  return true;
}

/** The sentence shown for a failed sign-in; `name` is the provider's name. */
export function authError(error, name) {
  const text = errorText(error);
  if (/cancel/i.test(text)) return `${name} sign-in was cancelled.`;
  if (text.includes(NOT_ALLOWED) || text.includes('OPERATION_NOT_ALLOWED')) return `${name} sign-in isn’t available yet.`;
  if (text.includes('account-exists')) return 'That email already signs in another way.';
  const sentence = syncMessage(error);
  return sentence === DEFAULT_SENTENCE ? friendly(error) : sentence;
}

const nameOf = (provider) => (Object.hasOwn(PROVIDER_NAME, provider) ? PROVIDER_NAME[provider] : provider);

/**
 * Makes the account's vault this device's for a taken attempt, syncs held
 * back meanwhile. Answers false when only an old passphrase opens it (the
 * door then asks for it, if the attempt is still current).
 */
async function adopt(gen) {
  adopting = gen;
  const release = holdSyncs();
  try {
    await adoptAccount();
    return true;
  } catch (error) {
    if (errorText(error) !== NEEDS_PASSPHRASE) throw error;
    if (current(gen)) showLock('gjoin');
    return false;
  } finally {
    release();
    if (adopting === gen) adopting = 0;
  }
}

/** The door's provider buttons: signs in, then opens the account's vault here. */
export async function signInWith(provider) {
  if (adopting) return;
  const gen = authGen();
  lockError('');
  try {
    lockBusy(provider);
    if (!(await providerAuth(provider, gen))) return;
    if (!(await adopt(gen))) return;
    enterApp();
  } catch (error) {
    if (!current(gen)) return;
    // The sign-in form still up takes the sentence on its error line; the door is drawn
    // again (with it) only when another form replaced it.
    if (S.screen === 'lock' && S.lockMode === 'signin') lockError(authError(error, nameOf(provider)));
    else showLock(S.lockMode, authError(error, nameOf(provider)));
  } finally {
    if (current(gen)) lockBusy(null);
  }
}

/** The Sync and backup page's provider buttons: signs the open vault in, then syncs. */
export async function syncWith(provider) {
  if (adopting) return;
  const gen = authGen();
  let problem = '';
  try {
    syncBusy(provider);
    if (!(await providerAuth(provider, gen))) return;
    if (!(await adopt(gen))) return;
    toast('Signed in. Syncing…');
    Promise.resolve(profileSync()).catch(() => {});
    await syncNow({ manual: true });
  } catch (error) {
    if (current(gen)) {
      S.syncCred = null;
      problem = authError(error, nameOf(provider));
    }
  } finally {
    if (current(gen)) {
      syncBusy(null, problem);
      renderSync();
    }
  }
}

/**
 * Cancel while the browser sign-in waits: the attempt is moot and the sign-in
 * dropped; on the door, the door shows again without an error. Once a
 * sign-in was taken and its vault is being adopted, Cancel does nothing.
 */
export function cancelSignIn() {
  if (adopting) return;
  authGen();
  S.syncCred = null;
  if (S.screen === 'lock') {
    lockBusy(null);
    showLock(S.lockMode);
  }
}

setCloud({ signInWith, syncWith, cancelSignIn, authGen });
