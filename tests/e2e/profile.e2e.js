// The profile against the cloud stand-in (tests/cloud-standin), whose rules let a username be
// created only by its own account and never changed, through the real program's cloud commands:
// names taken and released, the photo cut down to fit, a pictures document refused with the
// username field, two devices of one account, and the mends (a failed profile write after a
// reservation, pending names kept off the other devices, a failed release retried).
import { test } from 'node:test';
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { startApp } from './harness.js';
import { until } from './input.js';
import { startStandIn } from '../cloud-standin/server.js';

const OLD_RULES = fileURLToPath(new URL('../fixtures/cloud/avatars-without-username.rules', import.meta.url));

/** Runs with the stand-in and `count` programs ("devices"), each with the profile module loaded. */
async function withDevices(count, run, options = {}) {
  const standIn = await startStandIn(options);
  const devices = [];
  try {
    for (let i = 0; i < count; i++) {
      const app = await startApp({ env: standIn.env });
      devices.push(app);
      await until(() => app.evaluate(async () => !!document.getElementById('lock-local')), Boolean, 'the door', 15000);
      await app.loadModule('tests/e2e/pages/profile-entry.js');
    }
    await run(standIn, ...devices.map(device));
  } finally {
    for (const app of devices) await app.close();
    await standIn.close();
  }
}

/** The calls a test makes on one device. */
function device(app) {
  const call = (name, ...args) => app.evaluate(async (name, args) => __test__[name](...args), name, args);
  return {
    app,
    signIn: (user) => call('signIn', { uid: user.uid, refreshToken: user.refreshToken }),
    signOut: () => call('signOut'),
    save: (typed) => call('save', typed),
    sync: () => call('sync'),
    push: () => call('push'),
    avatar: (n) => call('avatar', n),
    state: () => call('state'),
    usePicture: (spec, points = []) => call('usePicture', spec, points),
    notAPicture: () => call('notAPicture'),
  };
}

const fields = (standIn, path) => {
  const doc = standIn.document(path);
  if (!doc) return null;
  return Object.fromEntries(Object.entries(doc.fields ?? {}).map(([k, v]) => [k, v.stringValue ?? v.integerValue ?? v.booleanValue]));
};
const owner = (standIn, name) => fields(standIn, `usernames/${name}`)?.uid ?? null;
const requests = (standIn, method, path) => standIn.log.filter((r) => r.method === method && r.path.endsWith(path));
// Background writes on a busy machine: waited for generously.
const settled = (standIn, what, check) => until(async () => check(), Boolean, what, 30000);

test('a name another account holds is refused; released, another account takes it', { timeout: 120000 }, () =>
  withDevices(2, async (standIn, ann, bob) => {
    const annUser = standIn.mintUser();
    const bobUser = standIn.mintUser();
    await ann.signIn(annUser);
    await bob.signIn(bobUser);

    assert.equal(await ann.save('  @Alice_1 '), null);
    assert.equal(owner(standIn, 'alice_1'), annUser.uid);
    assert.deepEqual(fields(standIn, `profiles/${annUser.uid}`).username, 'alice_1');
    const saved = await ann.state();
    assert.equal(saved.username, 'alice_1');
    assert.equal(saved.pending, false);
    assert.deepEqual(saved.toasts, []);

    // Taken: the sentence, and nothing kept.
    assert.equal(await bob.save('alice_1'), 'That username is taken.');
    assert.equal((await bob.state()).username, '');
    assert.equal(owner(standIn, 'alice_1'), annUser.uid);

    // Ann moves on: her old name is released in the background, and then it is free for Bob.
    assert.equal(await ann.save('ann'), null);
    assert.equal(owner(standIn, 'ann'), annUser.uid);
    await settled(standIn, 'the old name released', () => owner(standIn, 'alice_1') === null);
    assert.equal(await bob.save('alice_1'), null);
    assert.equal(owner(standIn, 'alice_1'), bobUser.uid);

    // Saving the same name again reserves nothing but stamps and sends the picture.
    standIn.clearLog();
    const before = (await bob.state()).stamp;
    assert.equal(await bob.save('alice_1'), null);
    const stamp = (await bob.state()).stamp;
    assert.ok(stamp > before);
    const stamped = (r) => JSON.parse(r.body).fields.updatedAt.integerValue === String(stamp);
    await settled(standIn, 'the picture sent', () => requests(standIn, 'PATCH', `avatars/${bobUser.uid}`).some(stamped));
    assert.deepEqual(requests(standIn, 'PATCH', 'usernames/alice_1'), []);
  }));

