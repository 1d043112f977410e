// The accounts as the accounts page lists them: the filter, the search, the
// four sorts with favourites first, the account whose code is shown large,
// and the counts behind the backup reminder.

import { S } from './state.js';
import { textOf, tagsOf, compareText, realCount } from './accounts.js';

const uses = (account) => (Number.isFinite(account.uses) ? account.uses : 0);
const byIssuer = (a, b) => compareText(textOf(a.issuer), textOf(b.issuer));
const byName = (a, b) => compareText(textOf(a.accountName), textOf(b.accountName));

const SORTERS = {
  issuer: (list) => list.sort((a, b) => byIssuer(a, b) || byName(a, b)),
  account: (list) => list.sort(byName),
  added: (list) => list.reverse(),
  used: (list) => list.sort((a, b) => uses(b) - uses(a) || byIssuer(a, b)),
};

/** What a search looks through: service, account name, groups and note, in lower case. */
function searchText(account) {
  return [textOf(account.issuer), textOf(account.accountName), tagsOf(account).join(' '), textOf(account.note)]
    .join(' ')
    .toLowerCase();
}

/**
 * The accounts the accounts page shows, in order: those of the filter
 * (all, favourites, or one group) that hold the search text, sorted by
 * S.ui.sort, favourites first with each part keeping that order.
 */
export function visibleAccounts() {
  let list = [...S.accounts];
  const { kind, tag } = S.filter;
  if (kind === 'fav') list = list.filter((a) => !!a.favourite);
  else if (kind === 'tag') list = list.filter((a) => tagsOf(a).includes(tag));
  const query = (typeof S.query === 'string' ? S.query : '').trim().toLowerCase();
  if (query) list = list.filter((a) => searchText(a).includes(query));
  const sort = Object.hasOwn(SORTERS, S.ui.sort) ? SORTERS[S.ui.sort] : SORTERS.issuer;
  sort(list);
  // Array sort is stable: the favourites move up and both parts keep their order.
  return list.sort((a, b) => !!b.favourite - !!a.favourite);
}

/** The account whose code is shown large: the one named by S.ui.focus when listed, else the first, else null. */
export function focusOf(list) {
  return list.find((a) => a.id === S.ui.focus) ?? list[0] ?? null;
}

/** There are real accounts and no backup was ever saved. */
export function backupDue() {
  return realCount() > 0 && !S.ui.lastBackup;
}

/** The sidebar's reminder dot: a backup is due and there are more real accounts than when it was last seen. */
export function backupNudge() {
  return backupDue() && realCount() > (Number(S.ui.backupSeen) || 0);
}
