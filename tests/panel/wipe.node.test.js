// Forgetting the vault in memory and on the device, and signing out.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, UI_DEFAULTS, VAULT_KEY, PIN_KEY, PHOTO_KEY, UI_KEY, KEEP_DB, KEEP_STORE, syncStart } from '../../windows/panel/core/state.js';
import {
  startOffline, persist, wipeMemory, signOut, syncBeforeWipe, setCloud, setCoreHooks, setScreens, setClock, vaultGen,
} from '../../windows/panel/core/index.js';
import { newPage } from './support/page.js';

/** An open, signed-in looking vault with a PIN, a photo and per-vault preferences, kept under the device key. */
async function fullDevice(answers) {
  const page = await newPage({ host: false, answers });
  await startOffline();
  S.accounts = [{ id: 'a', issuer: 'Example', secret: 'JBSWY3DP' }];
  await persist();
  page.local.map.set(PIN_KEY, '{"salt":"c2FsdA==","hash":"aGFzaA==","fails":0,"until":0}');
  page.local.map.set(PHOTO_KEY, 'data:image/png;base64,AAAA');
  Object.assign(S.ui, { lastBackup: '2025-01-01T00:00:00.000Z', backupSeen: 3, focus: 'a', username: 'me', avatar: '4', usernamePending: true, profileStamp: 5, theme: 'sakura' });
  return page;
}

describe('wipeMemory', () => {
  it('forgets the vault and what came from it, and leaves the stored envelope, preferences and clipboard wipe', async () => {
    await newPage();
    await startOffline();
    const cancelled = [];
    setClock({ clearTimeout: (t) => cancelled.push(t) });
    let sync = 0;
    let rows = 0;
    setCloud({ cancelSync: () => sync++ });
    setScreens({ forgetRows: () => rows++ });
    const envelope = S.envelope;
    S.codes.set('a', { code: '123456' });
    S.revealed.set('a', 'timer-a');
    S.clip = { timer: 'clip-timer', due: 99 };
    Object.assign(S, { groups: ['G'], groupsAt: 4, syncCred: { uid: 'u' }, serverKey: 'k', metaPending: true, pinLocked: true });
    S.sync.busy = true;
    const gen = vaultGen();
    wipeMemory();
    setClock({ clearTimeout: (t) => globalThis.clearTimeout(t) });
    assert.equal(S.unlocked, null);
    assert.equal(S.codes.size + S.revealed.size, 0);
    assert.deepEqual(cancelled, ['timer-a']);
    assert.deepEqual([S.groups, S.groupsAt, S.syncCred, S.serverKey, S.metaPending, S.pinLocked], [[], 0, null, null, false, false]);
    assert.deepEqual({ ...S.deleted }, {});
    assert.deepEqual(S.sync, syncStart());
    assert.deepEqual([sync, rows], [1, 1]);
    assert.equal(vaultGen(), gen + 1);
    assert.equal(S.envelope, envelope);
    assert.deepEqual(S.clip, { timer: 'clip-timer', due: 99 });
  });
});

describe('signing out', () => {
  const FIRST = {
    title: 'Sign out?',
    body: 'Signs out after a last sync and removes this PC’s copy. Sign in again to get it back.',
    confirm: 'Sign out',
    danger: true,
  };
  const SECOND = {
    title: 'Sign out anyway?',
    body: 'This PC can’t sync right now. Accounts only on this PC will be lost.',
    confirm: 'Sign out',
    danger: true,
    typeWord: 'delete',
  };

  it('asks twice while offline, the second time for the typed word, and leaves everything when either answer is no', async () => {
    for (const answers of [[false], [true, false]]) {
      const page = await fullDevice(answers);
      const before = new Map(page.local.map);
      assert.equal(await signOut('Sign out?'), false);
      assert.deepEqual(page.seen.asks, [FIRST, SECOND].slice(0, answers.length));
      assert.deepEqual(page.local.map, before);
      assert.ok(S.unlocked);
    }
  });

  it('then removes the vault, PIN, photo and per-vault preferences, keeps the device key, and shows the door', async () => {
    const page = await fullDevice([true, true]);
    const flushed = [];
    let closed = 0;
    setCoreHooks({ flushClipboard: async (force) => flushed.push(force) });
    setScreens({ closeOverlays: () => closed++ });
    assert.equal(await signOut('Forgot your PIN?'), true);
    assert.equal(page.seen.asks[0].title, 'Forgot your PIN?');
    for (const key of [VAULT_KEY, PIN_KEY, PHOTO_KEY]) assert.equal(page.local.map.has(key), false, key);
    const ui = JSON.parse(page.local.map.get(UI_KEY));
    for (const key of ['lastBackup', 'backupSeen', 'focus', 'username', 'avatar', 'usernamePending', 'profileStamp']) {
      assert.equal(ui[key], UI_DEFAULTS[key], key);
    }
    assert.equal(ui.theme, 'sakura', 'other preferences stay');
    assert.ok(page.idb.peek(KEEP_DB, KEEP_STORE, 'device'), 'the device key stays');
    assert.deepEqual(flushed, [true]);
    assert.equal(closed, 1);
    assert.equal(S.envelope, null);
    assert.equal(S.unlocked, null);
    assert.deepEqual(page.seen.locks.at(-1), ['signin', '']);
    assert.deepEqual(page.seen.toasts.at(-1), ['Signed out', 'ok']);
  });

  it('asks once when the last sync went through', async () => {
    const page = await fullDevice([true]);
    setCloud({ syncReady: () => true, syncNow: async () => { S.sync.lastSync = Date.now() + 1; } });
    assert.equal(await signOut('Sign out?'), true);
    assert.equal(page.seen.asks.length, 1);
  });

  it('wipes nothing when the vault in memory was replaced while it synced', async () => {
    const page = await fullDevice([true, true]);
    setCloud({ syncReady: () => true, syncNow: async () => { wipeMemory(); } });
    assert.equal(await signOut('Sign out?'), false);
    assert.equal(page.local.map.has(VAULT_KEY), true);
  });
});

describe('the check before a wipe', () => {
  it('says why changes may not be in the cloud', async () => {
    await newPage();
    const cases = [
      [{ ready: false }, 'This PC can’t sync right now.'],
      [{ run: () => { S.sync.join = { kdf: {} }; } }, 'Your account holds another vault this PC hasn’t joined.'],
      [{ run: () => { S.sync.error = 'You’re offline. Sync will try again.'; } }, 'You’re offline. Sync will try again.'],
      [{ run: () => {} }, 'The last sync didn’t finish.'],
      [{ run: () => { S.sync.lastSync = Date.now() + 5; } }, ''],
    ];
    for (const [{ ready = true, run }, expected] of cases) {
      S.sync = syncStart();
      const options = [];
      setCloud({ syncReady: () => ready, syncNow: async (o) => { options.push(o); run(); } });
      assert.equal(await syncBeforeWipe(), expected);
      if (ready) assert.deepEqual(options, [{ quiet: true }]);
    }
  });

  it('waits for a sync already running before its own', async () => {
    await newPage();
    S.sync = { ...syncStart(), busy: true };
    const order = [];
    setTimeout(() => {
      order.push('first ended');
      S.sync.busy = false;
    }, 150);
    setCloud({ syncReady: () => true, syncNow: async () => { order.push('own'); S.sync.lastSync = Date.now() + 1; } });
    assert.equal(await syncBeforeWipe(), '');
    assert.deepEqual(order, ['first ended', 'own']);
  });
});
