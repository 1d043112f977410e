// Importing many accounts at once from a text of setup links and transfer
// links, and the one sentence that says how it went. Every importer hands
// back the same result: added, repeats (already here), unreadable,
// unsupported (an algorithm this system can't generate) and counterBased
// (counter-based accounts, which it can't generate either).

import { parseOtpauthUri } from '../../../shared/totp/src/uri.js';
import {
  S, now, newId, saveUi, saveAdded, showAccounts, tick, scheduleSync, isAccount, fits, tidyAccount, sameAccount,
} from '../core/index.js';
import { migrationAccounts } from './transfer.js';

export const NO_LINKS = 'No otpauth:// links found. Put one link on each line.';

const LINK_START = /^otpauth(-migration)?:\/\//i;
const TRANSFER = /^otpauth-migration:/i;
const COUNTER_LINK = /^otpauth:\/\/hotp[/?#]/i;

/** An import result with every count at 0. */
export const emptyResult = () => ({ added: 0, repeats: 0, unreadable: 0, unsupported: 0, counterBased: 0 });

/** The accounts one link holds; counts what it skips into result. Throws when the link can't be read. */
function accountsOf(link, result) {
  if (TRANSFER.test(link)) {
    const list = migrationAccounts(link);
    result.unsupported += list.unsupported;
    result.counterBased += list.counterBased;
    return list;
  }
  if (COUNTER_LINK.test(link)) {
    result.counterBased += 1;
    return [];
  }
  return [parseOtpauthUri(link)];
}

/** Adds one found account unless it breaks the rules or is already here; added records go to result.records. */
function take(parsed, result) {
  const made = { id: newId(), favourite: false, tags: [], ...parsed, updatedAt: now() };
  if (!isAccount(made)) {
    result.unreadable += 1;
    return;
  }
  const record = tidyAccount(made);
  if (!fits(record)) {
    result.unreadable += 1;
  } else if (S.accounts.some((a) => sameAccount(a, record))) {
    result.repeats += 1;
  } else {
    if (result.added === 0) S.ui.focus = record.id;
    S.accounts.push(record);
    result.records.push(record);
    scheduleSync();
    result.added += 1;
  }
}

/** The setup and transfer links in a text: the pieces between whitespace that begin with one. */
export function linksIn(text) {
  return String(text ?? '').split(/\s+/).filter((piece) => LINK_START.test(piece));
}

/**
 * Imports every setup and transfer link in the text (linksIn). New
 * accounts go to the end of the list, in no group; the first becomes the
 * one shown large. Saves once and shows the accounts when anything was
 * added. Fails when the text holds no link, and when the save fails (the
 * accounts it added leave the list again).
 * @param {string} text
 */
export async function importLinks(text) {
  const links = linksIn(text);
  if (links.length === 0) throw new Error(NO_LINKS);
  const result = emptyResult();
  const focus = S.ui.focus;
  Object.defineProperty(result, 'records', { value: [] }); // the added records, not counted or summed up
  for (const link of links) {
    let found;
    try {
      found = accountsOf(link, result);
    } catch {
      result.unreadable += 1;
      continue;
    }
    for (const parsed of found) take(parsed, result);
  }
  if (result.added > 0) {
    saveUi();
    await saveAdded(result.records, focus);
    showAccounts();
    await tick(true);
  }
  return result;
}

/** What an import skipped, as "2 already here, 1 unreadable", or ''. */
export function skippedWords(result) {
  const parts = [];
  if (result.repeats > 0) parts.push(`${result.repeats} already here`);
  if (result.unreadable > 0) parts.push(`${result.unreadable} unreadable`);
  if (result.unsupported > 0) parts.push(`${result.unsupported} using MD5 or another unsupported algorithm`);
  if (result.counterBased > 0) parts.push(`${result.counterBased} counter-based`);
  return parts.join(', ');
}

/**
 * The sentence for a finished import: "Added 3 accounts from Google
 * Authenticator. Skipped 1 already here." Fails with "Nothing new to add…"
 * when nothing was added.
 * @param {{added: number}} result
 * @param {string} [from] put after the account count
 */
export function importSummary(result, from = '') {
  const skipped = skippedWords(result);
  if (result.added === 0) throw new Error(`Nothing new to add${skipped ? ': ' + skipped : ''}.`);
  const head = `Added ${result.added} account${result.added === 1 ? '' : 's'}${from}`;
  return skipped ? `${head}. Skipped ${skipped}.` : head;
}
