// Signing in and the account's vault key in the real program, against the cloud stand-in and the
// stand-in browser: the door's sign-in with its waiting state, Cancel, the provider check, a cut
// reply that changes nothing in the cloud; a second device signing in from the Sync page and
// joining the first's vault; an account wrapped under an old passphrase joined through the
// passphrase door; two devices signing in to a new account at once ending in one vault. Pictures
// of the waiting door, the refused provider and the passphrase door go to build/screens.
import { test } from 'node:test';
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { freshDirs, startApp } from './harness.js';
import { KEY, keys, press, type, until } from './input.js';
import { registerBrowser } from './sign-in/register.js';
import { notNow } from './window-session.js';
import { startStandIn } from '../cloud-standin/server.js';
import { createVault, sealJson, unlockVault } from '../../shared/vault/src/vault.js';

const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
const PROBE_MARKER = 'QVPROBE1';

/** What the page shows: the door's headings, lines and buttons, the toasts, the stored vault. */
function shown(app) {
  return app.evaluate(async () => {
    const visible = (node) => !!node && node.getClientRects().length > 0;
    const texts = (css) => [...document.querySelectorAll(css)].filter(visible).map((n) => n.textContent.trim());
    return {
      app: visible(document.getElementById('app')),
      lock: visible(document.getElementById('lock')),
      headings: texts('#lock h1'),
      lines: texts('#lock .said'),
      buttons: [...document.querySelectorAll('#lock button')].filter(visible).map((n) => n.lastChild?.textContent.trim() ?? ''),
      card: texts('#page .sync-card'),
      toasts: texts('#toasts .toast'),
      stored: localStorage.getItem('quorvane.vault.v1'),
    };
  });
}

const inVault = (s) => s.app && !s.lock;

/** A device: its own profile and stand-in browser; `rt(token)` sets what the browser hands back. */
async function device(standIn, made, { hold } = {}) {
  const dirs = freshDirs();
  registerBrowser(dirs);
  const rtFile = join(dirs.base, 'rt');
  writeFileSync(rtFile, '');
  const app = await startApp({
    dirs,
    env: {
      ...NO_KEYRING,
      ...standIn.env,
      QUORVANE_TEST_BROWSER_LOG: join(dirs.base, 'browser.log'),
      QUORVANE_TEST_BROWSER_RT_FILE: rtFile,
      ...(hold ? { QUORVANE_TEST_BROWSER_HOLD_FILE: hold } : {}),
      QUORVANE_TEST_SIGN_IN_WAIT_MS: '30000',
    },
  });
  made.push({ app, dirs });
  await until(() => shown(app), (s) => s.lock && s.headings.includes('Sign in'), 'the sign-in door', 15000);
  return { app, rt: (token) => writeFileSync(rtFile, token) };
}

async function withCloud(body) {
  const standIn = await startStandIn();
  const made = [];
  try {
    await body(standIn, made);
  } finally {
    for (const { app, dirs } of made) {
      await app.close({ keepDirs: true });
      rmSync(dirs.base, { recursive: true, force: true, maxRetries: 5 });
    }
    await standIn.close();
  }
}

const keyDoc = (standIn, user) => standIn.document(`users/${user.uid}`);
const keyWrites = (standIn, user) => standIn.log.filter((r) => r.method === 'PATCH' && r.path.endsWith(`/users/${user.uid}`));

/** The device's stored vault holds the account's wrapping, and the account's server key opens it. */
async function holdsAccountVault(standIn, user, stored) {
  const envelope = JSON.parse(stored);
  const fields = keyDoc(standIn, user).fields;
  assert.deepEqual(envelope.wrappedVmk, JSON.parse(fields.wrappedVmk.stringValue));
  const opened = await unlockVault(fields.serverKey.stringValue, envelope);
  assert.ok(Array.isArray(opened.data.accounts));
  return opened;
}

async function picture(app, name) {
  mkdirSync(PICTURES, { recursive: true });
  await sleep(1500);
  await app.screenshot(`${PICTURES}${name}.png`);
}

const notFound = (standIn, path) => ({
  kind: 'raw',
  status: 404,
  body: { error: { code: 404, message: `Document "${standIn.documentName(path)}" not found.`, status: 'NOT_FOUND' } },
});

