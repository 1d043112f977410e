// The door: everything shown while no vault is on screen. Signing in or
// starting without an account, the passphrase of a vault or account from
// before, and the PIN screen over an open vault. The core decides which door
// shows and does the work; this module draws it and wires its buttons.

import {
  S, FORGOT, PROVIDER_NAME, setScreens, closeOverlays, ask, render, showAccounts, startOffline, openWithPassphrase,
  openWithoutPassphrase, wipeDevice, wipeMemory, openHere, readStoredEnvelope, checkPin, pinUntil, forgotPin,
  enterApp, signInWith, cancelSignIn, authGen, makeItYours, later,
} from '../core/index.js';
import { $, h, icon, sketch, drawOn, whileBusy, providerButton, floatScene, pinPad, resetClocks } from '../kit/index.js';
import { themeMenu } from '../theme/switch.js';
import { cat, passphraseField } from './shared.js';
import { paintUpdate } from './parts.js';

const PROVIDERS = ['github', 'google'];

/** The form now up: its error line and buttons; null on the PIN screen, the main screen and between redraws. */
let lockUi = null;

function errorLine() {
  return h('p.said.err', { role: 'alert', hidden: true });
}

function setLine(line, text) {
  line.textContent = text;
  line.hidden = !text;
}

function poster() {
  return h(
    'div.poster',
    { 'data-drag-region': '' },
    h('div.wordmark', cat('mark'), h('span', 'Quorvane')),
    floatScene(cat('cat')),
  );
}

function formHalf(form) {
  const theme = h('button.round.tap.theme-btn', { 'aria-label': 'Theme', title: 'Theme' }, icon('f-moon'));
  theme.onclick = () => themeMenu(theme);
  return h(
    'div.form-half',
    { 'data-drag-region': '' },
    form,
    h('button.btn.green.tap.update.door-update', { hidden: true }),
    theme,
  );
}

function signInForm(error) {
  const line = errorLine();
  const buttons = new Map(PROVIDERS.map((id) => [id, providerButton(id, () => signInWith(id))]));
  const local = h('button.btn.ghost.tap#lock-local', 'Use without an account');
  const cancel = h('button.btn.ghost.tap', { hidden: true }, 'Cancel');
  local.onclick = () =>
    whileBusy(local, async () => {
      setLine(line, '');
      try {
        await startOffline();
      } catch (failure) {
        setLine(line, failure.message);
      }
    });
  cancel.onclick = () => cancelSignIn();
  const arrow = sketch('sk-arrow', 46, 19, 'arrow');
  later(() => drawOn(arrow), 350);
  lockUi = { line, buttons, local, cancel };
  setLine(line, error);
  return h(
    'div.door-form',
    h('h1', 'Sign in'),
    h('p.hand', 'your codes on every device', arrow),
    [...buttons.values()],
    line,
    local,
    cancel,
  );
}

function passphraseForm(mode, error) {
  const line = errorLine();
  const input = passphraseField();
  const go = h('button.btn.green.big.wide.tap', { type: 'submit' }, 'Continue');
  const forgot = h('button.btn.ghost.tap', 'Forgot it?');
  const form = h(
    'form.door-form',
    h('h1', 'Passphrase'),
    h('p.sub', mode === 'gjoin' ? 'Once, to move this account over.' : 'One last time. After this, Quorvane opens by itself.'),
    input,
    line,
    go,
    forgot,
  );
  form.onsubmit = (event) => {
    event.preventDefault();
    setLine(line, '');
    whileBusy(go, async () => {
      try {
        await openWithPassphrase(input.value);
      } catch (failure) {
        setLine(line, failure.message);
        input.select();
      }
    });
  };
  forgot.onclick = () => (mode === 'gjoin' ? startFreshHere(line, forgot) : forgetOldVault());
  if (mode === 'gjoin') {
    const back = h('button.btn.ghost.tap', 'Back');
    back.onclick = cancelToDoor;
    form.append(back);
  }
  lockUi = { line, buttons: new Map(), local: null, cancel: null };
  setLine(line, error);
  return form;
}

async function startFreshHere(line, button) {
  if (!(await ask(FORGOT))) return;
  setLine(line, '');
  await whileBusy(button, async () => {
    try {
      await openWithoutPassphrase();
    } catch (failure) {
      setLine(line, failure.message);
    }
  });
}

/** "Forgot it?" on a vault from before: erased only after the typed word "delete". */
export async function forgetOldVault() {
  const sure = await ask({
    title: 'Start over?',
    body: 'Nobody can open this vault without its passphrase. Starting over erases it from this PC. What you synced comes back when you sign in.',
    confirm: 'Erase and start over',
    danger: true,
    typeWord: 'delete',
  });
  if (!sure) return;
  wipeDevice();
  showLock('signin');
}

/** "Back" from the old-passphrase door: the pending sign-in is moot, the stored vault opens again. */
export function cancelToDoor() {
  authGen();
  S.syncCred = null;
  S.envelope = readStoredEnvelope();
  if (S.envelope) {
    wipeMemory();
    openHere().catch(() => showLock('signin'));
  } else showLock('signin');
}

function pinScreen() {
  const pad = pinPad({
    title: 'Enter PIN',
    submit: async (pin) => {
      const answer = await checkPin(pin);
      if (answer === 'ok') {
        enterApp();
        return '';
      }
      if (answer === 'wrong') return 'Wrong PIN';
      pad.rest(answer);
      return '';
    },
  });
  const forgot = h('button.btn.ghost.tap', 'Forgot PIN?');
  forgot.onclick = () => forgotPin();
  const until = pinUntil();
  if (until) pad.rest(until);
  return h('div.pin-screen', { 'data-drag-region': '' }, cat('pin-logo'), pad.node, forgot);
}

function drawDoor(mode, error) {
  const lock = $('lock');
  if (mode === 'pin') {
    lock.replaceChildren(pinScreen());
    return;
  }
  const form = mode === 'signin' ? signInForm(error) : passphraseForm(mode, error);
  lock.replaceChildren(h('div.door', poster(), formHalf(form)));
  paintUpdate();
  lock.querySelector('[autofocus]')?.focus();
}

/** Shows the door in a mode, with an optional error line. */
export function showLock(mode, error = '') {
  S.lockMode = mode;
  S.screen = 'lock';
  closeOverlays();
  $('app').hidden = true;
  $('lock').hidden = false;
  lockUi = null;
  drawDoor(mode, error);
}

/** The sign-in form's wait for the browser; null ends it. */
export function lockBusy(provider) {
  if (!lockUi || !lockUi.local) return;
  for (const [id, button] of lockUi.buttons) {
    const waiting = provider === id;
    button.classList.toggle('busy', waiting);
    button.disabled = !!provider && !waiting;
    button.lastChild.textContent = waiting ? 'Finish in your browser' : `Continue with ${PROVIDER_NAME[id]}`;
  }
  lockUi.local.hidden = !!provider;
  lockUi.cancel.hidden = !provider;
}

/** Sets the error line of the form that is up. */
export function lockError(text) {
  if (lockUi) setLine(lockUi.line, text);
}

/** The vault is open: the door goes, the accounts show. */
export function showMain() {
  const lock = $('lock');
  lock.hidden = true;
  lock.replaceChildren();
  lockUi = null;
  $('app').hidden = false;
  $('q').value = '';
  if (S.page !== 'accounts') showAccounts();
  else {
    render();
    resetClocks();
  }
  if (S.fresh) {
    S.fresh = false;
    later(() => makeItYours(), 900);
  }
}

setScreens({ showLock, lockBusy, lockError, showMain });
