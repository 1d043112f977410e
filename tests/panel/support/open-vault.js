// A page with an open vault made here ("Use without an account"), the core's
// codes, clipboard and PIN functions in place of the stand-ins, a fake host
// whose clipboard records what it holds, and the screens recorded.

import { S } from '../../../windows/panel/core/state.js';
import { setCoreHooks, setScreens } from '../../../windows/panel/core/index.js';
import { startOffline } from '../../../windows/panel/core/vault-store.js';
import { savesSettled } from '../../../windows/panel/core/save-queue.js';
import { tick } from '../../../windows/panel/core/codes.js';
import { flushClipboard } from '../../../windows/panel/core/clipboard.js';
import { pinOn, savePin } from '../../../windows/panel/core/pin.js';
import { newPage } from './page.js';
import { useFakeClock, useRealClock } from './fake-clock.js';

/** Puts the codes, clipboard and PIN modules' own functions in place (a new page resets them to stand-ins). */
export function installCore() {
  setCoreHooks({ tick, flushClipboard, pinOn, savePin });
}

/**
 * Gives a fake host a clipboard: clip_write puts the text there (or fails
 * while `clip.writeFails`), the framework's clear empties it (or fails while
 * `clip.clearFails`). `clip.writes` and `clip.clears` count the calls.
 */
export function fakeClipboard(host) {
  const clip = { text: null, writes: 0, clears: 0, writeFails: false, clearFails: false };
  host.commands.clip_write = async ({ text }) => {
    clip.writes += 1;
    if (clip.writeFails) throw 'the clipboard is busy';
    clip.text = text;
    return null;
  };
  host.bridge.clipboard = {
    clear: async () => {
      clip.clears += 1;
      if (clip.clearFails) throw 'cannot clear';
      clip.text = null;
    },
  };
  return clip;
}

/**
 * Opens a fresh page with an offline vault holding the given accounts and
 * their codes made, on a fake clock (started at `wall`). Returns the page
 * (storage, host, seen screens), the clock, the clipboard, and what
 * paintCodes, codeCopied and render were called with.
 */
export async function openVault({ accounts = [], wall, answers = [], ui = {}, ...options } = {}) {
  useRealClock();
  await savesSettled(); // a save the last test left under way lands in its own storage
  const page = await newPage({ answers, ...options });
  installCore();
  const calls = { paints: 0, copied: [], renders: 0, shown: 0, added: [] };
  setScreens({
    paintCodes: () => (calls.paints += 1),
    codeCopied: (account) => calls.copied.push(account.id),
    render: () => (calls.renders += 1),
    showAccounts: () => (calls.shown += 1),
    accountAdded: (id) => calls.added.push(id),
  });
  if (!(await startOffline())) throw new Error('no vault was made');
  const clock = useFakeClock(wall === undefined ? {} : { wall });
  Object.assign(S.ui, { hideCodes: false, showNext: false, clearClipboard: true, sort: 'issuer' }, ui);
  S.accounts = accounts.map((a) => ({ ...a }));
  S.codes.clear();
  await tick(true);
  calls.paints = 0;
  const clip = page.host ? fakeClipboard(page.host) : null;
  return { ...page, clock, clip, calls };
}
