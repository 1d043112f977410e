// Adding, merging, starring and removing accounts, groups with their stamps,
// and the sample accounts, on an open vault that saves for real.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, UI_KEY } from '../../windows/panel/core/state.js';
import {
  addAccount, mergeAccounts, toggleFavourite, removeAccount, setTags, editAccount, groups, saveGroup, deleteGroup,
  setCloud, TOO_LONG, ALREADY_HERE, NO_NAME, NAME_TAKEN, GROUP_TOO_LONG,
} from '../../windows/panel/core/index.js';
import { sampleAccounts, addSamples, SAMPLE_POOL } from '../../windows/panel/core/samples.js';
import { keptVault } from '../../windows/panel/core/vault-store.js';
import { readStoredEnvelope } from '../../windows/panel/core/save-queue.js';
import { openVault } from './support/open-vault.js';

const RFC = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ'; // "12345678901234567890", RFC 6238's SHA-1 seed
const parsed = (changes = {}) => ({ issuer: 'ACME', accountName: 'me', secret: RFC, algorithm: 'SHA1', digits: 6, period: 30, ...changes });

/** An open vault; counts the syncs asked for. */
async function vault(options = {}) {
  const opened = await openVault(options);
  opened.syncs = 0;
  setCloud({ scheduleSync: () => (opened.syncs += 1) });
  return opened;
}

/** The accounts as the stored vault holds them, opened with the kept key. */
async function storedAccounts() {
  const opened = await keptVault(readStoredEnvelope());
  return opened.data.accounts;
}

/** A note long enough that the record is just under the size limit. */
const nearlyFull = (record, room) => 'n'.repeat(14500 - room - JSON.stringify({ ...record, note: '' }).length);

describe('addAccount', () => {
  it('adds the account stamped, focused, in the shown group, saved, with its code made; then tells the screens', async () => {
    const v = await vault({ wall: 1111111111000 });
    S.filter = { kind: 'tag', tag: 'Work' };
    const record = await addAccount(parsed({ site: 'acme.example' }));
    assert.deepEqual(Object.keys(record), ['id', 'favourite', 'tags', 'issuer', 'accountName', 'secret', 'algorithm', 'digits', 'period', 'site', 'updatedAt']);
    assert.match(record.id, /^a/);
    assert.deepEqual([record.favourite, record.tags, record.updatedAt], [false, ['Work'], 1111111111000]);
    assert.equal(S.ui.focus, record.id);
    assert.equal(JSON.parse(v.local.map.get(UI_KEY)).focus, record.id);
    assert.deepEqual((await storedAccounts()).map((a) => a.id), [record.id]);
    // RFC 6238 Appendix B at T = 1111111111 (SHA-1, 8 digits: 14050471), here with 6 digits.
    assert.equal(S.codes.get(record.id).code, '050471');
    assert.deepEqual([v.syncs, v.calls.shown, v.calls.added], [1, 1, [record.id]]);
  });

  it('turns digits and period given as texts into numbers, so the account makes codes', async () => {
    await vault({ wall: 1111111111000 });
    const record = await addAccount(parsed({ digits: '8', period: '30', issuer: null }));
    assert.deepEqual([record.digits, record.period, record.issuer], [8, 30, '']);
    assert.equal(S.codes.get(record.id).code, '14050471');
  });

  const refused = [
    ['an account that breaks the rules', parsed({ digits: 7 }), TOO_LONG],
    ['an account too big to sync', parsed({ note: 'x'.repeat(14500) }), TOO_LONG],
    ['the same issuer, name and secret again', parsed(), ALREADY_HERE],
  ];
  for (const [name, input, sentence] of refused) {
    it(`refuses ${name} with “${sentence}”`, async () => {
      const v = await vault();
      await addAccount(parsed());
      await assert.rejects(addAccount(input), { message: sentence });
      assert.equal(S.accounts.length, 1);
      assert.equal(v.syncs, 1);
    });
  }

  it('takes the account out again when the save fails, so a second try is not “already here”', async () => {
    const v = await vault();
    S.ui.focus = 'before';
    v.local.refuseWrites = true;
    await assert.rejects(addAccount(parsed()), { message: 'Could not save. Storage is unavailable.' });
    assert.deepEqual([S.accounts.length, S.ui.focus, v.calls.added], [0, 'before', []]);
    v.local.refuseWrites = false;
    await addAccount(parsed());
    assert.equal((await storedAccounts()).length, 1);
  });

  it('adds the same service and name with another secret', async () => {
    await vault();
    await addAccount(parsed());
    await addAccount(parsed({ secret: 'JBSWY3DPEHPK3PXP' }));
    assert.equal(S.accounts.length, 2);
  });
});

