// What a decoded QR text holds, and adding it: one setup link, or a
// transfer link of many accounts.

import { parseOtpauthUri } from '../../../shared/totp/src/uri.js';
import { S, isOpen, vaultGen, addAccount } from '../core/index.js';
import { foundSheet } from '../app/parts.js';
import { migrationAccounts } from './transfer.js';
import { importLinks, importSummary } from './links.js';

export const NO_CODE = 'No QR code found. Crop the screenshot closer to the code and try again.';
export const NOT_SETUP = 'That QR code isn’t a two-factor setup code.';
export const FROM_TRANSFER = ' from Google Authenticator';

const TRANSFER = /^otpauth-migration:/i;
const SETUP = /^otpauth:/i;

const accounts = (n) => `${n} account${n === 1 ? '' : 's'}`;

/** The sentence for n skipped accounts whose algorithm can't be generated here. */
export function unsupportedNote(n) {
  return `Skipped ${accounts(n)} that ${n === 1 ? 'uses' : 'use'} MD5 or another algorithm Quorvane can’t generate.`;
}

/** The sentence for n skipped counter-based accounts. */
export function counterNote(n) {
  return `Skipped ${accounts(n)} that ${n === 1 ? 'counts' : 'count'} codes instead of timing them. Quorvane makes time-based codes only.`;
}

/**
 * The non-empty list of accounts a QR text holds (a transfer link's list
 * carries its `unsupported` and `counterBased` counts). Fails with the
 * sentence to show.
 * @param {string|null} text
 */
export function qrAccounts(text) {
  if (!text) throw new Error(NO_CODE);
  let list = [];
  if (TRANSFER.test(text)) list = migrationAccounts(text);
  else if (SETUP.test(text)) list = [parseOtpauthUri(text)];
  if (list.length > 0) return list;
  if (list.unsupported > 0) throw new Error(unsupportedNote(list.unsupported));
  if (list.counterBased > 0) throw new Error(counterNote(list.counterBased));
  throw new Error(NOT_SETUP);
}

/**
 * Opens the found dialog for the accounts a QR text holds, closing sheet
 * first. Fails with qrAccounts' sentence, and the sheet stays.
 * @param {string|null} text
 * @param {{close: Function}|null} sheet
 */
export function openFound(text, sheet) {
  const list = qrAccounts(text);
  sheet?.close(true);
  foundSheet(text, list);
}

/**
 * Adds what a QR text holds. A transfer link is imported as link import
 * does (no group, samples stay) and resolves to the import's sentence; a
 * setup link is added as one account (resolves to nothing).
 * @param {string} text
 */
export async function addQrText(text) {
  if (TRANSFER.test(text)) return importSummary(await importLinks(text), FROM_TRANSFER);
  await addAccount(parseOtpauthUri(text));
  return undefined;
}

/**
 * A check for work that waits (a picture decoded, a camera started): true
 * while the vault it started with is still open and no PIN screen is up,
 * so a late result never opens a dialog over the lock or a closed vault.
 */
export function stillHere() {
  const gen = vaultGen();
  return () => gen === vaultGen() && isOpen() && !S.pinLocked && S.screen === 'main';
}
