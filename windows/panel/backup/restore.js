// The restore dialog: a backup file opened with its passphrase, and the
// accounts it holds that are not here yet merged into the vault.

import { restoreBackup } from '../../../shared/vault/src/vault.js';
import { S, vaultGen, isOpen, mergeAccounts, saveAdded, showAccounts, tick, friendly, toast, VAULT_CLOSED } from '../core/index.js';
import { h, openSheet, whileBusy } from '../kit/index.js';
import { pickFile } from '../import/pick-file.js';
import { stillHere } from '../import/qr-text.js';

export const NOT_A_BACKUP = 'That file isn’t an Quorvane backup.';
export const NO_ACCOUNTS = 'That backup contains no accounts.';
export const WRONG_PASSPHRASE = 'That passphrase didn’t open the backup.';
const NO_PASSPHRASE = 'Enter the backup’s passphrase.';
export const FILE_TOO_LARGE = 'The file is too large.';
/** A backup file larger than this is refused before it is read (over 100,000 accounts of usual size). */
export const BACKUP_MAX_BYTES = 32 * 1024 * 1024;

const BACKUP_FORMAT = 'quorvane.backup';

/** A file's text; a file over the backup cap is refused before it is read. */
export async function backupText(file) {
  if (file.size > BACKUP_MAX_BYTES) throw new Error(FILE_TOO_LARGE);
  return file.text();
}

/**
 * The accounts of a backup, as parsed from its file, opened with passphrase
 * and merged into the vault: those that pass the account rules and are not
 * here yet are added; the vault is saved, the accounts shown and the codes
 * made. A failed save takes the added accounts out again and fails.
 * Resolves to the counts.
 * @param {object} parsed
 * @param {string} passphrase
 * @returns {Promise<{added: number, repeats: number, unreadable: number}>}
 */
export async function importBackup(parsed, passphrase) {
  const gen = vaultGen();
  const data = await restoreBackup(passphrase, parsed);
  // The key derivation takes a while: a vault locked or closed meanwhile gets nothing.
  if (gen !== vaultGen() || !isOpen()) throw new Error(VAULT_CLOSED);
  const incoming = Array.isArray(data?.accounts) ? data.accounts : null;
  if (!incoming) throw new Error(NO_ACCOUNTS);
  const focus = S.ui.focus;
  const { records, repeats, unreadable } = mergeAccounts(incoming);
  if (records.length > 0) {
    await saveAdded(records, focus);
    showAccounts();
    await tick(true);
  }
  return { added: records.length, repeats, unreadable };
}

/** The toast after a restore: what came in, what was here already, what could not be used. */
export function restoredWords({ added, repeats, unreadable }) {
  const rest = [];
  if (repeats > 0) rest.push(`${repeats} already here`);
  if (unreadable > 0) rest.push(`${unreadable} unreadable`);
  if (added === 0) return rest.length && unreadable > 0 ? `Nothing new in that backup: ${rest.join(', ')}` : 'Nothing new in that backup';
  return [`Restored ${added} account${added === 1 ? '' : 's'}`, ...rest].join(', ');
}

/** The line over the passphrase; the file's unchecked account count only when it is a whole number of 0 or more. */
export function restoreLine(count) {
  const skip = 'Ones you already have are skipped.';
  if (!Number.isSafeInteger(count) || count < 0) return skip;
  return `This backup holds ${count} account${count === 1 ? '' : 's'}. ${skip}`;
}

/** A restore failure as the dialog words it. */
export function restoreFailure(error) {
  const text = typeof error === 'string' ? error : error?.message ?? '';
  return text.includes('decrypt') ? WRONG_PASSPHRASE : friendly(error);
}

/**
 * Opens the restore dialog for file, or for a file the person picks first.
 * A file that is not a backup is said as an error toast, without asking
 * for a passphrase.
 * @param {Blob} [file]
 */
export async function restoreSheet(file) {
  const here = stillHere();
  const chosen = file ?? (await pickFile('.quorvane,application/json'));
  if (!chosen) return null;
  let parsed = null;
  try {
    parsed = JSON.parse(await backupText(chosen));
  } catch (error) {
    if (error?.message === FILE_TOO_LARGE) {
      if (here()) toast(FILE_TOO_LARGE, 'err');
      return null;
    }
  }
  if (!here()) return null;
  if (!parsed || typeof parsed !== 'object' || parsed.format !== BACKUP_FORMAT) {
    toast(NOT_A_BACKUP, 'err');
    return null;
  }
  const pass = h('input.input', { type: 'password', placeholder: 'Backup passphrase', 'aria-label': 'Backup passphrase', autocomplete: 'off', autofocus: true });
  const said = h('p.err', { role: 'alert' });
  const go = h('button.btn.green.big.wide.tap', { type: 'submit' }, 'Restore');
  let sheet = null;
  const submit = (event) => {
    event.preventDefault();
    if (!pass.value) {
      said.textContent = NO_PASSPHRASE;
      return;
    }
    whileBusy(go, async () => {
      said.textContent = '';
      let counts;
      try {
        counts = await importBackup(parsed, pass.value);
      } catch (error) {
        said.textContent = restoreFailure(error);
        pass.select();
        return;
      }
      sheet.close();
      toast(restoredWords(counts));
    });
  };
  sheet = openSheet({
    title: 'Restore backup',
    cls: 'backup-sheet',
    body: h('form.backup-form', { onsubmit: submit, novalidate: true },
      h('p.sub', restoreLine(parsed.accountCount)),
      pass,
      said,
      go,
    ),
  });
  return sheet;
}
