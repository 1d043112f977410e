// Record sync's parts that need no network: reading listed records, this
// vault's records, the survivor of one account added on two devices, what a
// pulled record becomes, and the checks before a push.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S } from '../../../windows/panel/core/state.js';
import { setClock } from '../../../windows/panel/core/clock.js';
import {
  remoteRecord, localRecords, survivor, pulledAccount, recordIdOk, boxFits, stillWanted, syncedWords,
  LISTING_UNREADABLE,
} from '../../../windows/panel/cloud/sync-plan.js';
import { takeAccount, takeDeletion, takeGroups } from '../../../windows/panel/cloud/sync-apply.js';

const NAME = 'projects/P/databases/(default)/documents/users/U1/records/';
const account = (id, updatedAt, extra = {}) => ({
  id, issuer: 'Example', accountName: 'ada', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, updatedAt, ...extra,
});

function fresh({ accounts = [], deleted = {}, groups = [], groupsAt = 0 } = {}) {
  S.accounts = accounts;
  S.deleted = Object.assign(Object.create(null), deleted);
  S.groups = groups;
  S.groupsAt = groupsAt;
  S.codes.clear();
}

describe('a listed record', () => {
  it('reads the id after the last slash, the stamp from its decimal text, and missing fields as their defaults', () => {
    const cases = [
      [
        { name: `${NAME}a1`, fields: { nonce: { stringValue: 'n' }, ct: { stringValue: 'c' }, updatedAt: { integerValue: '1731000000000' }, deleted: { booleanValue: false } } },
        { id: 'a1', updatedAt: 1731000000000, deleted: false, box: { nonce: 'n', ct: 'c' } },
      ],
      [{ name: `${NAME}gone` }, { id: 'gone', updatedAt: 0, deleted: false, box: { nonce: '', ct: '' } }],
      [
        { name: `${NAME}d`, fields: { updatedAt: { integerValue: '5' }, deleted: { booleanValue: true }, ct: { integerValue: '3' } } },
        { id: 'd', updatedAt: 5, deleted: true, box: { nonce: '', ct: '' } },
      ],
    ];
    for (const [doc, want] of cases) assert.deepEqual(remoteRecord(doc), want);
  });

  it('keeps a stamp that is no number as NaN, which the plan counts as too far ahead', () => {
    assert.ok(Number.isNaN(remoteRecord({ name: `${NAME}x`, fields: { updatedAt: { integerValue: 'soon' } } }).updatedAt));
  });

  it('fails the listing for a document without a name', () => {
    for (const doc of [{}, { name: '' }, { name: `${NAME}` }, { name: 7 }, null]) assert.throws(() => remoteRecord(doc), (e) => e === LISTING_UNREADABLE);
  });
});

describe("this vault's records", () => {
  it('lists the real accounts, then the deletions, then the group list once it has a stamp', () => {
    const a = account('a', 10);
    const noStamp = account('b', undefined);
    fresh({ accounts: [a, account('s', 3, { sample: true }), noStamp], deleted: { gone: 7 }, groups: ['Work'], groupsAt: 9 });
    assert.deepEqual(localRecords(), [
      { id: 'a', updatedAt: 10, deleted: false, account: a },
      { id: 'b', updatedAt: 0, deleted: false, account: noStamp },
      { id: 'gone', updatedAt: 7, deleted: true },
      { id: 'groups', updatedAt: 9, deleted: false, account: { groups: ['Work'] } },
    ]);
    fresh({ groups: ['Work'] });
    assert.deepEqual(localRecords(), []);
  });
});

describe('the same account added on two devices', () => {
  it('picks one survivor whichever device decides: the older stamp, then the smaller id', () => {
    const cases = [
      [account('b', 100), account('a', 200), 'b'],
      [account('a', 100), account('b', 100), 'a'],
      [account('z', 5), account('y', undefined), 'y'],
    ];
    for (const [x, y, want] of cases) {
      assert.equal(survivor(x, y).id, want);
      assert.equal(survivor(y, x).id, want);
    }
  });

  it('keeps the same single copy on both devices after each pulls the other', () => {
    setClock({ now: () => 1000 });
    const a1 = account('a1', 100);
    const b1 = account('b1', 200);
    // Device A holds a1 and pulls b1; device B holds b1 and pulls a1.
    fresh({ accounts: [structuredClone(a1)] });
    assert.deepEqual(takeAccount({ id: 'b1', updatedAt: 200 }, structuredClone(b1)), { changed: true, sends: true });
    const onA = { ids: S.accounts.map((a) => a.id), deleted: { ...S.deleted } };
    fresh({ accounts: [structuredClone(b1)] });
    assert.deepEqual(takeAccount({ id: 'a1', updatedAt: 100 }, structuredClone(a1)), { changed: true, sends: true });
    const onB = { ids: S.accounts.map((a) => a.id), deleted: { ...S.deleted } };
    assert.deepEqual(onA, { ids: ['a1'], deleted: { b1: 1000 } });
    assert.deepEqual(onB, { ids: ['a1'], deleted: { b1: 1000 } });
    // Device B no longer pushes b1, which its plan held before the pull.
    assert.equal(stillWanted({ id: 'b1', updatedAt: 200, deleted: false, account: b1 }), false);
    setClock({ now: () => Date.now() });
  });

  it('stamps a deletion after the copy it removes, even one stamped ahead of this clock', () => {
    setClock({ now: () => 1000 });
    fresh({ accounts: [account('a1', 100)] });
    takeAccount({ id: 'b1', updatedAt: 5000 }, account('b1', 5000));
    assert.deepEqual({ ...S.deleted }, { b1: 5001 });
    setClock({ now: () => Date.now() });
  });

  it('leaves samples and other accounts alone', () => {
    const sample = account('s', 1, { sample: true });
    const other = account('o', 1, { accountName: 'someone else' });
    fresh({ accounts: [sample, other] });
    takeAccount({ id: 'p', updatedAt: 50 }, account('p', 50));
    assert.deepEqual(S.accounts.map((a) => a.id), ['s', 'o', 'p']);
    assert.deepEqual({ ...S.deleted }, {});
  });
});

