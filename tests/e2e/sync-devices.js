// Two real programs signed in to one account of the cloud stand-in, each with its own vault
// of the same vault key (made here with the vault engine, locked with the seed passphrase and
// opened through the door), and the person's ways to sync, edit and read them back.
import { setTimeout as sleep } from 'node:timers/promises';
import { createVault, joinVault, vaultKeyMeta, unlockVault, sealJson } from '../../shared/vault/src/vault.js';
import { startStandIn } from '../cloud-standin/server.js';
import { startApp } from './harness.js';
import { PASSPHRASE, openStoredText } from './seed-vault.js';
import { KEY, keys, type, pressInView as press, menuItem, whereIs, until } from './input.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/**
 * Runs run({a, b, standIn, uid, vault}) with two programs signed in to one new account. bodies:
 * the two vault bodies (accounts, groups, groupsAt, deleted). vault: the vault key, to seal
 * records as a third device would. env: more environment for both programs.
 */
export async function withTwoDevices(bodies, run, { env = {}, standInOptions = {} } = {}) {
  const standIn = await startStandIn(standInOptions);
  const user = standIn.mintUser({ email: 'ada@example.com', provider: 'password' });
  const sync = { uid: user.uid, email: 'ada@example.com', refreshToken: user.refreshToken, provider: 'password' };
  const body = (b) => ({ accounts: [], deleted: {}, groups: [], groupsAt: 0, ...b, sync });
  const vault = await createVault(PASSPHRASE, body(bodies[0]));
  const other = await joinVault(PASSPHRASE, vaultKeyMeta(vault.envelope), body(bodies[1]));
  delete vault.envelope.keep;
  const apps = [];
  try {
    for (let i = 0; i < 2; i++) apps.push(await startApp({ env: { ...standIn.env, ...NO_KEYRING, ...env } }));
    await Promise.all(apps.map((app) => until(() => app.evaluate(async () => !!document.getElementById('lock-local')), Boolean, 'the door', 20000)));
    await openStoredText(apps[0], JSON.stringify(vault.envelope));
    await openStoredText(apps[1], JSON.stringify(other.envelope));
    await run({ a: apps[0], b: apps[1], standIn, uid: user.uid, vault });
  } finally {
    for (const app of apps) await app.close();
    await standIn.close();
  }
}

/** The vault body as the program last saved it: accounts, deleted, groups, groupsAt. */
export async function stored(app) {
  const text = await app.evaluate(async () => localStorage.getItem('quorvane.vault.v1'));
  return (await unlockVault(PASSPHRASE, JSON.parse(text))).data;
}

/** Opens a page of the sidebar. */
export async function openPage(app, id) {
  await until(async () => {
    await app.evaluate(async (want) => document.querySelector(`#side [data-nav="${want}"]`)?.click(), id);
    return app.evaluate(async (want) => (want === 'accounts' ? document.getElementById('page').hidden : document.getElementById('page').dataset.page === want), id);
  }, Boolean, `the ${id} page`);
  await sleep(300);
}

/** What the Sync page's card says, and the sidebar's state. */
export function syncCard(app) {
  return app.evaluate(async () => ({
    line: document.querySelector('#page .sync-card .cap')?.textContent ?? '',
    button: document.querySelector('#page .sync-card button.btn')?.disabled === false,
    pill: document.querySelector('#me .pill')?.textContent ?? '',
    toasts: [...document.querySelectorAll('#toasts .toast')].map((n) => n.textContent),
  }));
}

/** Presses "Sync now" on the Sync page once the last run has ended; answers the card after the run. */
export async function syncNow(app) {
  await openPage(app, 'sync');
  await until(() => syncCard(app), (c) => c.button, 'Sync now to be free', 30000);
  await press(app, '#page .sync-card button.btn');
  await until(() => syncCard(app), (c) => c.line === 'Syncing…' || c.button, 'the run to start', 10000);
  return until(() => syncCard(app), (c) => c.line !== 'Syncing…' && c.button, 'the run to end', 30000);
}

/** Syncs both programs, in turn, until the check holds for both saved vaults. */
export async function syncUntil(apps, check, what) {
  return until(
    async () => {
      const bodies = [];
      for (const app of apps) {
        await syncNow(app);
        bodies.push(await stored(app));
      }
      return bodies;
    },
    (bodies) => bodies.every(check),
    what,
    90000,
  );
}

const rowOf = (issuer) => `#list .acct[aria-label^="${issuer},"]`;

async function rightClick(app, selector) {
  await openPage(app, 'accounts');
  await until(() => whereIs(app, selector), Boolean, selector, 10000);
  await press(app, selector, 2);
}

/** Renames an account's service through its menu and the edit sheet (lower-case text). */
export async function renameAccount(app, issuer, to) {
  await rightClick(app, rowOf(issuer));
  await menuItem(app, 'Edit…');
  await until(() => whereIs(app, 'dialog[open] input[aria-label="Service"]'), Boolean, 'the edit sheet');
  await press(app, 'dialog[open] input[aria-label="Service"]');
  await keys(app, [KEY.Control, 'a']);
  await type(app, to);
  await press(app, 'dialog[open] button[type="submit"]');
  await until(() => whereIs(app, 'dialog[open]'), (open) => !open, 'the sheet closed');
}

/** Removes an account through its menu, confirming. */
export async function removeAccount(app, issuer) {
  await rightClick(app, rowOf(issuer));
  await menuItem(app, 'Remove…');
  await until(() => whereIs(app, 'dialog[open] .btn.red'), Boolean, 'the question');
  await press(app, 'dialog[open] .btn.red');
  await until(() => whereIs(app, rowOf(issuer)), (row) => !row, 'the row gone');
}

/** Renames a group through its chip's menu (lower-case text). */
export async function renameGroup(app, name, to) {
  await openPage(app, 'accounts');
  const nth = await until(
    () => app.evaluate(async (n) => [...document.querySelectorAll('#chips .chip')].findIndex((c) => c.textContent === n) + 1, name),
    (i) => i > 0,
    `the chip ${name}`,
  );
  await press(app, `#chips .chip:nth-child(${nth})`, 2);
  await menuItem(app, 'Rename…');
  await until(() => whereIs(app, 'dialog[open] input'), Boolean, 'the rename dialog');
  await keys(app, [KEY.Control, 'a']);
  await type(app, to);
  await keys(app, KEY.Enter);
  await until(() => whereIs(app, 'dialog[open]'), (open) => !open, 'the dialog closed');
}

/** Adds accounts from setup links through the Sync page's Import dialog. */
export async function importLinks(app, links) {
  await openPage(app, 'sync');
  await press(app, '#page .backup .acts .btn:nth-child(3)');
  await until(() => whereIs(app, 'dialog.import[open] textarea'), Boolean, 'the import dialog');
  await app.evaluate(async (text) => {
    const area = document.querySelector('dialog.import[open] textarea');
    area.value = text;
    area.dispatchEvent(new Event('input', { bubbles: true }));
  }, links.join('\n'));
  await press(app, 'dialog.import[open] button.btn.green');
  await until(() => whereIs(app, 'dialog.import[open]'), (open) => !open, 'the import done');
}

/** Writes a record into the cloud as a third device would: sealed under the vault key, or given as a box. */
export async function cloudRecord(standIn, uid, vault, id, value, updatedAt, box = null) {
  const sealed = box ?? (await sealJson(vault, value));
  standIn.putDocument(`users/${uid}/records/${id}`, {
    nonce: { stringValue: sealed.nonce }, ct: { stringValue: sealed.ct }, updatedAt: { integerValue: String(updatedAt) }, deleted: { booleanValue: false },
  });
}
