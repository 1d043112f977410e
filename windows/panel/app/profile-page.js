// The profile on screen: the avatar disc (paintAvatar), the avatar grid, the photo picker, the
// username form, the Profile page and the one-time "Make it yours" sheet for a vault just made
// on this device.

import { S, setCloud, toast } from '../core/index.js';
import { h, row, groupLabel, openSheet, whileBusy } from '../kit/index.js';
import { pickFile } from '../import/pick-file.js';
import { AVATAR_SVGS } from '../cloud/avatar-art.js';
import { AVATAR_TONES, avatarNumber, photo, setAvatar, setPhoto, saveUsername } from '../cloud/profile.js';
import { paintPage } from './parts.js';

/** The avatar pictures as image sources, avatar 1 first. */
const AVATAR_ART = Object.freeze(AVATAR_SVGS.map((svg) => `data:image/svg+xml,${encodeURIComponent(svg)}`));

const PHOTO_SIDE = 384;
const PHOTO_QUALITY = 0.85;

// The username being typed on the Profile page, kept across its redraws; null when none.
let nameDraft = null;

/** Forgets the username being typed (the Profile page is entered). */
export function forgetNameDraft() {
  nameDraft = null;
}

/**
 * Draws into node the own photo (id absent and a photo stored), else avatar id (absent: the
 * chosen one). A node already showing the same picture is left alone, so redraws do not flicker.
 */
export function paintAvatar(node, id) {
  const own = id === undefined ? photo() : '';
  const n = avatarNumber(id === undefined ? S.ui.avatar : id);
  const key = own || String(n);
  const mark = `${key.length}:${key.slice(-24)}`;
  if (node.avatarKey === mark) return;
  node.avatarKey = mark;
  node.replaceChildren(h('img', { alt: '', draggable: 'false', src: own ? `data:image/jpeg;base64,${own}` : AVATAR_ART[n - 1] }));
  node.classList.add('disc');
  node.classList.toggle('photo', !!own);
  node.style.setProperty('--tone', AVATAR_TONES[(n - 1) % AVATAR_TONES.length]);
}

/** A disc of size px showing the own picture. */
function ownDisc(size) {
  const disc = h('span.disc', { css: { '--s': `${size}px` } });
  paintAvatar(disc);
  return disc;
}

// Arrow keys in the avatar grid: along a row, and a row up or down.
const GRID_STEPS = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: 6, ArrowUp: -6 };

/**
 * The twelve avatars as a radio group; a press chooses one, then after(). The group is one tab
 * stop (the checked avatar, else the first); arrow keys choose the next one and move the focus.
 */
function peopleGrid(after) {
  const chosen = photo() ? 0 : avatarNumber(S.ui.avatar);
  const buttons = AVATAR_ART.map((_, i) => {
    const n = i + 1;
    const disc = h('span.disc');
    paintAvatar(disc, String(n));
    return h('button.person.tap', {
      role: 'radio',
      'aria-label': `Avatar ${n}`,
      'aria-checked': String(n === chosen),
      tabIndex: n === (chosen || 1) ? 0 : -1,
    }, disc);
  });
  const pick = (button) => {
    setAvatar(buttons.indexOf(button) + 1);
    for (const other of buttons) {
      other.setAttribute('aria-checked', String(other === button));
      other.tabIndex = other === button ? 0 : -1;
    }
    after();
  };
  for (const button of buttons) button.onclick = () => pick(button);
  const grid = h('div.people', { role: 'radiogroup', 'aria-label': 'Avatar' }, buttons);
  grid.onkeydown = (event) => {
    const from = buttons.indexOf(document.activeElement);
    if (from < 0 || !Object.hasOwn(GRID_STEPS, event.key)) return;
    event.preventDefault();
    const to = buttons[(from + GRID_STEPS[event.key] + buttons.length) % buttons.length];
    to.focus();
    pick(to);
  };
  return grid;
}

/**
 * An image file as the profile photo: its centred square, scaled to 384 × 384 on white, as
 * base64 JPEG at quality 0.85. Throws when the file is not a picture the engine can decode.
 */