describe('a pulled record', () => {
  it('takes the record id and stamp, names as texts, and never the sample mark', () => {
    const got = pulledAccount({ ...account(undefined, 3), id: undefined, issuer: undefined, digits: '8', sample: true }, { id: 'r', updatedAt: 77 });
    assert.equal(got.id, 'r');
    assert.equal(got.updatedAt, 77);
    assert.equal(got.issuer, '');
    assert.equal(got.digits, 8);
    assert.equal('sample' in got, false);
  });

  it('is skipped when it is no account or names another id, and this copy stays', () => {
    const mine = account('r', 1);
    for (const opened of [{ groups: [] }, account('other', 2), { ...account('r', 2), algorithm: 'MD5' }, 'text']) {
      fresh({ accounts: [mine] });
      assert.deepEqual(takeAccount({ id: 'r', updatedAt: 2 }, opened), { changed: false, sends: false });
      assert.deepEqual(S.accounts, [mine]);
    }
  });

  it('replaces this copy of the same id and lifts a deletion of it', () => {
    fresh({ accounts: [account('r', 1)], deleted: { r: 1 } });
    takeAccount({ id: 'r', updatedAt: 9 }, account('r', 9, { issuer: 'New' }));
    assert.deepEqual(S.accounts.map((a) => [a.id, a.issuer, a.updatedAt]), [['r', 'New', 9]]);
    assert.deepEqual({ ...S.deleted }, {});
  });

  it('a deletion removes the account and its code, keeping the record stamp', () => {
    fresh({ accounts: [account('r', 1)] });
    S.codes.set('r', { code: '123456' });
    takeDeletion({ id: 'r', updatedAt: 0, deleted: true });
    assert.deepEqual([S.accounts, { ...S.deleted }, S.codes.has('r')], [[], { r: 0 }, false]);
  });

  it('a group list keeps its text names; one without a list changes nothing', () => {
    fresh({ groups: ['Old'], groupsAt: 1 });
    assert.equal(takeGroups({ id: 'groups', updatedAt: 4 }, { groups: 'Work' }), false);
    assert.deepEqual([S.groups, S.groupsAt], [['Old'], 1]);
    assert.equal(takeGroups({ id: 'groups', updatedAt: 4 }, { groups: ['Work', 3, null, 'Home'] }), true);
    assert.deepEqual([S.groups, S.groupsAt], [['Work', 'Home'], 4]);
  });
});

describe('before a push', () => {
  it('takes only ids the cloud stores as one record path', () => {
    const cases = [
      ['a1b2', true], ['groups', true], ['x_y-z', true], ['a'.repeat(1500), true],
      ['', false], ['a/b', false], ['a.b', false], ['..', false], ['é', false], ['a b', false], ['__x__', false], ['a'.repeat(1501), false], [7, false],
    ];
    for (const [id, ok] of cases) assert.equal(recordIdOk(id), ok, String(id));
  });

  it('takes a sealed text of up to 20,000 characters', () => {
    assert.equal(boxFits({ nonce: 'n', ct: 'c'.repeat(20000) }), true);
    assert.equal(boxFits({ nonce: 'n', ct: 'c'.repeat(20001) }), false);
  });

  it('drops a deletion the pull lifted and an account removed meanwhile', () => {
    const a = account('a', 1);
    fresh({ accounts: [a], deleted: { gone: 3 } });
    assert.equal(stillWanted({ id: 'a', deleted: false, account: a }), true);
    assert.equal(stillWanted({ id: 'gone', deleted: true }), true);
    assert.equal(stillWanted({ id: 'groups', deleted: false, account: {} }), true);
    S.deleted.a = 5;
    S.accounts.push(account('gone', 4));
    assert.equal(stillWanted({ id: 'a', deleted: false, account: a }), false);
    assert.equal(stillWanted({ id: 'gone', deleted: true }), false);
  });
});

describe('the toast of a manual run', () => {
  it('counts changes', () => {
    assert.equal(syncedWords(1), 'Synced. 1 change from your other devices.');
    assert.equal(syncedWords(3), 'Synced. 3 changes from your other devices.');
  });
});
