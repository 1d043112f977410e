// One sync run over the cloud stand-in (real HTTP, the service's answers):
// pull and push, paging, a record that does not open or that the cloud
// refuses, a listing that is no object, a stalled write, one run at a time,
// the join question, and the badge. The test plays the other device by
// writing records sealed under the same vault key.
import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

import { sealJson, openJson } from '../../../shared/vault/src/vault.js';
import { S, setCloud, setScreens } from '../../../windows/panel/core/index.js';
import { scheduleSync, cancelSync, syncReady, syncMessage, markPushAll, LISTING_LOOPS } from '../../../windows/panel/cloud/transport.js';
import { syncNow, turnBadge, badgeTurns, remoteRecords } from '../../../windows/panel/cloud/sync.js';
import { CANNOT_PUSH } from '../../../windows/panel/cloud/sync-plan.js';
import { startStandIn } from '../../cloud-standin/server.js';
import { openVault } from '../support/open-vault.js';
import { addCloud } from '../support/cloud-host.js';

const UNOPENED = 'A synced record couldn’t be opened with this vault.';
const OFFLINE = 'You’re offline. Sync will try again.';
const DEFAULT = 'Sync didn’t work this time. It will try again.';
const REFUSED = { kind: 'raw', status: 403, body: { error: { code: 403, message: 'Missing or insufficient permissions.', status: 'PERMISSION_DENIED' } } };

let standIn;
let user;
before(async () => {
  standIn = await startStandIn({ pageLimit: 2 });
});
after(() => standIn.close());

const account = (id, updatedAt, extra = {}) => ({
  id, issuer: `Service ${id}`, accountName: 'ada', secret: `JBSWY3DPEHPK3PX${id.length}${id}`.toUpperCase().replace(/[^A-Z2-7]/g, 'A'),
  algorithm: 'SHA1', digits: 6, period: 30, updatedAt, ...extra,
});
const recordPath = (id) => `users/${user.uid}/records/${id}`;

/** A page signed in to a new account, with these accounts; screens recorded. */
async function device(accounts = [], { groups = [], groupsAt = 0, deleted = {} } = {}) {
  user = standIn.mintUser({ email: 'ada@example.com', provider: 'password' });
  const page = await openVault({ accounts });
  setCloud({ scheduleSync, cancelSync, syncReady, syncMessage, syncNow, turnBadge, badgeTurns });
  const shown = { joins: 0, syncs: 0 };
  setScreens({ openJoin: () => (shown.joins += 1), renderSync: () => (shown.syncs += 1) });
  S.syncCred = { uid: user.uid, email: 'ada@example.com', refreshToken: user.refreshToken, provider: 'password' };
  Object.assign(S, { groups, groupsAt });
  Object.assign(S.deleted, deleted);
  addCloud(page.host, standIn);
  return { ...page, shown };
}

/** Writes a record as another device would: sealed under the same vault key, or a deletion. */
async function cloudRecord(id, value, updatedAt, { deleted = false, box } = {}) {
  const sealed = box ?? (deleted ? { nonce: '', ct: '' } : await sealJson(S.unlocked, value));
  standIn.putDocument(recordPath(id), {
    nonce: { stringValue: sealed.nonce }, ct: { stringValue: sealed.ct }, updatedAt: { integerValue: String(updatedAt) }, deleted: { booleanValue: deleted },
  });
}

/** The cloud's record of that id opened here: {updatedAt, deleted, value}. */
async function cloudHas(id) {
  const doc = standIn.document(recordPath(id));
  if (!doc) return undefined;
  const f = doc.fields;
  const value = f.ct.stringValue ? await openJson(S.unlocked, { nonce: f.nonce.stringValue, ct: f.ct.stringValue }) : null;
  return { updatedAt: Number(f.updatedAt.integerValue), deleted: f.deleted.booleanValue, value };
}

const writes = () => standIn.log.filter((e) => e.method === 'PATCH' && e.path.includes('/records/')).map((e) => e.path.split('/').pop());

