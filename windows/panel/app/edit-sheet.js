// Editing an account and its groups: the edit sheet, the group dialog and
// the group menu. The sheet works on its own copy of the choices; the
// account changes only on Save, through the account rules.

import {
  S, groups, tagsOf, editAccount, saveGroup, deleteGroup, persist, friendly, render, toast, NO_NAME,
} from '../core/index.js';
import { h, icon, openSheet, openMenu } from '../kit/index.js';
import { logo } from '../theme/logos.js';
import { LOGOS, normName, storableBrand } from '../theme/brands.js';
import { setFilter } from './accounts.js';

const HUES = ['Orange', 'Blue', 'Green', 'Violet', 'Grey'];
export const ACCOUNT_GONE = 'That account is no longer in your vault.';
const MAX_HITS = 10;

function field(label, props) {
  const input = h('input.input', { autocomplete: 'off', spellcheck: 'false', 'aria-label': label, ...props });
  return { input, node: h('div.field', h('label', label), input) };
}

function sameLook(a, b) {
  return (a?.hue ?? null) === (b?.hue ?? null) && (a?.brand ?? null) === (b?.brand ?? null);
}

/**
 * The logo choice as it may be stored: a brand only as a key the brand table
 * holds (a mark outside it, such as Microsoft's squares, would make devices and
 * restores refuse the account). A mark the table has under another key is
 * stored as that key; one it lacks stores nothing and paints as Automatic does.
 */
export function storedLook(look) {
  if (!look) return undefined;
  if (typeof look.brand === 'string') {
    const brand = storableBrand(look.brand);
    return brand === null ? undefined : { brand };
  }
  return Number.isInteger(look.hue) ? { hue: look.hue } : undefined;
}

function line() {
  return h('p.note.bad', { role: 'alert' });
}

