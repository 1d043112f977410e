// The PIN: its stored digest, wrong tries and waits that survive restarts
// and a clock set back; locking by hand and after a minute without input;
// "Forgot PIN?".
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';

import { S, PIN_KEY, VAULT_KEY } from '../../windows/panel/core/state.js';
import { setScreens } from '../../windows/panel/core/screens.js';
import { openHere } from '../../windows/panel/core/vault-store.js';
import { copyCode } from '../../windows/panel/core/clipboard.js';
import {
  pinState, pinOn, setPin, pinDigest, checkPin, pinUntil, waitWords, forgotPin, PIN_MAX_WAIT,
} from '../../windows/panel/core/pin.js';
import { lockNow, checkIdle, markActive, PIN_AWAY_MS } from '../../windows/panel/core/idle.js';
import { fakeLocalStorage } from './support/fake-storage.js';
import { STORAGE_REFUSED } from '../../windows/panel/core/save-queue.js';
import { newPage } from './support/page.js';
import { installHost } from './support/fake-host.js';
import { installCore, openVault } from './support/open-vault.js';
import { useFakeClock } from './support/fake-clock.js';

const ACME = { id: 'x', issuer: 'ACME', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 };
const stored = (local) => JSON.parse(local.map.get(PIN_KEY));

/** A page on its own storage with the core in place and a fake clock. */
async function pinPage(local = fakeLocalStorage(), wall) {
  const page = await newPage({ local, host: false });
  installCore();
  const clock = useFakeClock(wall === undefined ? {} : { wall });
  return { ...page, clock };
}

describe('the stored PIN', () => {
  it('is refused, keeping the PIN before it, when the host finds no room on the disk', async () => {
    const local = fakeLocalStorage();
    const host = await installHost();
    await newPage({ local, host });
    installCore();
    await setPin('0427');
    const before = local.map.get(PIN_KEY);
    host.commands.storage_room = async () => {
      throw 'No space left on device (os error 28)';
    };
    await assert.rejects(setPin('1234'), { message: STORAGE_REFUSED });
    assert.equal(local.map.get(PIN_KEY), before);
  });

  it('is a fresh 16-byte salt and the HMAC-SHA-256 of the PIN keyed with it, in base64', async () => {
    const { local } = await pinPage();
    await setPin('0427');
    const first = stored(local);
    assert.deepEqual(Object.keys(first), ['salt', 'hash', 'fails', 'until']);
    assert.deepEqual([first.salt.length, first.hash.length, first.fails, first.until], [24, 44, 0, 0]);
    const expected = createHmac('sha256', Buffer.from(first.salt, 'base64')).update('0427').digest('base64');
    assert.equal(first.hash, expected);
    assert.equal(await pinDigest('0427', first.salt), expected);
    await setPin('0427');
    assert.notEqual(stored(local).salt, first.salt);
    await assert.rejects(setPin('123'));
    await assert.rejects(setPin('12a4'));
  });

  it('that storage refuses is not reported as set: setPin rejects, and a PIN set before stays as it was', async () => {
    const { local } = await pinPage();
    await setPin('1234');
    const before = local.map.get(PIN_KEY);
    local.refuseWrites = true;
    await assert.rejects(setPin('5678'), { message: 'Could not save. Storage is unavailable.' });
    assert.equal(local.map.get(PIN_KEY), before);
    assert.equal(await checkPin('1234'), 'ok');
  });

  const records = [
    ['a full record', '{"salt":"c2FsdA==","hash":"aGFzaA==","fails":0,"until":0}', true],
    ['no hash', '{"salt":"c2FsdA=="}', false],
    ['an empty salt', '{"salt":"","hash":"aGFzaA=="}', false],
    ['a hash that is not text', '{"salt":"c2FsdA==","hash":1}', false],
    ['not JSON', 'salt', false],
    ['a list', '[1]', false],
    ['nothing', null, false],
  ];
  for (const [name, text, on] of records) {
    it(`${name} ${on ? 'is' : 'is not'} a PIN`, async () => {
      await pinPage(fakeLocalStorage(text === null ? {} : { [PIN_KEY]: text }));
      assert.equal(pinOn(), on);
      assert.equal(pinState() !== null, on);
    });
  }

  it('unreadable storage counts as no PIN; a try then lets the person in', async () => {
    const local = fakeLocalStorage({ [PIN_KEY]: '{"salt":"c2FsdA==","hash":"aGFzaA=="}' });
    local.refuseReads = true;
    await pinPage(local);
    assert.equal(pinOn(), false);
    assert.equal(await checkPin('0000'), 'ok');
  });
});