test('the door: waiting for the browser, Cancel, the provider check, a cut reply, then a sign-in', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const base = freshDirs();
    const hold = join(base.base, 'hold');
    try {
      const { app, rt } = await device(standIn, made, { hold });
      const user = standIn.mintUser({ email: 'door@example.com' });
      rt(user.refreshToken);

      // Waiting for the browser, then Cancel: the door is back at once.
      await press(app, '#lock [data-provider="github"]');
      const waiting = await until(() => shown(app), (s) => s.buttons.includes('Finish in your browser'), 'the waiting door');
      assert.deepEqual(waiting.buttons.slice(0, 3), ['Finish in your browser', 'Continue with Google', 'Cancel']);
      await picture(app, 'sign-in-waiting');
      await press(app, '#lock .door-form > button:last-of-type');
      const back = await until(() => shown(app), (s) => s.buttons.includes('Continue with GitHub'), 'the door after Cancel');
      assert.deepEqual(back.buttons.slice(0, 3), ['Continue with GitHub', 'Continue with Google', 'Use without an account']);
      assert.deepEqual(back.lines, []);
      // The person still finishes in the browser: the exchange and lookup run, nothing is taken.
      standIn.clearLog();
      writeFileSync(hold, '');
      await until(async () => standIn.log.map((r) => r.path.split('/').pop()), (p) => p.includes('accounts:lookup'), 'the late lookup', 15000);
      await sleep(1500);
      const after = await shown(app);
      assert.deepEqual([after.lock, after.app, after.lines, after.stored], [true, false, [], null]);
      assert.equal(keyDoc(standIn, user), undefined);

      // A Google hand-back for GitHub is refused.
      rt(standIn.mintUser({ provider: 'google.com' }).refreshToken);
      await press(app, '#lock [data-provider="github"]');
      const refused = await until(() => shown(app), (s) => s.lines.length > 0, 'the refusal');
      assert.deepEqual(refused.lines, ['GitHub sign-in isn’t available yet.']);
      await picture(app, 'sign-in-refused');

      // A cut reply to the vault-key read: the sign-in fails as offline and nothing is written.
      rt(user.refreshToken);
      standIn.clearLog();
      standIn.fault({ method: 'GET', path: new RegExp(`/users/${user.uid}$`) }, { kind: 'cut', status: 200, body: '{"name":"x","fields":{}}', bytes: 4 });
      await press(app, '#lock [data-provider="github"]');
      const cut = await until(() => shown(app), (s) => s.lines.length > 0 && s.lines[0] !== refused.lines[0], 'the offline line');
      assert.deepEqual(cut.lines, ['You’re offline. Sync will try again.']);
      assert.deepEqual(standIn.log.filter((r) => r.method !== 'GET' && r.path.includes('/documents/')), []);
      assert.equal(keyDoc(standIn, user), undefined);

      // Now it goes through: a new vault under a new server key, all five fields in one write.
      await press(app, '#lock [data-provider="github"]');
      const opened = await until(() => shown(app), (s) => inVault(s) && s.stored, 'the vault', 20000);
      assert.equal(keyWrites(standIn, user).length, 1);
      assert.match(keyWrites(standIn, user)[0].query, /currentDocument\.exists=false$/);
      assert.deepEqual(Object.keys(keyDoc(standIn, user).fields).sort(), ['kdf', 'probe', 'serverKey', 'updatedAt', 'wrappedVmk']);
      await holdsAccountVault(standIn, user, opened.stored);
    } finally {
      rmSync(base.base, { recursive: true, force: true });
    }
  }));

test('a second device signs in from the Sync page and joins the first device’s vault', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const user = standIn.mintUser({ email: 'two@example.com', provider: 'google.com' });
    const one = await device(standIn, made);
    one.rt(user.refreshToken);
    await press(one.app, '#lock [data-provider="google"]');
    const first = await until(() => shown(one.app), (s) => inVault(s) && s.stored, 'the first device’s vault', 20000);
    await holdsAccountVault(standIn, user, first.stored);

    const two = await device(standIn, made);
    two.rt(user.refreshToken);
    await press(two.app, '#lock-local');
    await until(() => shown(two.app), inVault, 'the offline vault', 15000);
    await notNow(two.app);
    await press(two.app, '#side [data-nav="sync"]');
    await until(() => shown(two.app), (s) => s.card.some((t) => t.includes('Sign in to sync')), 'the sync card');
    standIn.clearLog();
    await press(two.app, '#page .sync-card [data-provider="google"]');
    const signed = await until(() => shown(two.app), (s) => s.card.some((t) => t.includes('two@example.com')), 'the signed-in card', 20000);
    assert.ok(signed.toasts.includes('Signed in. Syncing…'), signed.toasts.join('|'));
    assert.deepEqual(keyWrites(standIn, user), [], 'the second device wrote the account’s key');
    const stored = await until(() => shown(two.app), (s) => s.stored && JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(keyDoc(standIn, user).fields.wrappedVmk.stringValue).ct, 'the joined vault saved');
    await holdsAccountVault(standIn, user, stored.stored);
  }));