describe('mergeAccounts', () => {
  it('adds each new account once, skips bad, oversized and known ones, and leaves the group and samples alone', async () => {
    const v = await vault({ wall: 5000 });
    S.accounts.push({ ...parsed({ issuer: 'Sample' }), id: 's1', sample: true });
    S.filter = { kind: 'tag', tag: 'Work' };
    const incoming = [
      { ...parsed(), id: 'backup-id', favourite: 1, tag: 'Old', uses: 4, updatedAt: 1 },
      { ...parsed(), id: 'again' },
      { ...parsed({ issuer: 'Sample' }) },
      { ...parsed({ secret: 'B', digits: '8', period: '60', issuer: undefined, accountName: null }) },
      { ...parsed({ secret: 'C', note: 'x'.repeat(14400) }) },
      { secret: 'D' },
      null,
    ];
    const { records, ...counts } = mergeAccounts(incoming);
    // Already here (the sample, and one earlier in the same list) apart from unusable (bad, oversized, null).
    assert.deepEqual(counts, { added: 2, skipped: 5, repeats: 2, unreadable: 3 });
    const [, first, second] = S.accounts;
    assert.deepEqual(records, [first, second]);
    assert.notEqual(first.id, 'backup-id');
    assert.deepEqual([first.favourite, first.tags, 'tag' in first, first.uses, first.updatedAt], [true, ['Old'], false, 4, 5000]);
    assert.deepEqual([second.issuer, second.accountName, second.digits, second.period], ['', '', 8, 60]);
    assert.equal(v.syncs, 2);
    assert.deepEqual(v.calls.added, []);
    assert.equal(S.accounts[0].sample, true);
  });
});

describe('favourites and removal', () => {
  it('starring flips the flag, stamps, syncs, saves and draws again', async () => {
    const v = await vault({ accounts: [{ ...parsed(), id: 'x', favourite: false, updatedAt: 1 }] });
    await toggleFavourite(S.accounts[0]);
    assert.deepEqual([S.accounts[0].favourite, S.accounts[0].updatedAt], [true, v.clock.wall]);
    assert.equal((await storedAccounts())[0].favourite, true);
    assert.deepEqual([v.syncs, v.calls.renders], [1, 1]);
  });

  it('removing asks, records the deletion, drops the code and the reveal timer, saves and says so', async () => {
    const v = await vault({ accounts: [{ ...parsed(), id: 'x' }, { ...parsed({ secret: 'B' }), id: 'y' }], answers: [false, true] });
    S.revealed.set('x', v.clock.setTimeout(() => {}, 10000));
    assert.equal(await removeAccount(S.accounts[0]), false);
    assert.equal(S.accounts.length, 2);
    assert.equal(await removeAccount(S.accounts[0]), true);
    assert.deepEqual(v.seen.asks[0], {
      title: 'Remove ACME?',
      body: 'Make sure you can still sign in to this service another way. This can’t be undone.',
      confirm: 'Remove',
      danger: true,
    });
    assert.deepEqual(S.accounts.map((a) => a.id), ['y']);
    assert.deepEqual({ ...S.deleted }, { x: v.clock.wall });
    assert.equal(S.codes.has('x') || S.revealed.has('x') || v.clock.pending() > 0, false);
    assert.deepEqual((await storedAccounts()).map((a) => a.id), ['y']);
    assert.deepEqual(v.seen.toasts.at(-1), ['Removed ACME', 'ok']);
    assert.equal(v.syncs, 1);
  });

  it('removes the record in the account\'s place when a sync replaced it during the question', async () => {
    const v = await vault({ accounts: [{ ...parsed(), id: 'x' }, { ...parsed({ secret: 'B' }), id: 'y' }], answers: [true] });
    const asked = S.accounts[0];
    S.accounts[0] = { ...asked, issuer: 'Pulled' };
    assert.equal(await removeAccount(asked), true);
    assert.deepEqual(S.accounts.map((a) => a.id), ['y']);
    assert.deepEqual({ ...S.deleted }, { x: v.clock.wall });
  });

  it('a sample leaves no deletion behind and asks for no sync; a nameless account is “this account”', async () => {
    const v = await vault({ accounts: [{ ...parsed({ issuer: '', accountName: null }), id: 's', sample: true }], answers: [true] });
    await removeAccount(S.accounts[0]);
    assert.equal(v.seen.asks[0].title, 'Remove this account?');
    assert.deepEqual([{ ...S.deleted }, v.syncs], [{}, 0]);
  });
});