/** Opens the edit sheet for one account. */
export function editSheet(account) {
  let look = account.icon ? { ...account.icon } : null;
  const tags = [...tagsOf(account)];
  const service = field('Service', { value: account.issuer ?? '', maxlength: 256 });
  const who = field('Account', { value: account.accountName ?? '', maxlength: 256 });
  const site = field('Website', { value: account.site ?? '', maxlength: 300, placeholder: 'example.com' });
  const preview = h('div.preview');
  const chipsBox = h('div.card.tags-card');
  const newGroup = h('input.input.new-group', { placeholder: '+ New group', 'aria-label': 'New group', maxlength: 40, autocomplete: 'off', spellcheck: 'false' });
  const options = h('div.looks');
  const hits = h('div.looks.hits');
  const search = h('input.input', { placeholder: 'Find a logo', 'aria-label': 'Search', autocomplete: 'off', spellcheck: 'false' });
  const note = h('textarea.input.note-box', { 'aria-label': 'Note', placeholder: 'A note, kept in the vault', maxlength: 3000 });
  note.value = account.note ?? '';
  const error = line();
  const algo = String(account.algorithm ?? 'SHA1').replace(/^SHA/, 'SHA-');
  const caption = `${algo} · ${account.digits} digits · ${account.period} s`;

  const drawn = () => ({ issuer: service.input.value, icon: look ?? undefined, site: site.input.value });
  const paintPreview = () => preview.replaceChildren(logo(drawn(), 'big'));

  function option(label, choice, shown) {
    const on = sameLook(choice, look);
    return h('button.look.tap', { 'aria-label': label, title: label, 'aria-pressed': String(on), onclick: () => choose(choice) }, shown);
  }
  function paintOptions() {
    const issuer = service.input.value;
    options.replaceChildren(
      option('Automatic', null, logo({ issuer, site: site.input.value })),
      ...HUES.map((label, hue) => option(label, { hue }, logo({ issuer, icon: { hue } }))),
    );
    const wanted = normName(search.value);
    const found = wanted ? [...LOGOS].filter(([, [brandName]]) => normName(brandName).includes(wanted)).slice(0, MAX_HITS) : [];
    hits.replaceChildren(...found.map(([key, [brandName]]) => option(brandName, { brand: key }, logo({ issuer: brandName, icon: { brand: key } }))));
  }
  function choose(choice) {
    look = choice;
    paintPreview();
    paintOptions();
  }
  function addTag(text) {
    const t = text.trim();
    if (t && !tags.includes(t)) tags.push(t);
  }
  function paintTags() {
    const all = [...new Set([...groups(), ...tags])];
    const focused = document.activeElement === newGroup;
    chipsBox.replaceChildren(
      ...all.map((g) =>
        h('button.chip.tap', {
          'aria-pressed': String(tags.includes(g)),
          onclick: () => {
            const at = tags.indexOf(g);
            if (at >= 0) tags.splice(at, 1);
            else tags.push(g);
            paintTags();
          },
        }, g),
      ),
      newGroup,
    );
    if (focused) newGroup.focus({ preventScroll: true });
  }
  newGroup.onkeydown = (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    if (!newGroup.value.trim()) return;
    addTag(newGroup.value);
    newGroup.value = '';
    paintTags();
  };
  service.input.oninput = () => {
    paintPreview();
    paintOptions();
  };
  site.input.oninput = paintPreview;
  search.oninput = paintOptions;

  /** The members as the sheet holds them now, in the form they are stored. */
  const shown = () => ({
    issuer: service.input.value.trim(),
    accountName: who.input.value.trim(),
    site: site.input.value.trim() || undefined,
    note: note.value.trim() || undefined,
    icon: storedLook(look),
  });
  const openedWith = shown();
  const openedTags = JSON.stringify(tags);

  let sheet = null;
  async function save(event) {
    event.preventDefault();
    if (!service.input.value.trim()) {
      error.textContent = NO_NAME;
      return;
    }
    if (newGroup.value.trim()) addTag(newGroup.value);
    newGroup.value = '';
    // A sync or another window may have put a new record in the account's place while the
    // sheet was open: the edit goes to the record that is live now, and only what the person
    // changed here replaces its members, so a change that arrived meanwhile stays.
    const live = S.accounts.find((a) => a.id === account.id);
    if (!live) {
      error.textContent = ACCOUNT_GONE;
      return;
    }
    const changedHere = Object.entries(shown()).filter(([key, value]) => JSON.stringify(value) !== JSON.stringify(openedWith[key]));
    const fields = Object.fromEntries(changedHere);
    const names = JSON.stringify(tags) === openedTags ? tagsOf(live) : tags;
    try {
      editAccount(live, fields, names);
      await persist();
    } catch (failure) {
      error.textContent = friendly(failure);
      return;
    }
    render();
    sheet.close();
    toast('Saved');
  }

  paintPreview();
  paintOptions();
  paintTags();
  sheet = openSheet({
    title: 'Edit account',
    cls: 'edit',
    body: h('form.edit-form', { onsubmit: save, novalidate: true },
      h('div.top-look', preview, h('p.cap', caption)),
      h('div.card', service.node, who.node, site.node),
      h('h3.group', 'Groups'),
      chipsBox,
      h('h3.group', 'Logo'),
      h('div.card.logo-card', options, h('div.field', h('label', icon('b-magnifying-glass')), search), hits),
      h('h3.group', 'Note'),
      note,
      error,
      h('button.btn.green.big.wide.tap', { type: 'submit' }, 'Save'),
    ),
  });
  return sheet;
}

/** The group dialog: a new group, or renaming old. */
export function groupSheet(old = null) {
  const renaming = typeof old === 'string';
  const input = h('input.input', { 'aria-label': 'Group name', placeholder: 'Work, Games, Family…', maxlength: 40, autocomplete: 'off', spellcheck: 'false', autofocus: true, value: renaming ? old : '' });
  const error = line();
  let sheet = null;
  const submit = async (event) => {
    event.preventDefault();
    try {
      const saved = await saveGroup(input.value, renaming ? old : null);
      sheet.close();
      if (!renaming) setFilter({ kind: 'tag', tag: saved });
    } catch (failure) {
      error.textContent = friendly(failure);
    }
  };
  sheet = openSheet({
    title: renaming ? 'Rename group' : 'New group',
    cls: 'group-sheet',
    body: h('form', { onsubmit: submit, novalidate: true }, input, error, h('button.btn.green.big.wide.tap', { type: 'submit' }, renaming ? 'Rename' : 'Create')),
  });
  input.select();
  return sheet;
}

/** The right-click menu of a group chip. */
export function groupMenu(at, group) {
  openMenu(at, [group, { label: 'Rename…', icon: 'b-pencil-simple', go: () => groupSheet(group) }, { label: 'Delete group…', icon: 'b-trash', red: true, go: () => deleteGroup(group) }], group);
}