test('signed out, a name is kept as pending without a word and touches no cloud document', { timeout: 90000 }, () =>
  withDevices(1, async (standIn, one) => {
    assert.equal(await one.save('Offline_Name'), null);
    await one.avatar(5);
    const state = await one.state();
    assert.equal(state.username, 'offline_name');
    assert.equal(state.pending, true);
    assert.equal(state.avatar, '5');
    assert.deepEqual(state.toasts, []);
    assert.deepEqual(standIn.log, []);
  }));

test('a photo too large to travel is cut to 384 × 384 and fits; a wide one to its centred square on white', { timeout: 120000 }, () =>
  withDevices(2, async (standIn, here, there) => {
    const user = standIn.mintUser();
    await here.signIn(user);
    await there.signIn(user);

    const big = await here.usePicture({ width: 1600, height: 1200, noise: true });
    assert.ok(big.before > 1048576, `the picture itself would not fit in one document (${big.before})`);
    assert.ok(big.after < 400000, `the photo fits (${big.after})`);
    assert.deepEqual([big.width, big.height], [384, 384]);
    await settled(standIn, 'the photo sent', () => fields(standIn, `avatars/${user.uid}`)?.photo?.length === big.after);
    await there.sync();
    assert.equal((await there.state()).photo.length, big.after);

    // A wide picture: blue sides, a red middle square, transparent strips inside it. Cut to the
    // middle, with the transparent parts on white.
    const wide = await here.usePicture(
      { width: 600, height: 200, bands: [[0, 200, '#0000ff'], [200, 60, '#ff0000'], [320, 80, '#ff0000'], [400, 200, '#0000ff']] },
      [[10, 192], [373, 192], [192, 192], [100, 192]],
    );
    const near = (got, want) => got.every((c, i) => Math.abs(c - want[i]) < 40);
    assert.ok(near(wide.colours[0], [255, 0, 0]), `left edge red: ${wide.colours[0]}`);
    assert.ok(near(wide.colours[1], [255, 0, 0]), `right edge red: ${wide.colours[1]}`);
    assert.ok(near(wide.colours[2], [255, 255, 255]), `transparent became white: ${wide.colours[2]}`);
    assert.ok(near(wide.colours[3], [255, 0, 0]), `red: ${wide.colours[3]}`);
    assert.match(await here.notAPicture(), /./);
  }));

test('a pictures document refused with the username is sent again without it', { timeout: 90000 }, () =>
  withDevices(1, async (standIn, one) => {
    const user = standIn.mintUser();
    await one.signIn(user);
    assert.equal(await one.save('carol'), null);
    await settled(standIn, 'the picture sent without the name', () => fields(standIn, `avatars/${user.uid}`));
    const sent = requests(standIn, 'PATCH', `avatars/${user.uid}`);
    assert.deepEqual(sent.map((r) => r.status), [403, 200]);
    assert.deepEqual(Object.keys(JSON.parse(sent[0].body).fields).sort(), ['avatar', 'photo', 'updatedAt', 'username']);
    assert.deepEqual(Object.keys(fields(standIn, `avatars/${user.uid}`)).sort(), ['avatar', 'photo', 'updatedAt']);
    assert.equal(fields(standIn, `profiles/${user.uid}`).username, 'carol');
  }, { rulesFile: OLD_RULES }));

test('two devices of one account show one profile, the later change winning', { timeout: 150000 }, () =>
  withDevices(2, async (standIn, first, second) => {
    const user = standIn.mintUser();
    await first.signIn(user);
    await second.signIn(user);

    // No pictures document yet: the first sync makes it from this device's picture.
    await first.sync();
    assert.equal(fields(standIn, `avatars/${user.uid}`).avatar, '7');

    await first.avatar(4);
    // Each change sends the picture in the background; the next change waits for this one to land.
    await settled(standIn, 'the avatar sent', () => fields(standIn, `avatars/${user.uid}`)?.avatar === '4');
    assert.equal(await first.save('dana'), null);
    await settled(standIn, 'the picture with the name', () => fields(standIn, `avatars/${user.uid}`)?.username === 'dana');
    await second.sync();
    let seen = await second.state();
    assert.equal(seen.username, 'dana');
    assert.equal(seen.pending, false, 'the name is this account’s: reserved at once');
    assert.equal(seen.avatar, '4');
    assert.equal(seen.stamp, (await first.state()).stamp);

    // The second device changes the picture; the first takes it at its next sync.
    await second.avatar(11);
    const stamp = (await second.state()).stamp;
    await settled(standIn, 'the new picture sent', () => fields(standIn, `avatars/${user.uid}`)?.updatedAt === String(stamp));
    await first.sync();
    seen = await first.state();
    assert.equal(seen.avatar, '11');
    assert.equal(seen.stamp, stamp);

    // Equal stamps: nothing is written.
    standIn.clearLog();
    await first.sync();
    assert.deepEqual(standIn.log.filter((r) => r.method !== 'GET').map((r) => r.path), []);

    // A device whose stamp is newer than the cloud's sends its picture.
    await first.avatar(2);
    standIn.putDocument(`avatars/${user.uid}`, { avatar: { stringValue: '9' }, photo: { stringValue: '' }, updatedAt: { integerValue: '5' } });
    await first.sync();
    assert.equal(fields(standIn, `avatars/${user.uid}`).avatar, '2');
  }));

