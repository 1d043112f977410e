// Stand-ins for the screens that record what the core showed and asked, for the end-to-end
// entry pages. `answers` holds the replies the next questions get (false when empty).
import { S, loadUi, openHere, readStoredEnvelope, setScreens, showLock } from '../../../windows/panel/core/index.js';

export function recordScreens(extra = {}) {
  const seen = { locks: [], toasts: [], asks: [] };
  const answers = [];
  setScreens({
    toast: (message, kind = 'ok') => seen.toasts.push([message, kind]),
    ask: async (options) => {
      seen.asks.push(options.title);
      return answers.length ? answers.shift() : false;
    },
    showLock: (mode, error = '') => {
      S.lockMode = mode;
      S.screen = 'lock';
      seen.locks.push([mode, error]);
    },
    ...extra,
  });
  return { seen, answers };
}

/** The start of the page: preferences, then the stored vault (behind the PIN when set) or the sign-in door. */
export async function startPage() {
  loadUi();
  S.envelope = readStoredEnvelope();
  if (S.envelope) await openHere();
  else showLock('signin');
}
