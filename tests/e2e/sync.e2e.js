// Record sync between two real programs signed in to one account of the cloud stand-in: an
// account added on one shows on the other, edits on both end with the later one, a removal
// travels, the same account added on both before either synced stays once on both, groups
// renamed on both end alike; and the troubles: a damaged record, a record the cloud refuses, a
// device whose clock runs a day ahead, and a run cut by a stalled reply, then resumed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { rfcAccounts } from './seed-vault.js';
import {
  withTwoDevices, stored, syncNow, syncUntil, syncCard, renameAccount, removeAccount, renameGroup, importLinks, cloudRecord,
} from './sync-devices.js';
import { until } from './input.js';

const UNOPENED = 'A synced record couldn’t be opened with this vault.';
const OFFLINE = 'You’re offline. Sync will try again.';
const DEFAULT = 'Sync didn’t work this time. It will try again.';
const HOUR = 3600000;
const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
mkdirSync(PICTURES, { recursive: true });

const issuers = (body) => body.accounts.map((a) => a.issuer).sort();
const seed = rfcAccounts(3); // GitHub (Work), Google, Discord (Games), the RFC 6238 secrets
const stamped = (account, updatedAt, extra = {}) => ({ ...account, updatedAt, ...extra });

test('two devices: added here shows there, the later edit wins, a removal travels, one account added on both stays once, groups renamed on both', { timeout: 600000 }, () => {
  const t0 = Date.now() - HOUR;
  // The same account (same secret, service and name) added on both devices before either synced.
  const twin = { issuer: 'Twin', accountName: 'ada', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, tags: [] };
  const bodies = [
    { accounts: [stamped(seed[0], t0), { ...twin, id: 'twin-a', updatedAt: t0 + 5 }], groups: ['Work'], groupsAt: t0 },
    { accounts: [stamped(seed[1], t0), { ...twin, id: 'twin-b', updatedAt: t0 + 9 }], groups: ['Work'], groupsAt: t0 },
  ];
  return withTwoDevices(bodies, async ({ a, b, standIn, uid }) => {
    const both = await syncUntil([a, b, a, b], (body) => issuers(body).join() === 'GitHub,Google,Twin', 'both devices to hold every account, the twin once');
    for (const body of both) assert.deepEqual(body.accounts.find((x) => x.issuer === 'Twin').id, 'twin-a', 'the older copy survives');
    await until(async () => standIn.document(`users/${uid}/records/twin-b`)?.fields.deleted.booleanValue, Boolean, 'the other copy deleted in the cloud', 30000);

    // Added here, seen there.
    await importLinks(a, ['otpauth://totp/Delta:ada?secret=GEZDGNBVGY3TQOJQ&issuer=Delta']);
    await syncUntil([a, b], (body) => issuers(body).includes('Delta'), 'the added account on both');

    // Edited on both: the later edit wins on both.
    await renameAccount(a, 'GitHub', 'alpha');
    await renameAccount(b, 'GitHub', 'beta');
    await syncUntil([a, b, a], (body) => issuers(body).includes('beta') && !issuers(body).includes('alpha'), 'the later edit on both');

    // Removed on one, gone on the other.
    await removeAccount(a, 'Google');
    await syncUntil([a, b], (body) => !issuers(body).includes('Google') && Object.keys(body.deleted).length > 0, 'the removal on both');

    // The group renamed on both: the later name everywhere.
    await renameGroup(a, 'Work', 'office');
    await renameGroup(b, 'Work', 'team');
    const renamed = await syncUntil(
      [a, b, a],
      (body) => body.groups.join() === 'team' && body.accounts.find((x) => x.issuer === 'beta').tags.join() === 'team',
      'the later group name on both',
    );
    assert.equal(renamed.length, 3);
    // The badge turns for a moment after a run, then says all is well.
    const card = await until(() => syncCard(b), (c) => c.pill !== 'Syncing', 'the badge to stop', 5000);
    assert.deepEqual([card.line.startsWith('Updated'), card.pill], [true, 'Synced']);
    await b.screenshot(`${PICTURES}sync-synced.png`);
  });
});