beforeEach(() => {
  standIn.clearFaults();
  standIn.clearLog();
});

describe('a sync run', () => {
  it('pushes accounts, deletions and the group list, pulls what others wrote page by page, and says how many changed', async () => {
    const page = await device([account('mine', 10), account('s', 1, { sample: true })], { groups: ['Work'], groupsAt: 5, deleted: { gone: 7 } });
    const now = page.clock.wall;
    for (let i = 0; i < 5; i++) await cloudRecord(`theirs${i}`, account(`theirs${i}`, now - 100, { sample: true }), now - 100);
    await cloudRecord('groups', { groups: ['Home'] }, 2);
    await syncNow({ manual: true });
    assert.equal(S.sync.error, '');
    assert.ok(S.sync.lastSync > 0);
    assert.deepEqual(S.accounts.map((a) => a.id).sort(), ['mine', 's', 'theirs0', 'theirs1', 'theirs2', 'theirs3', 'theirs4']);
    assert.ok(S.accounts.every((a) => a.id === 's' || !a.sample), 'a pulled account is never a sample');
    assert.deepEqual([S.groups, S.groupsAt], [['Work'], 5]);
    assert.deepEqual(page.seen.toasts.at(-1), ['Synced. 5 changes from your other devices.', 'ok']);
    assert.deepEqual((await cloudHas('mine')).value.issuer, 'Service mine');
    assert.deepEqual(await cloudHas('gone'), { updatedAt: 7, deleted: true, value: null });
    assert.deepEqual(await cloudHas('groups'), { updatedAt: 5, deleted: false, value: { groups: ['Work'] } });
    assert.equal(await cloudHas('s'), undefined);
    // Six records listed two to a page: the second and third pages asked with their tokens.
    const lists = standIn.log.filter((e) => e.method === 'GET' && e.path.endsWith('/records')).map((e) => e.query);
    assert.equal(lists.length, 3);
    assert.equal(lists[0], 'pageSize=300');
    assert.ok(lists.slice(1).every((q) => /^pageSize=300&pageToken=[^&]+$/.test(q)), lists.join(' '));

    await syncNow({ manual: true });
    assert.deepEqual(page.seen.toasts.at(-1), ['Everything is in sync', 'ok']);
  });

  it('skips a record that does not open and one the cloud refuses, says so, and goes on with the rest', async () => {
    const page = await device([account('ok', 10), account('refused', 10), account('later', 10)]);
    await cloudRecord('broken', null, 5, { box: { nonce: 'AAAAAAAAAAAAAAAA', ct: 'AAAAAAAAAAAAAAAAAAAAAAAA' } });
    await cloudRecord('fine', account('fine', 5), 5);
    standIn.fault({ method: 'PATCH', path: new RegExp(`/records/refused$`) }, REFUSED);
    await syncNow({ manual: true });
    assert.equal(S.sync.error, UNOPENED);
    assert.deepEqual(page.seen.toasts.slice(-2), [['Synced. 1 change from your other devices.', 'ok'], [UNOPENED, 'err']]);
    assert.deepEqual(S.accounts.map((a) => a.id).sort(), ['fine', 'later', 'ok', 'refused']);
    assert.deepEqual(writes().sort(), ['later', 'ok', 'refused']);
    assert.equal(await cloudHas('refused'), undefined);

    // The next run is not held up: the refused record goes now, the broken one is skipped again.
    S.accounts.find((a) => a.id === 'ok').updatedAt = 20;
    standIn.clearLog();
    await syncNow();
    assert.deepEqual(writes().sort(), ['ok', 'refused']);
    assert.equal((await cloudHas('ok')).updatedAt, 20);
    assert.equal(S.sync.error, UNOPENED);
  });

  it('refuses to push a record too big for the cloud or with an id that is no record path, and pushes the rest', async () => {
    await device([account('big', 10, { note: 'x'.repeat(19990) }), account('a.b', 10), account('small', 10)]);
    await syncNow();
    assert.deepEqual(writes(), ['small']);
    assert.equal(S.sync.error, CANNOT_PUSH);
  });

  it('fails the run on a listing page that is no object, or that loops, and pushes nothing', async () => {
    const cases = [
      [{ kind: 'raw', status: 200, body: [] }, OFFLINE],
      [{ kind: 'raw', status: 200, body: 'null' }, OFFLINE],
      [{ kind: 'raw', status: 200, body: { documents: {} } }, OFFLINE],
    ];
    for (const [fault, sentence] of cases) {
      await device([account('mine', 10)]);
      standIn.clearLog();
      standIn.fault({ method: 'GET', path: /\/records$/ }, fault);
      await syncNow();
      assert.equal(S.sync.error, sentence, JSON.stringify(fault));
      assert.deepEqual(writes(), []);
    }
    await device([account('mine', 10)]);
    standIn.clearLog();
    const again = { kind: 'raw', status: 200, body: { documents: [], nextPageToken: 'same+/=' } };
    standIn.fault({ method: 'GET', path: /\/records$/ }, again, 2);
    await assert.rejects(remoteRecords(), (e) => e === LISTING_LOOPS);
    assert.deepEqual(writes(), []);
  });

  it('stops at a stalled write, keeps what it pulled, and the next run sends the rest', async () => {
    const page = await device([account('a', 10), account('b', 10), account('c', 10)]);
    // The host gives up on a reply after its time limit and answers "offline".
    const send = page.host.commands.fb_db;
    page.host.commands.fb_db = (args) => Promise.race([send(args), new Promise((_, reject) => setTimeout(() => reject('offline'), 300))]);
    await cloudRecord('theirs', account('theirs', 5), 5);
    standIn.fault({ method: 'PATCH', path: /\/records\/b$/ }, { kind: 'stall' });
    await syncNow();
    assert.equal(S.sync.error, OFFLINE);
    assert.equal(S.sync.lastSync, 0);
    assert.deepEqual(writes(), ['a', 'b']);
    assert.ok(S.accounts.some((a) => a.id === 'theirs'));
    assert.equal(await cloudHas('c'), undefined);
    standIn.clearLog();
    await syncNow();
    assert.deepEqual(writes(), ['b', 'c']);
    assert.equal(S.sync.error, '');
  });

  it('stops at a write failure every later call would meet too, and goes on past one of that record alone', async () => {
    const cases = [
      ['offline', true],
      ['signed out', true],
      ['Request had invalid authentication credentials.', true],
      ['TOKEN_EXPIRED', true],
      ['INVALID_REFRESH_TOKEN', true],
      ['USER_DISABLED', true],
      ['USER_NOT_FOUND', true],
      ['UNAUTHENTICATED', true],
      ['PERMISSION_DENIED', false],
      ['INVALID_ARGUMENT', false],
    ];
    for (const [failure, stops] of cases) {
      const page = await device([account('a', 10), account('b', 10), account('c', 10)]);
      standIn.clearLog();
      const send = page.host.commands.fb_db;
      page.host.commands.fb_db = (args) => (args.method === 'PATCH' && args.path.endsWith('/records/b') ? Promise.reject(failure) : send(args));
      await syncNow();
      assert.deepEqual(writes(), stops ? ['a'] : ['a', 'c'], failure);
    }
  });

  it('keeps one copy of an account added on two devices, and sends the deletion of the other with the next run', async () => {
    const page = await device([account('b1', 200, { issuer: 'Same', secret: 'JBSWY3DPEHPK3PXP' })]);
    await cloudRecord('a1', account('a1', 100, { issuer: 'Same', secret: 'JBSWY3DPEHPK3PXP' }), 100);
    await syncNow();
    assert.deepEqual(S.accounts.map((a) => a.id), ['a1']);
    assert.deepEqual(writes(), [], 'b1 is not pushed in the run that removed it');
    assert.equal(page.clock.pending() > 0, true);
    standIn.clearLog();
    await syncNow();
    assert.deepEqual(writes(), ['b1']);
    assert.equal((await cloudHas('b1')).deleted, true);
  });

  it('pushes every record once after the vault key changed, even over equal stamps, then only what changed', async () => {
    await device([account('same', 10), account('pulled', 10)]);
    const foreign = { nonce: 'AAAAAAAAAAAAAAAA', ct: 'AAAAAAAAAAAAAAAAAAAAAAAA' }; // sealed under the key before
    await cloudRecord('same', null, 10, { box: foreign });
    await cloudRecord('pulled', account('pulled', 10), 10);
    await syncNow();
    assert.deepEqual(writes(), [], 'equal stamps move nothing');
    markPushAll();
    await cloudRecord('pulled', account('pulled', 20, { issuer: 'Newer' }), 20);
    standIn.clearLog();
    await syncNow();
    assert.deepEqual(writes(), ['same'], 'everything but what was just pulled');
    assert.equal((await cloudHas('same')).value.issuer, 'Service same');
    assert.equal(S.accounts.find((a) => a.id === 'pulled').issuer, 'Newer');
    standIn.clearLog();
    await syncNow();
    assert.deepEqual(writes(), []);
  });

  it('runs to its end when the token refresh hands out a new refresh token', async () => {
    const rotating = await startStandIn({ rotateRefreshTokens: true });
    try {
      const page = await device([account('a', 10), account('b', 10)]);
      user = rotating.mintUser({ email: 'ada@example.com', provider: 'password' });
      S.syncCred = { ...S.syncCred, uid: user.uid, refreshToken: user.refreshToken };
      addCloud(page.host, rotating);
      await syncNow();
      assert.deepEqual([S.sync.error, S.sync.lastSync > 0, S.syncCred.refreshToken !== user.refreshToken], ['', true, true]);
      assert.equal(rotating.documentPaths().filter((p) => p.includes('/records/')).length, 2);
    } finally {
      await rotating.close();
    }
  });

  it('drops a run asked for while one runs', async () => {
    await device([account('a', 10)]);
    const first = syncNow();
    await syncNow();
    await first;
    assert.equal(writes().length, 1);
  });
});

