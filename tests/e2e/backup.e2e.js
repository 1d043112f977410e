// Backups in the real program. Export writes exactly the backup text through the host's save
// dialog (answered from QUORVANE_TEST_SAVE_PATH), private to its owner, and node:crypto opens
// it; a cancelled dialog saves nothing and says nothing. A backup dropped on the window opens
// the restore dialog, which says each failure in its own words and then restores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { withOpenVault } from './main-screen.js';
import { KEY, keys, press, type, until } from './input.js';
import { storedAccounts } from './seed-vault.js';
import { dropFile, openSync, dialogText, toasts } from './adding.js';
import { FIXTURES, KEYS } from '../fixtures/vault/index.js';
import { openWithNodeCrypto } from '../panel/backup/node-crypto.js';

const PASS = 'backup passphrase';

const backupCard = (app) => app.evaluate(async () => document.querySelector('#page .backup b')?.textContent ?? '');

/** Opens the export dialog from the Sync and backup page and types the passphrase twice. */
async function exportWith(app, passphrase) {
  await openSync(app);
  await press(app, '#page .backup .acts button:nth-child(1)');
  const opened = await until(() => dialogText(app, 'dialog.backup-sheet'), Boolean, 'the export dialog');
  assert.deepEqual([opened.title, opened.subs, opened.buttons], ['Export backup', ['Saves 1 account to one .quorvane file, encrypted with a passphrase you choose now.'], [['Export', false]]]);
  await type(app, passphrase.slice(0, 7));
  await press(app, 'dialog.backup-sheet input[aria-label="Confirm"]');
  await type(app, passphrase.slice(0, 7));
  assert.equal((await dialogText(app, 'dialog.backup-sheet')).buttons[0][1], false, 'seven characters keep Export off');
  await type(app, 'x');
  const differ = await dialogText(app, 'dialog.backup-sheet');
  assert.deepEqual([differ.note, differ.bad, differ.buttons[0][1]], ['Those two don’t match.', true, false]);
  await keys(app, KEY.Backspace);
  await type(app, passphrase.slice(7));
  await press(app, 'dialog.backup-sheet input[aria-label="Passphrase"]');
  await type(app, passphrase.slice(7));
  const ready = await dialogText(app, 'dialog.backup-sheet');
  assert.deepEqual([ready.note, ready.bad, ready.buttons[0][1]], ['Without it, nobody can open the backup.', false, true]);
  await keys(app, KEY.Enter);
}

test('export writes exactly the backup text, private, that node:crypto opens; the reminder goes', { timeout: 180000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-export-'));
  const path = join(folder, 'chosen.quorvane');
  try {
    await withOpenVault(async ({ app }) => {
      await exportWith(app, PASS);
      assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the toast', 20000), ['Backup saved']);
      assert.equal(await backupCard(app), 'Backed up');
      const text = readFileSync(path, 'utf8');
      assert.equal(text, JSON.stringify(JSON.parse(text), null, 2));
      assert.equal(statSync(path).mode & 0o777, 0o600);
      assert.deepEqual(openWithNodeCrypto(text, PASS), { accounts: await storedAccounts(app) });
    }, { env: { QUORVANE_TEST_SAVE_PATH: path } });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a cancelled save dialog saves nothing and says nothing; the export dialog stays', { timeout: 180000 }, () =>
  withOpenVault(async ({ app }) => {
    await exportWith(app, PASS);
    await sleep(3000); // the key derivation and the dialog's answer
    assert.deepEqual(await toasts(app), []);
    const stays = await dialogText(app, 'dialog.backup-sheet');
    assert.deepEqual([stays.bad, stays.buttons], [false, [['Export', true]]]);
    await keys(app, KEY.Escape);
    await until(() => backupCard(app), (b) => b === 'No backup yet', 'no backup recorded');
  }, { env: { QUORVANE_TEST_SAVE_PATH: '' } }));

test('a dropped backup opens the restore dialog, which words every failure and restores', { timeout: 240000 }, () =>
  withOpenVault(async ({ app }) => {
    const restore = async (name, passphrase) => {
      await dropFile(app, 'backup.quorvane', FIXTURES[name], '');
      await until(() => dialogText(app, 'dialog.backup-sheet'), Boolean, 'the restore dialog');
      await press(app, 'dialog.backup-sheet input[type="password"]');
      if (passphrase) await type(app, passphrase);
      await keys(app, KEY.Enter);
    };
    const said = () => until(() => dialogText(app, 'dialog.backup-sheet'), (d) => d?.bad, 'the error line', 20000);
    const closeAll = () => app.evaluate(async () => document.querySelectorAll('dialog').forEach((d) => d.shut?.(true)));

    await restore('backup.quorvane', '');
    const first = await said();
    assert.deepEqual([first.title, first.subs, first.note], ['Restore backup', ['This backup holds 1 account. Ones you already have are skipped.'], 'Enter the backup’s passphrase.']);
    await type(app, 'wrong passphrase');
    await keys(app, KEY.Enter);
    assert.equal((await until(() => dialogText(app, 'dialog.backup-sheet'), (d) => d?.note.includes('didn'), 'the wrong passphrase', 20000)).note, 'That passphrase didn’t open the backup.');
    assert.equal(await app.evaluate(async () => { const i = document.activeElement; return i.selectionStart === 0 && i.selectionEnd === i.value.length && i.value.length > 0; }), true, 'the passphrase is selected for retyping');
    await closeAll();

    for (const [name, words] of [
      ['backup-flipped-tag.quorvane', 'That passphrase didn’t open the backup.'],
      ['backup-newer-version.quorvane', 'This backup was written by a newer version of Quorvane.'],
    ]) {
      await restore(name, KEYS.backupPassphrase);
      assert.equal((await said()).note, words, name);
      await closeAll();
    }

    await dropFile(app, 'damaged.quorvane', '{"format": "quorvane.backup", "payl', '');
    assert.deepEqual(await until(() => toasts(app), (t) => t.length > 0, 'the toast'), ['That file isn’t an Quorvane backup.']);
    assert.equal(await dialogText(app, 'dialog.backup-sheet'), null, 'no passphrase is asked for');

    await restore('backup.quorvane', KEYS.backupPassphrase);
    await until(() => toasts(app), (t) => t.includes('Restored 1 account'), 'the restore', 20000);
    assert.ok((await storedAccounts(app)).some((a) => a.issuer === 'Exämple' && a.tags.includes('Work')));
    await restore('backup.quorvane', KEYS.backupPassphrase);
    await until(() => toasts(app), (t) => t.includes('Nothing new in that backup'), 'nothing new', 20000);
  }));