test('a failed profile write after a reservation shows its sentence, and the name is not taken here', { timeout: 90000 }, () =>
  withDevices(1, async (standIn, one) => {
    const user = standIn.mintUser();
    await one.signIn(user);
    const refused = { error: { code: 403, message: 'Missing or insufficient permissions.', status: 'PERMISSION_DENIED' } };
    standIn.fault({ method: 'PATCH', path: /profiles\// }, { kind: 'raw', status: 403, body: refused });
    // Only the service's message crosses the proxy, and it names no status word: the default sentence.
    assert.equal(await one.save('erin'), 'Sync didn’t work this time. It will try again.');
    assert.equal(owner(standIn, 'erin'), user.uid, 'the reservation stands');
    assert.equal((await one.state()).username, '');
    // Tried again, the name is already this account's: saved.
    assert.equal(await one.save('erin'), null);
    assert.equal(fields(standIn, `profiles/${user.uid}`).username, 'erin');
  }));

test('a pending name never reaches the other devices; reserved by a later sync, it does', { timeout: 120000 }, () =>
  withDevices(2, async (standIn, first, second) => {
    const user = standIn.mintUser();
    await first.signIn(user);
    await second.signIn(user);
    // The cloud cannot say who holds the name: kept as pending.
    const broken = { error: { code: 500, message: 'Internal error.', status: 'INTERNAL' } };
    standIn.fault({ method: 'PATCH', path: /usernames\// }, { kind: 'raw', status: 500, body: broken });
    standIn.fault({ method: 'GET', path: /usernames\// }, { kind: 'raw', status: 500, body: broken });
    assert.equal(await first.save('frank'), null);
    const kept = await first.state();
    assert.equal(kept.pending, true);
    assert.deepEqual(kept.toasts, [['Saved. It’s reserved for you once the server is updated.', 'ok']]);
    await settled(standIn, 'the picture sent', () => fields(standIn, `avatars/${user.uid}`));
    assert.equal(fields(standIn, `avatars/${user.uid}`).username, undefined);
    assert.equal(standIn.document(`profiles/${user.uid}`), undefined);
    await second.sync();
    assert.equal((await second.state()).username, '');

    // The next profile sync reserves it; then the other devices learn it.
    await first.sync();
    assert.equal((await first.state()).pending, false);
    assert.equal(owner(standIn, 'frank'), user.uid);
    await settled(standIn, 'the name sent', () => fields(standIn, `avatars/${user.uid}`)?.username === 'frank');
    await second.sync();
    assert.deepEqual([(await second.state()).username, (await second.state()).pending], ['frank', false]);
  }));

test('a pending name found taken by the profile sync stays pending, with the toast', { timeout: 90000 }, () =>
  withDevices(1, async (standIn, one) => {
    const user = standIn.mintUser();
    const other = standIn.mintUser();
    assert.equal(await one.save('gina'), null); // signed out: pending
    standIn.putDocument('usernames/gina', { uid: { stringValue: other.uid } });
    await one.signIn(user);
    await one.sync();
    const state = await one.state();
    assert.deepEqual([state.username, state.pending], ['gina', true]);
    assert.deepEqual(state.toasts, [['@gina was taken. Pick another in Profile.', 'err']]);
  }));

test('a release of the old name that failed is tried again at the next profile sync', { timeout: 90000 }, () =>
  withDevices(1, async (standIn, one) => {
    const user = standIn.mintUser();
    await one.signIn(user);
    assert.equal(await one.save('hugo'), null);
    standIn.fault({ method: 'DELETE', path: /usernames\/hugo$/ }, { kind: 'close' });
    assert.equal(await one.save('hugo_2'), null);
    await settled(standIn, 'the release tried', () => requests(standIn, 'DELETE', 'usernames/hugo').length === 1);
    await settled(standIn, 'the name remembered', async () => (await one.state()).oldNames.length === 1);
    assert.equal(owner(standIn, 'hugo'), user.uid);
    await one.sync();
    assert.equal(owner(standIn, 'hugo'), null);
    assert.deepEqual((await one.state()).oldNames, []);
  }));