export async function photoFrom(file) {
  const bitmap = await createImageBitmap(file);
  try {
    const side = Math.min(bitmap.width, bitmap.height);
    if (!side) throw new Error('empty picture');
    const canvas = document.createElement('canvas');
    canvas.width = PHOTO_SIDE;
    canvas.height = PHOTO_SIDE;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, PHOTO_SIDE, PHOTO_SIDE);
    ctx.drawImage(bitmap, (bitmap.width - side) / 2, (bitmap.height - side) / 2, side, side, 0, 0, PHOTO_SIDE, PHOTO_SIDE);
    const url = canvas.toDataURL('image/jpeg', PHOTO_QUALITY);
    const prefix = 'data:image/jpeg;base64,';
    if (!url.startsWith(prefix)) throw new Error('no JPEG encoder');
    return url.slice(prefix.length);
  } finally {
    bitmap.close();
  }
}

/** Lets the person pick a picture as their photo, then after(); nothing chosen, nothing done. */
export async function choosePhoto(after) {
  const file = await pickFile('image/*');
  if (!file) return;
  let jpeg;
  try {
    jpeg = await photoFrom(file);
  } catch {
    toast('That picture couldn’t be opened.', 'err');
    return;
  }
  setPhoto(jpeg);
  after();
}

/** The username form: the field, an alert line and a submit button reading label; done() once saved. */
function nameForm(label, done) {
  const current = () => (typeof S.ui.username === 'string' ? S.ui.username : '');
  const input = h('input.input', {
    value: nameDraft ?? current(),
    placeholder: 'yourname',
    maxlength: 20,
    autocomplete: 'off',
    autocapitalize: 'off',
    spellcheck: 'false',
    'aria-label': 'Username',
  });
  const said = h('p.said.err', { role: 'alert' });
  const save = h('button.btn.green.tap', label);
  save.type = 'submit';
  const update = () => (save.disabled = input.value === current());
  input.oninput = () => {
    nameDraft = input.value;
    said.textContent = '';
    update();
  };
  update();
  const form = h('form.name-form', h('label.name-field', h('span.at', { 'aria-hidden': 'true' }, '@'), input), said, save);
  form.onsubmit = async (event) => {
    event.preventDefault();
    const answer = await whileBusy(save, () => saveUsername(input.value));
    if (answer === undefined) return;
    if (answer) {
      said.textContent = answer;
      return;
    }
    nameDraft = null;
    done();
  };
  return form;
}

/** The Profile page's pieces. */
export function profilePage() {
  const redraw = () => paintPage();
  return [
    h(
      'div.card.me-card',
      ownDisc(92),
      h('div.me-words', h('h2.clip', S.ui.username || 'Your vault'), S.syncCred?.email ? h('span.cap.clip', S.syncCred.email) : null),
    ),
    groupLabel('Picture'),
    h(
      'div.card',
      peopleGrid(redraw),
      row({ icon: 'f-image', hue: 'sky', label: photo() ? 'Change photo' : 'Use a photo', go: () => choosePhoto(redraw) }),
    ),
    groupLabel('Name'),
    h('div.card.name-card', nameForm('Save', () => {
      toast('Saved');
      paintPage();
    })),
    S.syncCred ? null : h('p.note', 'Sign in and your picture and name follow you to your phone.'),
  ];
}

/** The one-time picture and name sheet, on the main screen, while there is no username. */
export function makeItYours() {
  if (S.screen !== 'main' || S.ui.username || document.querySelector('dialog[open]')) return;
  const disc = ownDisc(84);
  let sheet = null;
  const later = h('button.quiet.tap', { onclick: () => sheet.close() }, 'Not now');
  sheet = openSheet({
    title: 'Make it yours',
    cls: 'mine',
    body: [
      disc,
      h('div.card', peopleGrid(() => paintAvatar(disc))),
      nameForm('Save', () => {
        sheet.close();
        toast(`Hi, ${S.ui.username}`);
      }),
      later,
    ],
  });
}

setCloud({ makeItYours, paintAvatar });
