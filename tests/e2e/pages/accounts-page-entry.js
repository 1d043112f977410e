// Loaded into the real page by the accounts end-to-end tests for what no screen here can start
// yet (adding one account goes through the add dialog, not built on this branch): the accounts
// page's own modules with a core of their own, drawn into the page's skeleton in place of the
// door, so the core's `addAccount` and the page's `accountAdded` run as they do after the dialog.
import { S, startOffline, addSamples, addAccount, showAccounts, tick, paintCodes } from '../../../windows/panel/core/index.js';
import { parseOtpauthUri } from '../../../shared/totp/src/uri.js';
import '../../../windows/panel/theme/brands.js';
import '../../../windows/panel/app/accounts.js';

/** A new empty vault kept on this device, with the accounts page showing in place of the door. */
export async function openEmpty() {
  await startOffline();
  S.screen = 'main';
  S.page = 'accounts';
  S.ui.calm = false;
  document.getElementById('lock').hidden = true;
  document.getElementById('app').hidden = false;
  showAccounts();
  return S.accounts.length;
}

export async function samples() {
  await addSamples();
  return S.accounts.map((a) => a.issuer);
}

/** Adds the accounts of setup links one after another, without the page's part. */
export async function addQuietly(links) {
  for (const link of links) S.accounts.push({ id: `quiet-${S.accounts.length}`, favourite: false, tags: [], ...parseOtpauthUri(link) });
  showAccounts();
  return S.accounts.length;
}

/**
 * Adds the account of a setup link as the add dialog does, and answers what the list shows the
 * moment the new row is pointed out (read as the spark goes in, before any frame): the rows in
 * order, the picked one, the rows gliding or fading in, the spark, and where the new row is
 * against the list's visible part.
 */
export async function add(link) {
  const list = document.getElementById('list');
  let seen = null;
  const spark = new Promise((resolve) => {
    const watch = new MutationObserver((changes) => {
      if (!changes.some((change) => [...change.addedNodes].some((node) => node.classList?.contains('new')))) return;
      watch.disconnect();
      seen = look(list);
      resolve();
    });
    watch.observe(list, { childList: true, subtree: true });
  });
  const record = await addAccount(parseOtpauthUri(link));
  await Promise.race([spark, new Promise((resolve) => setTimeout(resolve, 10000))]);
  return { id: record.id, ...(seen ?? look(list)), spark: !!seen };
}

function look(list) {
  const box = list.getBoundingClientRect();
  const rows = [...list.querySelectorAll('.acct')];
  const motion = (row) => row.getAnimations().map((a) => {
    const frames = a.effect.getKeyframes();
    if (frames[0].opacity !== undefined && Number(frames[0].opacity) === 0) return 'fade';
    return /translate/.test(String(frames[0].transform ?? '')) ? 'glide' : `other ${JSON.stringify(frames[0])}`;
  });
  const mine = rows.find((row) => row.getAttribute('aria-current') === 'true');
  const at = mine?.getBoundingClientRect();
  return {
    names: rows.map((row) => row.getAttribute('aria-label').split(',')[0]),
    current: rows.filter((row) => row.getAttribute('aria-current') === 'true').map((row) => row.dataset.id),
    top: document.querySelector('#code h1')?.textContent ?? null,
    motion: rows.map(motion),
    inView: !!at && at.top >= box.top && at.bottom <= box.bottom,
    samples: S.accounts.filter((a) => a.sample).length,
  };
}

/** Whether the spark over a row is still there. */
export function sparkOn(id) {
  return !!document.querySelector(`#list .acct[data-id="${id}"] > .new`);
}

/** The accounts as service and name, in the vault's order. */
export function records() {
  return S.accounts.map(({ issuer, accountName }) => ({ issuer, accountName }));
}

/**
 * What a sync pull does to an account the screens show: its record replaced by a new object with
 * the pulled changes, or, with none, dropped.
 */
export function replaceRecord(id, changes) {
  const at = S.accounts.findIndex((a) => a.id === id);
  const [old] = S.accounts.splice(at, 1);
  if (changes) S.accounts.push({ ...old, ...changes });
  return records();
}

/** The accounts page in the given view, every code made. */
export async function showView(name) {
  S.ui.view = name;
  showAccounts();
  await tick(true);
  return S.ui.view;
}

/** The code its cells show for the row of that account, or null when its row shows none yet. */
export function shownCode(id) {
  return document.querySelector(`#list .acct[data-id="${id}"] .cells`)?.dataset.code ?? null;
}

/** Every code hidden, painted as a tick paints changed codes. */
export function hideCodes() {
  S.ui.hideCodes = true;
  paintCodes();
}
