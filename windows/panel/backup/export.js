// The export dialog: every account of the vault in one backup file,
// encrypted under a passphrase chosen for it, saved where the person
// chooses through the desktop's save dialog.

import { createBackup } from '../../../shared/vault/src/vault.js';
import { S, now, saveUi, renderSync, shellInvoke, friendly } from '../core/index.js';
import { h, openSheet, toast, whileBusy } from '../kit/index.js';

export const NOT_SAVED = 'The file couldn’t be saved.';
const MISMATCH = 'Those two don’t match.';
const KEEP_IT = 'Without it, nobody can open the backup.';
const MIN_PASSPHRASE = 8;

/** The suggested file name: the date in UTC, e.g. quorvane-backup-2026-03-05.quorvane. */
export function backupName(at = now()) {
  return `quorvane-backup-${new Date(at).toISOString().slice(0, 10)}.quorvane`;
}

/** Records that a backup was saved now: the reminder goes. */
function backupSaved() {
  S.ui.lastBackup = new Date(now()).toISOString();
  saveUi();
  renderSync();
}

/**
 * Encrypts every account (samples too, in their order) under passphrase and
 * hands the file's text to the desktop's save dialog. True once the file is
 * written, false when the person cancelled the dialog; fails with a
 * sentence. This engine has no save-file picker and a download would be
 * stopped by the window's navigation guard, so the host writes the file.
 * @param {string} passphrase
 */
export async function exportBackup(passphrase) {
  const invoke = shellInvoke();
  if (!invoke) throw new Error(NOT_SAVED);
  const name = backupName();
  const accounts = [...S.accounts];
  const file = await createBackup(passphrase, { accounts }, accounts.length);
  const text = JSON.stringify(file, null, 2);
  let written;
  try {
    written = await invoke('dialog|save_file', { name, text });
  } catch (refused) {
    throw new Error(typeof refused === 'string' && refused ? refused : NOT_SAVED);
  }
  if (written !== true) return false;
  backupSaved();
  return true;
}

/** "Saves 3 accounts to one .quorvane file, …". */
function exportLine(n) {
  return `Saves ${n} account${n === 1 ? '' : 's'} to one .quorvane file, encrypted with a passphrase you choose now.`;
}

/** Opens the export dialog. */
export function exportSheet() {
  const pass = h('input.input', { type: 'password', placeholder: '8+ characters', autocomplete: 'new-password', 'aria-label': 'Passphrase', autofocus: true });
  const again = h('input.input', { type: 'password', placeholder: 'Type it again', autocomplete: 'new-password', 'aria-label': 'Confirm' });
  const note = h('p.note', { role: 'alert' }, KEEP_IT);
  const go = h('button.btn.green.big.wide.tap', { type: 'submit', disabled: true }, 'Export');
  const paint = () => {
    const differ = again.value !== '' && pass.value !== again.value;
    note.classList.toggle('bad', differ);
    note.textContent = differ ? MISMATCH : KEEP_IT;
    go.disabled = !(pass.value.length >= MIN_PASSPHRASE && pass.value === again.value);
  };
  let sheet = null;
  const submit = (event) => {
    event.preventDefault();
    if (go.disabled) return;
    whileBusy(go, async () => {
      try {
        if (!(await exportBackup(pass.value))) return;
      } catch (error) {
        note.classList.add('bad');
        note.textContent = friendly(error);
        return;
      }
      sheet.close();
      toast('Backup saved');
    });
  };
  sheet = openSheet({
    title: 'Export backup',
    cls: 'backup-sheet',
    body: h('form.backup-form', { onsubmit: submit, oninput: paint, novalidate: true },
      h('p.sub', exportLine(S.accounts.length)),
      h('div.card', h('div.field', h('label', 'Passphrase'), pass), h('div.field', h('label', 'Confirm'), again)),
      note,
      go,
    ),
  });
  return sheet;
}