describe('checkPin', () => {
  it('takes four wrong tries, then waits 30 s, 60 s, … up to an hour; a try during a wait changes nothing', async () => {
    const { local, clock } = await pinPage();
    await setPin('1234');
    for (let i = 1; i <= 4; i++) assert.equal(await checkPin('0000'), 'wrong', `try ${i}`);
    const until = await checkPin('0000');
    assert.equal(until, clock.wall + 30000);
    clock.stepWall(10000);
    assert.equal(await checkPin('1234'), until, 'even the right PIN waits');
    assert.equal(stored(local).fails, 5);
    clock.stepWall(20000);
    assert.equal(await checkPin('0000'), clock.wall + 60000);
    const waits = [];
    for (let fails = 7; fails <= 13; fails++) {
      clock.stepWall(PIN_MAX_WAIT);
      waits.push((await checkPin('0000')) - clock.wall);
    }
    assert.deepEqual(waits, [120000, 240000, 480000, 960000, 1920000, 3600000, 3600000]);
  });

  it('a right PIN after three wrong ones lets in and resets the count', async () => {
    const { local } = await pinPage();
    await setPin('1234');
    for (let i = 0; i < 3; i++) await checkPin('9999');
    assert.equal(await checkPin('1234'), 'ok');
    assert.deepEqual([stored(local).fails, stored(local).until], [0, 0]);
  });

  it('keeps counting wrong tries and keeps a wait across a restart', async () => {
    const first = await pinPage();
    await setPin('1234');
    for (let i = 0; i < 4; i++) await checkPin('0000');
    const next = await pinPage(first.local, first.clock.wall + 1000);
    const until = await checkPin('0000');
    assert.equal(until, next.clock.wall + 30000, 'the fifth try, counted on from before the restart');
    const again = await pinPage(first.local, next.clock.wall + 5000);
    assert.equal(pinUntil(), until);
    assert.equal(await checkPin('1234'), until);
    again.clock.stepWall(25000);
    assert.equal(await checkPin('1234'), 'ok');
  });

  it('cuts a stored wait further ahead than an hour (a clock set back) to an hour, which then ends', async () => {
    const { local, clock } = await pinPage();
    await setPin('1234');
    local.map.set(PIN_KEY, JSON.stringify({ ...stored(local), fails: 6, until: clock.wall + 86400000 }));
    assert.equal(pinUntil(), clock.wall + PIN_MAX_WAIT);
    assert.equal(stored(local).until, clock.wall + PIN_MAX_WAIT, 'stored cut back');
    clock.stepWall(PIN_MAX_WAIT / 2);
    assert.equal(pinUntil(), clock.wall + PIN_MAX_WAIT / 2, 'the cut wait runs down rather than sliding');
    clock.stepWall(PIN_MAX_WAIT / 2);
    assert.equal(await checkPin('1234'), 'ok');
  });

  it('answers ok when no PIN is set, and treats a count that is not a number as none', async () => {
    const { local } = await pinPage();
    assert.equal(await checkPin('0000'), 'ok');
    await setPin('1234');
    local.map.set(PIN_KEY, JSON.stringify({ ...stored(local), fails: 'many' }));
    assert.equal(await checkPin('0000'), 'wrong');
    assert.equal(stored(local).fails, 1);
  });
});

describe('waitWords', () => {
  const cases = [[59200, '1 min'], [59000, '59 s'], [61000, '2 min'], [-5000, '1 s'], [1, '1 s'], [3600000, '60 min']];
  for (const [left, words] of cases) {
    it(`${left} ms left reads ${words}`, async () => {
      const { clock } = await pinPage();
      assert.equal(waitWords(clock.wall + left), words);
    });
  }
});