describe('groups', () => {
  const three = () => [
    { ...parsed(), id: 'w1', tags: ['Work', 'Home'], updatedAt: 1 },
    { ...parsed({ secret: 'B' }), id: 'w2', tag: 'Work', updatedAt: 1 },
    { ...parsed({ secret: 'C' }), id: 'o', tags: ['Other'], updatedAt: 1 },
  ];

  it('setTags trims, drops empty names and repeats, removes the old single group, stamps and syncs', async () => {
    const v = await vault({ accounts: [{ ...parsed(), id: 'x', tag: 'Old' }] });
    setTags(S.accounts[0], [' Work ', '', 'Work', 'Home', 7]);
    assert.deepEqual(S.accounts[0].tags, ['Work', 'Home']);
    assert.equal('tag' in S.accounts[0], false);
    assert.deepEqual([S.accounts[0].updatedAt, v.syncs], [v.clock.wall, 1]);
  });

  it('the full list holds empty groups and every account’s groups once, in the locale’s order', async () => {
    await vault({ accounts: three() });
    S.groups = ['Zeta', 'Work', 'Éclair'];
    assert.deepEqual(groups(), ['Éclair', 'Home', 'Other', 'Work', 'Zeta']);
  });

  it('a new group joins the list, stamped; a blank or taken name is refused', async () => {
    const v = await vault({ accounts: three() });
    assert.equal(await saveGroup('  Family  '), 'Family');
    assert.deepEqual([S.groups, S.groupsAt, v.syncs], [['Family'], v.clock.wall, 1]);
    await assert.rejects(saveGroup('   '), { message: NO_NAME });
    await assert.rejects(saveGroup('Work'), { message: NAME_TAKEN });
    await assert.rejects(saveGroup('Home', 'Work'), { message: NAME_TAKEN });
    assert.equal(await saveGroup('Work', 'Work'), 'Work', 'its own name is accepted');
  });

  it('renaming moves every account of the group, each stamped, and the filter follows', async () => {
    const v = await vault({ accounts: three() });
    S.groups = ['Work'];
    S.filter = { kind: 'tag', tag: 'Work' };
    v.clock.stepWall(1000);
    assert.equal(await saveGroup('Job', 'Work'), 'Job');
    assert.deepEqual(S.accounts.map((a) => a.tags), [['Job', 'Home'], ['Job'], ['Other']]);
    assert.deepEqual(S.accounts.map((a) => a.updatedAt), [v.clock.wall, v.clock.wall, 1]);
    assert.deepEqual([S.groups, S.filter], [['Job'], { kind: 'tag', tag: 'Job' }]);
    assert.deepEqual((await storedAccounts())[1].tags, ['Job']);
  });

  it('a rename that would make one account too big to sync changes no account at all', async () => {
    const accounts = three();
    accounts[1].note = nearlyFull({ ...accounts[1], tags: ['Work'], updatedAt: 1 }, 2);
    await vault({ accounts });
    await assert.rejects(saveGroup('A much longer group name', 'Work'), { message: GROUP_TOO_LONG });
    assert.deepEqual(S.accounts.map((a) => a.tags ?? a.tag), [['Work', 'Home'], 'Work', ['Other']]);
    assert.deepEqual(S.groups, []);
  });

  it('editing an account into one too big to sync is refused and leaves it as it was', async () => {
    const accounts = [{ ...parsed(), id: 'x', tags: ['Work'], site: 'old.example', updatedAt: 1 }];
    accounts[0].note = nearlyFull(accounts[0], 30);
    await vault({ accounts });
    const before = structuredClone(S.accounts[0]);
    assert.throws(() => editAccount(S.accounts[0], { issuer: 'A'.repeat(200) }, ['Work']), { message: TOO_LONG });
    assert.throws(() => setTags(S.accounts[0], ['Work', 'Another long group name']), { message: TOO_LONG });
    assert.deepEqual(S.accounts[0], before);
    const live = S.accounts[0];
    editAccount(live, { issuer: 'ACME Corp', site: undefined }, ['Work']);
    assert.equal(S.accounts[0], live, 'the same object, changed in place');
    assert.deepEqual([live.issuer, 'site' in live], ['ACME Corp', false]);
  });

  it('deleting asks once, takes the group from its accounts and the list, resets the filter and says so', async () => {
    const v = await vault({ accounts: three(), answers: [true] });
    S.groups = ['Work', 'Empty'];
    S.filter = { kind: 'tag', tag: 'Work' };
    assert.equal(await deleteGroup('Work'), true);
    assert.deepEqual(v.seen.asks, [{
      title: 'Delete “Work”?', body: '2 accounts leave the group. The accounts themselves stay.', confirm: 'Delete group', danger: true,
    }]);
    assert.deepEqual(S.accounts.map((a) => a.tags), [['Home'], [], ['Other']]);
    assert.deepEqual([S.groups, S.filter], [['Empty'], { kind: 'all', tag: null }]);
    assert.deepEqual(v.seen.toasts.at(-1), ['Group deleted', 'ok']);
  });

  it('deleting asks with the right words for one account and for none, and a no changes nothing', async () => {
    const v = await vault({ accounts: three() });
    S.groups = ['Empty'];
    assert.equal(await deleteGroup('Other'), false);
    assert.equal(await deleteGroup('Empty'), false);
    assert.deepEqual(v.seen.asks.map((a) => a.body), ['1 account leave the group. The accounts themselves stay.', 'The group is empty.']);
    assert.deepEqual(S.accounts[2].tags, ['Other']);
  });
});