/** An account whose vault key an earlier version wrapped under a passphrase (no server key). */
async function oldPassphraseAccount(standIn, email, passphrase) {
  const user = standIn.mintUser({ email });
  const old = await createVault(passphrase, { accounts: [] });
  standIn.putDocument(`users/${user.uid}`, {
    kdf: { stringValue: JSON.stringify(old.envelope.kdf) },
    wrappedVmk: { stringValue: JSON.stringify(old.envelope.wrappedVmk) },
    probe: { stringValue: JSON.stringify(await sealJson(old, PROBE_MARKER)) },
    updatedAt: { integerValue: '1' },
  });
  return user;
}

const ACCOUNTS = [{ id: 'acc1', issuer: 'Example', secret: 'JBSWY3DPEHPK3PXP', updatedAt: 5 }];

test('the join dialog: a wrong passphrase is refused, the right one joins this device’s vault to the account’s', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const user = await oldPassphraseAccount(standIn, 'join@example.com', 'correct horse battery');
    const { app } = await device(standIn, made);
    await app.loadModule('tests/e2e/pages/join-entry.js');
    const checked = await app.evaluate(async (u) => __test__.signInAndCheck(u), { ...user, accounts: ACCOUNTS });
    assert.deepEqual(checked, { same: false, join: true });
    const state = () => app.evaluate(async () => __test__.state());
    await until(state, (s) => s.dialog.includes('Join your synced vault'), 'the join dialog');
    await picture(app, 'join-dialog');
    assert.deepEqual(keyWrites(standIn, user), [], 'the check wrote the account’s key');

    await press(app, 'dialog[open] input');
    await type(app, 'wrong one');
    await keys(app, KEY.Enter);
    const wrong = await until(state, (s) => s.line !== '', 'the wrong passphrase line', 20000);
    assert.equal(wrong.line, 'That didn’t open it. Check it and try again.');
    assert.equal(wrong.join, true);
    await picture(app, 'join-dialog-wrong');

    await app.evaluate(async () => {
      const input = document.querySelector('dialog[open] input');
      input.value = '';
      input.focus();
    });
    await type(app, 'correct horse battery');
    await keys(app, KEY.Enter);
    const joined = await until(state, (s) => !s.join && s.dialog.length === 0, 'the dialog closed', 30000);
    assert.deepEqual(joined.accounts, ['acc1']);
    assert.equal(joined.syncs, 1, 'no sync after the join');
    // Joined with the passphrase, then moved over: the account's server key opens this device's vault.
    const fields = await until(async () => keyDoc(standIn, user).fields, (f) => !!f.serverKey, 'the server key on the account', 20000);
    assert.equal((await state()).serverKey, fields.serverKey.stringValue);
    const stored = await until(() => shown(app), (s) => JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(fields.wrappedVmk.stringValue).ct, 'the moved wrapping saved', 20000);
    const opened = await holdsAccountVault(standIn, user, stored.stored);
    assert.deepEqual(opened.data.accounts.map((a) => a.id), ['acc1']);
  }));

test('the join dialog’s "Forgot it?" sets the synced vault aside and makes this device’s the account’s; another device follows', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const user = await oldPassphraseAccount(standIn, 'fresh@example.com', 'lost for good');
    standIn.putDocument(`users/${user.uid}/records/old1`, { nonce: { stringValue: 'n' }, ct: { stringValue: 'c' }, updatedAt: { integerValue: '9' }, deleted: { booleanValue: false } });
    const { app } = await device(standIn, made);
    await app.loadModule('tests/e2e/pages/join-entry.js');
    await app.evaluate(async (u) => __test__.signInAndCheck(u), { ...user, accounts: ACCOUNTS });
    const state = () => app.evaluate(async () => __test__.state());
    await until(state, (s) => s.dialog.includes('Join your synced vault'), 'the join dialog');
    await press(app, 'dialog[open] .btn.ghost');
    await until(state, (s) => s.dialog.includes('Start fresh?'), 'the question');
    await picture(app, 'join-start-fresh');
    await press(app, 'dialog[open] .dlg-acts .btn.red');
    const done = await until(state, (s) => !s.join && s.dialog.length === 0, 'the fresh start', 30000);
    assert.deepEqual(done.accounts, ['acc1']);
    assert.equal(done.syncs, 1);
    const doc = keyDoc(standIn, user).fields;
    assert.equal(doc.serverKey.stringValue, done.serverKey);
    assert.deepEqual(standIn.document(`users/${user.uid}/records/old1`).fields.updatedAt, { integerValue: '0' });
    assert.equal(standIn.documentPaths().filter((p) => /\/records\/old-[0-9a-z]+$/.test(p)).length, 1);
    const stored = await until(() => shown(app), (s) => JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(doc.wrappedVmk.stringValue).ct, 'the new wrapping saved', 20000);
    await holdsAccountVault(standIn, user, stored.stored);

    // Another device follows: its check joins the new vault silently with the new server key.
    const other = await device(standIn, made);
    await other.app.loadModule('tests/e2e/pages/join-entry.js');
    const followed = await other.app.evaluate(async (u) => __test__.signInAndCheck(u), { ...user, accounts: [{ ...ACCOUNTS[0], id: 'acc2' }] });
    assert.deepEqual(followed, { same: true, join: false });
    assert.deepEqual((await other.app.evaluate(async () => __test__.state())).accounts, ['acc2']);
    const theirs = await until(() => shown(other.app), (s) => s.stored && JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(doc.wrappedVmk.stringValue).ct, 'the followed vault saved', 20000);
    await holdsAccountVault(standIn, user, theirs.stored);
  }));

