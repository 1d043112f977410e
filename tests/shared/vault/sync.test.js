import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { planSync, SYNC_FUTURE_MS } from '../../../shared/vault/src/vault.js';

const NOW = 1767225600000;
const DAY = SYNC_FUTURE_MS;

// Records are written [id, stamp] or [id, stamp, 'deleted']; the plan is
// given as the ids it pulls and pushes (with a side tag when one id appears
// on both sides of a case).
const rec = ([id, updatedAt, deleted], side) => ({
  id,
  updatedAt,
  ...(deleted ? { deleted: true } : {}),
  ...(side === 'local' ? (deleted ? {} : { account: { id } }) : { box: { nonce: 'n', ct: 'c' } }),
});

const cases = [
  { name: 'both lists empty', local: [], remote: [], pull: [], push: [] },
  { name: 'same id, same stamp: nothing moves', local: [['a', 1000]], remote: [['a', 1000]], pull: [], push: [] },
  { name: 'local newer: pushed', local: [['a', 2000]], remote: [['a', 1000]], pull: [], push: ['a'] },
  { name: 'remote newer: pulled', local: [['a', 1000]], remote: [['a', 2000]], pull: ['a'], push: [] },
  { name: 'a record on one side only moves to the other', local: [['l', 5]], remote: [['r', 5]], pull: ['r'], push: ['l'] },
  { name: 'a local deletion newer than the remote account is pushed', local: [['a', 2000, 'deleted']], remote: [['a', 1000]], pull: [], push: ['a'] },
  { name: 'a remote account newer than the local deletion is pulled', local: [['a', 1000, 'deleted']], remote: [['a', 2000]], pull: ['a'], push: [] },
  { name: 'a local deletion with no remote counterpart is pushed', local: [['a', 1000, 'deleted']], remote: [], pull: [], push: ['a'] },
  { name: 'a remote deletion with no local counterpart is pulled', local: [], remote: [['a', 1000, 'deleted']], pull: ['a'], push: [] },
  { name: 'a remote stamp exactly now + 24 h still counts', local: [['a', NOW]], remote: [['a', NOW + DAY]], pull: ['a'], push: [] },
  {
    name: 'a remote stamp 1 ms beyond now + 24 h counts as missing: never pulled, the local copy wins',
    local: [['a', 1]],
    remote: [['a', NOW + DAY + 1], ['b', NOW + DAY + 1]],
    pull: [],
    push: ['a'],
  },
  {
    name: 'a remote stamp that is not a number counts as too far ahead',
    local: [['a', 1], ['b', 1]],
    remote: [['a', '500'], ['b', null], ['c', NaN], ['d', undefined]],
    pull: [],
    push: ['a', 'b'],
  },
  { name: 'a remote deleted "groups" is ignored: the older local list is pushed', local: [['groups', 10]], remote: [['groups', 99, 'deleted']], pull: [], push: ['groups'] },
  { name: 'a remote deleted "groups" with no local list is not pulled', local: [], remote: [['groups', 99, 'deleted']], pull: [], push: [] },
  { name: 'a remote "groups" that is not deleted is compared like any other', local: [['groups', 10]], remote: [['groups', 99]], pull: ['groups'], push: [] },
  { name: 'a set-aside record stamped 0 loses to a device that still holds the account', local: [['a', 5]], remote: [['a', 0]], pull: [], push: ['a'] },
  {
    name: 'each list keeps its own order',
    local: [['z', 9], ['y', 9], ['x', 1]],
    remote: [['c', 1], ['x', 5], ['b', 1], ['y', 1]],
    pull: ['c', 'x', 'b'],
    push: ['z', 'y'],
  },
  {
    name: 'an id twice in the remote list: the last one is compared with the local one',
    local: [['a', 1500]],
    remote: [['a', 1000], ['a', 2000]],
    pull: ['a'],
    push: [],
  },
  {
    name: 'an id twice in the local list: the last one is compared with the remote one',
    local: [['a', 2000], ['a', 1000]],
    remote: [['a', 1500]],
    pull: ['a'],
    push: ['a'],
  },
];

describe('planSync', () => {
  for (const c of cases) {
    it(c.name, () => {
      const local = c.local.map((r) => rec(r, 'local'));
      const remote = c.remote.map((r) => rec(r, 'remote'));
      const plan = planSync(local, remote, NOW);
      assert.deepEqual(Object.keys(plan), ['pull', 'push']);
      assert.deepEqual(plan.pull.map((r) => r.id), c.pull);
      assert.deepEqual(plan.push.map((r) => r.id), c.push);
      for (const r of plan.pull) assert.ok(remote.includes(r), 'a pulled record is the remote record itself');
      for (const r of plan.push) assert.ok(local.includes(r), 'a pushed record is the local record itself');
    });
  }

  it('leaves its arguments unchanged', () => {
    const local = [rec(['a', 1], 'local')];
    const remote = [rec(['a', 2], 'remote'), rec(['groups', 3, 'deleted'], 'remote')];
    const before = JSON.stringify([local, remote]);
    planSync(local, remote, NOW);
    assert.equal(JSON.stringify([local, remote]), before);
  });

  it('plans thousands of records at once', () => {
    const local = Array.from({ length: 20000 }, (_, i) => rec([`id${i}`, i % 2 ? 10 : 20], 'local'));
    const remote = Array.from({ length: 20000 }, (_, i) => rec([`id${i}`, 15], 'remote'));
    const plan = planSync(local, remote, NOW);
    assert.equal(plan.pull.length, 10000);
    assert.equal(plan.push.length, 10000);
  });
});
