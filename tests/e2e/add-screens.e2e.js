// Pictures of the adding and backup dialogs: the add sheet, the found dialog (one account with
// its live code, and several), the setup-key sheet, the export and the restore dialogs, light
// and dark, at the full and the minimum window size (in build/screens; the ones looked at and
// found right are kept in tests/e2e/reference).
import { test } from 'node:test';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from './harness.js';
import { managedWindowOf } from './desktop.js';
import { KEY, keys, press, settled, type, until } from './input.js';
import { seedVault, rfcAccounts } from './seed-vault.js';
import { FIXTURES } from '../fixtures/vault/index.js';
import { pasteText, dropFile, openSync, dialogOpen, FIVE_WITH_MD5 } from './adding.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
const LINK = 'otpauth://totp/GitHub:octo@example.com?secret=JBSWY3DPEHPK3PXP&issuer=GitHub';

async function resize(app, width, height) {
  const id = await managedWindowOf(app.pid());
  execFileSync('wmctrl', ['-i', '-r', id, '-e', `0,-1,-1,${width},${height}`]);
  await until(() => app.evaluate(async () => [innerWidth, innerHeight]), ([w, h]) => w === width && h === height, `a ${width}×${height} window`);
}

const closeAll = (app) => app.evaluate(async () => document.querySelectorAll('dialog').forEach((d) => d.shut?.(true)));

/** Each dialog: how to open it, and the class of its dialog element. */
const DIALOGS = [
  ['add', 'dialog.add', async (app) => keys(app, [KEY.Control, 'n'])],
  ['found-one', 'dialog.found-sheet', async (app) => pasteText(app, LINK)],
  // A transfer code is what brings several accounts into the found dialog (several links open the import dialog).
  ['found-many', 'dialog.found-sheet', async (app) => pasteText(app, FIVE_WITH_MD5)],
  ['key', 'dialog.key-sheet', async (app) => {
    await keys(app, [KEY.Control, 'n']);
    await until(() => dialogOpen(app, 'dialog.add'), Boolean, 'the add sheet', 10000);
    await press(app, 'dialog.add .four button:nth-child(3)');
    await until(() => dialogOpen(app, 'dialog.key-sheet'), Boolean, 'the setup-key sheet');
    await type(app, 'GitHub');
    await press(app, 'dialog.key-sheet input[aria-label="Account"]');
    await type(app, 'octo@example.com');
    await press(app, 'dialog.key-sheet input[aria-label="Key"]');
    await type(app, 'jbsw y3dp ehpk 3pxp');
  }],
  ['export', 'dialog.backup-sheet', async (app) => {
    await openSync(app);
    await press(app, '#page .backup .acts button:nth-child(1)');
    await until(() => dialogOpen(app, 'dialog.backup-sheet'), Boolean, 'the export dialog');
    await type(app, 'passphrase');
    await press(app, 'dialog.backup-sheet input[aria-label="Confirm"]');
    await type(app, 'passphrasf');
  }],
  ['restore', 'dialog.backup-sheet', async (app) => dropFile(app, 'backup.quorvane', FIXTURES['backup.quorvane'], '')],
];

test('the adding and backup dialogs, light and dark, full and minimum size', { timeout: 600000 }, async () => {
  mkdirSync(PICTURES, { recursive: true });
  const app = await startApp({ env: NO_KEYRING });
  try {
    await seedVault(app, rfcAccounts(4));
    for (const theme of ['light', 'github']) {
      await app.evaluate(async (prefs) => {
        localStorage.setItem('quorvane.ui.v1', prefs);
        location.reload();
      }, JSON.stringify({ theme }));
      await until(() => app.evaluate(async () => document.querySelectorAll('#list .acct').length), (n) => n === 4, 'the accounts', 20000);
      for (const [width, height, size] of [[1120, 700, 'full'], [620, 560, 'min']]) {
        await resize(app, width, height);
        for (const [name, selector, open] of DIALOGS) {
          await closeAll(app);
          await app.evaluate(async () => document.querySelector('#side [data-nav="accounts"]')?.click());
          await sleep(300);
          await open(app);
          await until(() => dialogOpen(app, selector), Boolean, `the ${name} dialog`, 10000);
          await sleep(900); // the sheet's entrance, the live code's first paint
          await settled(app); // the last typed key's code rolled in
          await app.screenshot(`${PICTURES}add-${name}-${size}-${theme}.png`);
        }
      }
    }
  } finally {
    await app.close();
  }
});
