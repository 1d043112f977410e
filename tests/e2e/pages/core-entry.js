// Loaded into the real page by the vault-lifecycle end-to-end test: the
// panel core with recording stand-ins for the screens, and a few steps the
// test drives. Every function answers JSON.
import {
  S, VAULT_KEY, PIN_KEY, PHOTO_KEY, readStoredEnvelope, startOffline, persist,
  savesSettled, signOut, hostWindow, keepStore, readLocal, writeLocal,
} from '../../../windows/panel/core/index.js';
import { recordScreens, startPage } from './recording-screens.js';

const { seen, answers } = recordScreens();

function state() {
  const envelope = readStoredEnvelope();
  return {
    screen: S.screen,
    lockMode: S.lockMode,
    accounts: S.accounts.map((a) => a.issuer),
    keep: envelope?.keep ? Object.keys(envelope.keep) : null,
    stored: readLocal(VAULT_KEY),
    ...seen,
  };
}

/** The start of the page: preferences, then the stored vault or the sign-in door. */
export async function boot() {
  await startPage();
  return state();
}

/** Scripts the next answers of ask(). */
export function answer(...more) {
  answers.push(...more);
}

/** "Use without an account"; its rejection sentence, if any, as `error`. */
export async function useOffline() {
  try {
    return { started: await startOffline(), ...state() };
  } catch (error) {
    return { error: error.message, ...state() };
  }
}

/** Adds an account and waits until its save has settled. */
export async function add(issuer) {
  S.accounts.push({ id: 'a' + Date.now(), issuer, accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 });
  persist();
  await savesSettled();
  return state();
}

/**
 * Adds an account, queues its save and, once the queue has settled (what a
 * close request waits for), asks the window to close, just after answering.
 */
export async function addThenClose(issuer) {
  await add(issuer);
  setTimeout(() => Promise.resolve(hostWindow().close()).catch(() => {}), 20);
  return true;
}

/** Writes the stored vault as another profile had it. */
export function putStored(text) {
  writeLocal(VAULT_KEY, text);
}

/** A PIN and a photo, as the PIN and profile pages would leave them. */
export function addPinAndPhoto() {
  writeLocal(PIN_KEY, JSON.stringify({ salt: 'c2FsdHNhbHRzYWx0c2FsdA==', hash: 'aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g=', fails: 0, until: 0 }));
  writeLocal(PHOTO_KEY, 'data:image/png;base64,iVBORw0KGgo=');
}

export async function signOutNow() {
  answers.push(true, true);
  return { signedOut: await signOut('Sign out?'), ...state() };
}

/** What is left on the device. */
export async function leftBehind() {
  const device = await keepStore('readonly', (store) => store.get('device'));
  return {
    vault: readLocal(VAULT_KEY),
    pin: readLocal(PIN_KEY),
    photo: readLocal(PHOTO_KEY),
    deviceKey: device instanceof CryptoKey,
  };
}
