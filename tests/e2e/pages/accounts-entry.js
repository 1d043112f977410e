// Loaded into the real page by the codes-clipboard and PIN end-to-end tests:
// the panel core with recording stand-ins for the screens, and the steps the
// tests drive. Every function answers JSON.
import {
  S, PIN_KEY, setClock, startOffline, enterApp,
  addAccount, copyCode, copySetupLink, flushClipboard, tick, setPin, checkPin, pinUntil, lockNow, readLocal,
} from '../../../windows/panel/core/index.js';
import { generateTotp } from '../../../shared/totp/src/totp.js';
import { recordScreens, startPage } from './recording-screens.js';

const { seen, answers } = recordScreens({ codeCopied: () => (seen.shownCopied += 1) });
seen.shownCopied = 0;

function state() {
  return {
    screen: S.screen,
    lockMode: S.lockMode,
    pinLocked: S.pinLocked,
    accounts: S.accounts.map((a) => a.issuer),
    pin: readLocal(PIN_KEY),
    clipDue: S.clip.due,
    ...seen,
  };
}

/** The start of the page: preferences, then the stored vault (behind the PIN when set) or the sign-in door. */
export async function boot() {
  await startPage();
  return state();
}

/** "Use without an account". */
export async function useOffline() {
  return { started: await startOffline(), ...state() };
}

export function answer(...more) {
  answers.push(...more);
}

/**
 * Makes the clipboard wipe (and every other core timer) come `factor` times
 * sooner, on a monotonic clock that runs `factor` times faster: only tests
 * can do this, through the core's replaceable clock.
 */
export function hurry(factor) {
  setClock({
    monotonic: () => performance.now() * factor,
    setTimeout: (fn, ms) => setTimeout(fn, ms / factor),
  });
}

/** Moves the wall clock the core reads ahead by ms (a wait that has passed). */
export function skipAhead(ms) {
  setClock({ now: () => Date.now() + ms });
}

/** Adds an account; answers the code the core holds for it and the engine's code at that entry's step. */
export async function add(parsed) {
  const record = await addAccount(parsed);
  await tick(true);
  const entry = S.codes.get(record.id);
  const engine = await generateTotp(record, entry.counter * record.period * 1000);
  return { id: record.id, entry, engine: engine.code };
}

function account(id) {
  return S.accounts.find((a) => a.id === id);
}

/** Copies the account's code; answers whether it was copied, the code copied and the uses counted. */
export async function copy(id) {
  const copied = await copyCode(account(id));
  return { copied, code: S.codes.get(id)?.code ?? null, uses: account(id).uses ?? 0, ...state() };
}

export async function copyLink(id) {
  answers.push(true);
  return { copied: await copySetupLink(account(id)), ...state() };
}

/** A window focus: the wipe runs when due. */
export async function focus() {
  await flushClipboard();
  return state();
}

export async function setPinNow(pin) {
  await setPin(pin);
  return state();
}

/** One try at the PIN door; 'ok' enters the app as the door does. */
export async function tryPin(pin) {
  const result = await checkPin(pin);
  if (result === 'ok' && S.pinLocked) enterApp();
  return { result, until: pinUntil(), now: Date.now(), ...state() };
}

export async function lock() {
  await lockNow();
  return state();
}
