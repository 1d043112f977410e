// The page's start: preferences, the window, the inputs, the desktop's
// light and dark, focus, visibility and storage events, the one-second beat,
// the sync poll, and then the stored vault or the door. Each step is guarded
// on its own, so one that fails never leaves the window blank.

import {
  S, VAULT_KEY, UI_KEY, isOpen, loadUi, flushClipboard, checkIdle, scheduleSync, syncNow,
  closeOverlays, wipeMemory, openHere, showLock, toast, tick, readStoredEnvelope, envelopeOf, NOT_OPENED,
} from '../core/index.js';
import { resetClocks } from '../kit/index.js';
import { followSystemScheme } from '../theme/themes.js';
import { wireInputs } from './inputs.js';
import { wireWindow, paintTimers, cameraUp, startCamera, stopCamera } from './parts.js';

const POLL_MS = 45000;
const quiet = (promise) => Promise.resolve(promise).catch(() => {});

function guarded(step) {
  try {
    step();
  } catch (error) {
    console.error(error);
  }
}

/** Another window of the page wrote the preferences or the vault. */
function onStorage(event) {
  if (event.key === UI_KEY) {
    loadUi();
    return;
  }
  if (event.key !== VAULT_KEY) return;
  const wasOpen = isOpen();
  if (wasOpen) {
    closeOverlays();
    wipeMemory();
  }
  S.envelope = envelopeOf(event.newValue);
  if (S.envelope) openHere().catch(() => showLock('signin', NOT_OPENED));
  else showLock('signin');
  if (wasOpen) toast('The vault changed in another window.');
}

function unlockedOnScreen() {
  return isOpen() && !S.pinLocked;
}

function onFocus() {
  document.documentElement.classList.remove('away');
  quiet(flushClipboard());
  quiet(checkIdle());
  scheduleSync(300);
}

async function onVisibility() {
  if (document.hidden) {
    stopCamera();
    return;
  }
  await quiet(checkIdle());
  if (!unlockedOnScreen()) return;
  if (cameraUp()) startCamera();
  quiet(tick(true));
  resetClocks();
  paintTimers();
  scheduleSync(300);
}

/** Runs 4 ms after every whole second of the wall clock, re-armed after its work; idle while hidden. */
function beat() {
  if (!document.hidden && isOpen()) {
    guarded(() => {
      quiet(tick());
      paintTimers();
      quiet(checkIdle());
    });
  }
  setTimeout(beat, 1004 - (Date.now() % 1000));
}

/** The stored vault, or the door; a start that failed still shows the door. */
function openStored() {
  S.envelope = readStoredEnvelope();
  if (!S.envelope) {
    showLock('signin');
    return;
  }
  openHere().catch(() => {
    if (S.screen !== 'main') showLock('signin', NOT_OPENED);
  });
}

/** The page's start, once the document is parsed. */
export function init() {
  guarded(loadUi);
  guarded(wireWindow);
  guarded(wireInputs);
  guarded(followSystemScheme);
  guarded(() => {
    addEventListener('focus', onFocus);
    addEventListener('blur', () => document.documentElement.classList.add('away'));
    addEventListener('storage', onStorage);
    document.addEventListener('visibilitychange', () => quiet(onVisibility()));
  });
  guarded(beat);
  guarded(() =>
    setInterval(() => {
      if (!document.hidden) quiet(syncNow({ poll: true }));
    }, POLL_MS),
  );
  openStored();
}