describe('the join question', () => {
  it('opens by itself once, never while quiet or behind the PIN screen, and every time when asked for', async () => {
    const page = await device([account('a', 10)]);
    // Another vault's key on the account: this vault's probe does not open.
    standIn.putDocument(`users/${user.uid}`, {
      kdf: { stringValue: JSON.stringify(S.unlocked.envelope.kdf) }, wrappedVmk: { stringValue: JSON.stringify(S.unlocked.envelope.wrappedVmk) },
      probe: { stringValue: JSON.stringify({ nonce: 'AAAAAAAAAAAAAAAA', ct: 'AAAAAAAAAAAAAAAAAAAAAAAA' }) }, updatedAt: { integerValue: '1' },
    });
    const runs = [[{ quiet: true }, 0], [{}, 1], [{}, 1], [{ manual: true }, 2]];
    S.pinLocked = true;
    await syncNow();
    assert.equal(page.shown.joins, 0);
    S.pinLocked = false;
    for (const [options, joins] of runs) {
      await syncNow(options);
      assert.equal(page.shown.joins, joins, JSON.stringify(options));
    }
    assert.ok(S.sync.join);
    assert.deepEqual([S.sync.error, S.sync.lastSync, writes()], ['', 0, []]);
  });
});

describe('the badge', () => {
  it('turns 1 to 1.5 s, longer while a first run fills an empty vault, and a problem shows at once', async () => {
    const page = await device();
    turnBadge();
    assert.equal(badgeTurns(), true);
    const delay = page.clock.delays.at(-1);
    assert.ok(delay >= 1000 && delay <= 1500, String(delay));
    S.sync.busy = true;
    await page.clock.advance(1500);
    assert.equal(badgeTurns(), true, 'an empty vault filling');
    S.sync.busy = false;
    S.sync.error = DEFAULT;
    assert.equal(badgeTurns(), false, 'a problem shows');
    S.sync.error = '';
    await page.clock.advance(200);
    assert.equal([S.sync.turning, badgeTurns()].join(), 'false,false');
  });
});