test('troubles: a damaged record and a refused one are skipped and said, a clock a day ahead, a stalled run resumed', { timeout: 600000 }, () => {
  const now = Date.now();
  const bodies = [{ accounts: seed.map((x) => stamped(x, now - HOUR)) }, {}];
  return withTwoDevices(bodies, async ({ a, b, standIn, uid, vault }) => {
    await syncUntil([a, b], (body) => issuers(body).join() === 'Discord,GitHub,Google', 'the accounts on both');

    // A record nobody can open, beside a good change: the good one still arrives; the sentence shows.
    await cloudRecord(standIn, uid, vault, 'broken', null, now, { nonce: 'AAAAAAAAAAAAAAAA', ct: 'AAAAAAAAAAAAAAAAAAAAAAAA' });
    await renameAccount(a, 'Discord', 'chat');
    await syncNow(a);
    const damaged = await until(() => syncNow(b).then(async (card) => ({ card, body: await stored(b) })), (s) => issuers(s.body).includes('chat'), 'the good change on b', 60000);
    assert.equal(damaged.card.line, UNOPENED);
    assert.equal(damaged.card.pill, 'Sync needs you');
    await b.screenshot(`${PICTURES}sync-damaged-record.png`);

    // The damaged record replaced by a deletion: the sentence goes with the next run.
    standIn.putDocument(`users/${uid}/records/broken`, { nonce: { stringValue: '' }, ct: { stringValue: '' }, updatedAt: { integerValue: String(now) }, deleted: { booleanValue: true } });
    await until(() => syncNow(b), (c) => c.line.startsWith('Updated'), 'b without the damaged record', 60000);

    // A record the cloud refuses (for as long as the fault lasts): the others go up, the refusal
    // is said, and the record goes with a run after the cloud takes it again.
    const REFUSED = { kind: 'raw', status: 403, body: { error: { code: 403, message: 'Missing or insufficient permissions.', status: 'PERMISSION_DENIED' } } };
    standIn.fault({ method: 'PATCH', path: /\/records\/seed-0$/ }, REFUSED, 1000);
    await renameAccount(a, 'GitHub', 'code');
    await renameAccount(a, 'Google', 'mail');
    const refused = await syncNow(a);
    assert.deepEqual([refused.line, refused.pill], [DEFAULT, 'Sync needs you']);
    const partly = await syncUntil([b], (body) => issuers(body).includes('mail'), 'the other change on b');
    assert.ok(!issuers(partly[0]).includes('code'));
    standIn.clearFaults();
    await syncUntil([a, b], (body) => issuers(body).includes('code'), 'the refused change on a later run');

    // A device whose clock runs a day ahead: 23 hours ahead still counts, 25 hours ahead does not,
    // and this device's own copy goes over it.
    const [code, mail] = (await stored(a)).accounts.filter((x) => ['code', 'mail'].includes(x.issuer)).sort((x, y) => x.issuer.localeCompare(y.issuer));
    await cloudRecord(standIn, uid, vault, code.id, { ...code, issuer: 'ahead', updatedAt: undefined }, now + 23 * HOUR);
    await cloudRecord(standIn, uid, vault, mail.id, { ...mail, issuer: 'too far', updatedAt: undefined }, now + 25 * HOUR);
    await syncUntil([a, b], (body) => issuers(body).includes('ahead') && !issuers(body).includes('too far') && issuers(body).includes('mail'), 'the day-ahead records');
    const overwritten = standIn.document(`users/${uid}/records/${mail.id}`);
    assert.ok(Number(overwritten.fields.updatedAt.integerValue) < now + HOUR, 'this device’s copy went over the one too far ahead');

    // A run cut by a reply that never comes: a write stalls past the host's limit, the run stops
    // there with the offline sentence, and a run after the cloud answers again sends both changes.
    standIn.fault({ method: 'PATCH', path: /\/records\// }, { kind: 'stall' }, 1000);
    await renameAccount(b, 'chat', 'talk');
    await renameAccount(b, 'mail', 'post');
    const cut = await syncNow(b);
    assert.deepEqual([cut.line, cut.pill], [OFFLINE, 'Sync needs you']);
    assert.ok(!issuers((await syncUntil([a], () => true, 'a'))[0]).includes('talk'));
    standIn.clearFaults();
    await syncUntil([b, a], (body) => issuers(body).includes('talk') && issuers(body).includes('post'), 'the resumed run');
    assert.ok((await syncCard(b)).line.startsWith('Updated'));
  }, { env: { QUORVANE_TEST_CLOUD_TIMEOUT_MS: '3000' } });
});