describe('locking', () => {
  it('with no PIN, locking by hand and a minute away do nothing', async () => {
    const v = await openVault({ accounts: [ACME] });
    await lockNow();
    await v.clock.advance(PIN_AWAY_MS * 5);
    await checkIdle();
    assert.deepEqual([S.pinLocked, v.seen.locks], [false, []]);
  });

  it('by hand: closes overlays, is locked before the clipboard is wiped, wipes it, then shows the PIN door', async () => {
    const v = await openVault({ accounts: [ACME] });
    await setPin('1234');
    await copyCode(S.accounts[0]);
    const order = [];
    setScreens({ closeOverlays: () => order.push('overlays') });
    v.host.bridge.clipboard.clear = async () => order.push(S.pinLocked ? 'wiped while locked' : 'wiped unlocked');
    await lockNow();
    assert.deepEqual(order, ['overlays', 'wiped while locked']);
    assert.deepEqual([S.pinLocked, S.clip.due, v.seen.locks], [true, 0, [['pin', '']]]);
    await lockNow();
    assert.equal(v.seen.locks.length, 1, 'already locked');
    assert.equal(S.codes.size, 1, 'the codes stay');
  });

  it('after a minute without input, on the monotonic clock; input counts however it was noted', async () => {
    const v = await openVault({ accounts: [ACME] });
    await setPin('1234');
    markActive();
    await v.clock.advance(PIN_AWAY_MS - 1);
    await checkIdle();
    assert.equal(S.pinLocked, false);
    await v.clock.advance(PIN_AWAY_MS / 2);
    S.lastActive = v.clock.now(); // an input handler writing the wall-clock time itself
    await v.clock.advance(PIN_AWAY_MS - 1);
    await checkIdle();
    assert.equal(S.pinLocked, false);
    await v.clock.advance(1);
    await checkIdle();
    assert.deepEqual(v.seen.locks, [['pin', '']]);
  });

  it('a system that slept locks at the next check: its wall clock moved on while the monotonic clock stood still', async () => {
    for (const asleep of [PIN_AWAY_MS, 8 * 3600000]) {
      const v = await openVault({ accounts: [ACME] });
      await setPin('1234');
      markActive();
      await v.clock.advance(1000);
      v.clock.stepWall(asleep); // Linux's monotonic clock does not count a suspend
      await checkIdle();
      assert.deepEqual([S.pinLocked, v.seen.locks], [true, [['pin', '']]], `asleep ${asleep} ms`);
    }
  });

  it('a system clock set back an hour cannot keep the vault unlocked', async () => {
    const v = await openVault({ accounts: [ACME] });
    await setPin('1234');
    markActive();
    v.clock.stepWall(-3600000);
    await v.clock.advance(PIN_AWAY_MS - 1);
    await checkIdle();
    assert.equal(S.pinLocked, false);
    await v.clock.advance(1);
    await checkIdle();
    assert.equal(S.pinLocked, true);
  });

  it('never locks behind another screen, a door already up, or with no vault', async () => {
    const v = await openVault({ accounts: [ACME] });
    await setPin('1234');
    markActive();
    await v.clock.advance(PIN_AWAY_MS);
    S.screen = 'lock';
    await checkIdle();
    assert.equal(S.pinLocked, false);
    S.screen = 'main';
    await checkIdle();
    assert.equal(S.pinLocked, true);
  });

  it('at start with a PIN set, the vault opens behind the PIN door', async () => {
    const v = await openVault({ accounts: [ACME] });
    await setPin('1234');
    const local = v.local;
    const next = await newPage({ local, idb: v.idb, host: v.host });
    installCore();
    await openHere();
    assert.deepEqual([S.pinLocked, next.seen.locks.at(-1)], [true, ['pin', '']]);
    assert.ok(S.unlocked);
  });
});

describe('forgotPin', () => {
  const ERASE = {
    title: 'Forgot your PIN?',
    body: 'Erases this PC’s offline vault. Its accounts can’t be recovered.',
    confirm: 'Erase vault',
    danger: true,
    typeWord: 'delete',
  };

  it('offline: asks with the typed word; no keeps everything, yes wipes the clipboard and erases the vault and PIN', async () => {
    const v = await openVault({ accounts: [ACME], answers: [false, true] });
    await setPin('1234');
    await copyCode(S.accounts[0]);
    assert.equal(await forgotPin(), false);
    assert.ok(v.local.map.has(VAULT_KEY) && pinOn());
    assert.equal(await forgotPin(), true);
    assert.deepEqual(v.seen.asks, [ERASE, ERASE]);
    assert.deepEqual([v.local.map.has(VAULT_KEY), pinOn(), S.unlocked, v.clip.text], [false, false, null, null]);
    assert.deepEqual(v.seen.locks.at(-1), ['signin', '']);
    assert.deepEqual(v.seen.toasts.at(-1), ['Vault erased', 'ok']);
  });

  it('signed in: the sign-out flow under the title “Forgot your PIN?”', async () => {
    const v = await openVault({ accounts: [ACME], answers: [false] });
    S.syncCred = { uid: 'u', email: 'me@example.com' };
    assert.equal(await forgotPin(), false);
    assert.equal(v.seen.asks[0].title, 'Forgot your PIN?');
    assert.equal(v.seen.asks[0].confirm, 'Sign out');
  });
});