describe('sample accounts', () => {
  it('are made-up accounts that follow the rules and never repeat a service already a sample', async () => {
    await vault();
    const made = sampleAccounts();
    assert.ok(made.length >= 5 && made.length <= 10);
    for (const sample of made) {
      assert.equal(sample.sample, true);
      assert.match(sample.secret, /^[A-Z2-7]{32}$/);
      assert.equal(sample.digits, sample.issuer.startsWith('Bank') ? 8 : 6);
      assert.equal('updatedAt' in sample, false);
    }
    assert.equal(new Set(made.map((s) => s.id)).size, made.length);
  });

  it('keep coming until all sixteen services are here, then say so; they never ask for a sync', async () => {
    const v = await vault();
    let total = 0;
    for (let n; (n = await addSamples()) > 0; ) total += n;
    assert.equal(total, SAMPLE_POOL.length);
    assert.equal(new Set(S.accounts.map((a) => a.issuer)).size, 16);
    assert.deepEqual(v.seen.toasts.at(-1), ['Every sample account is already here.', 'ok']);
    assert.match(v.seen.toasts[0][0], /^Added \d+ sample accounts\. Their keys are made up\.$/);
    assert.equal(S.codes.size, 16);
    assert.equal(v.syncs, 0);
    assert.equal((await storedAccounts()).length, 16);
  });
});