test('an account wrapped under an old passphrase: the door asks once, then the account moves to a server key', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const user = await oldPassphraseAccount(standIn, 'old@example.com', 'correct horse battery');
    const { app, rt } = await device(standIn, made);
    rt(user.refreshToken);
    await press(app, '#lock [data-provider="github"]');
    const asked = await until(() => shown(app), (s) => s.headings.includes('Passphrase'), 'the passphrase door', 20000);
    assert.deepEqual(asked.buttons.slice(0, 3), ['Continue', 'Forgot it?', 'Back']);
    await picture(app, 'sign-in-old-passphrase');

    await press(app, '#lock input');
    await type(app, 'wrong one');
    await keys(app, KEY.Enter);
    const wrong = await until(() => shown(app), (s) => s.lines.length > 0, 'the wrong passphrase line', 20000);
    assert.deepEqual(wrong.lines, ['That didn’t open it. Check it and try again.']);
    await app.evaluate(async () => {
      const input = document.querySelector('#lock input');
      input.value = '';
      input.focus();
    });
    await type(app, 'correct horse battery');
    await keys(app, KEY.Enter);
    const opened = await until(() => shown(app), (s) => inVault(s) && s.stored, 'the joined vault', 30000);
    // Joined with the passphrase, then moved over: the server key now opens the account's vault.
    const fields = await until(async () => keyDoc(standIn, user).fields, (f) => !!f.serverKey, 'the server key on the account', 20000);
    const stored = await until(() => shown(app), (s) => JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(fields.wrappedVmk.stringValue).ct, 'the moved wrapping saved', 20000);
    assert.ok(opened.stored);
    const reopened = await holdsAccountVault(standIn, user, stored.stored);
    assert.equal(reopened.data.serverKey, fields.serverKey.stringValue);
  }));

test('two devices signing in to a new account at once end in one vault that both open', { timeout: 240000 }, () =>
  withCloud(async (standIn, made) => {
    const base = freshDirs();
    const hold = join(base.base, 'hold');
    try {
      const user = standIn.mintUser({ email: 'race@example.com' });
      const devices = [await device(standIn, made, { hold }), await device(standIn, made, { hold })];
      // Both read the account before either has written its first key.
      standIn.fault({ method: 'GET', path: new RegExp(`/users/${user.uid}$`) }, notFound(standIn, `users/${user.uid}`), 2);
      for (const d of devices) {
        d.rt(user.refreshToken);
        await press(d.app, '#lock [data-provider="github"]');
        await until(() => shown(d.app), (s) => s.buttons.includes('Finish in your browser'), 'the waiting door');
      }
      standIn.clearLog();
      writeFileSync(hold, '');
      const opened = [];
      for (const d of devices) opened.push(await until(() => shown(d.app), (s) => inVault(s) && s.stored, 'a vault', 30000));
      const writes = keyWrites(standIn, user).map((r) => r.status);
      assert.deepEqual(writes.sort(), [200, 409], `the key writes: ${writes}`);
      for (const d of devices) {
        const settled = await until(() => shown(d.app), (s) => JSON.parse(s.stored).wrappedVmk.ct === JSON.parse(keyDoc(standIn, user).fields.wrappedVmk.stringValue).ct, 'the account’s vault saved', 20000);
        await holdsAccountVault(standIn, user, settled.stored);
      }
      assert.ok(existsSync(hold));
      assert.ok(readFileSync(hold, 'utf8') === '');
    } finally {
      rmSync(base.base, { recursive: true, force: true });
    }
  }));
