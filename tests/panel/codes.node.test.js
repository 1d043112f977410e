// Live codes: the beat remakes only the codes whose step changed, forced
// passes are never lost, hidden codes are revealed for 10 seconds.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { generateTotp } from '../../shared/totp/src/totp.js';
import { S } from '../../windows/panel/core/state.js';
import { tick, reveal, isMasked, currentEntry } from '../../windows/panel/core/codes.js';
import { wipeMemory } from '../../windows/panel/core/wipe.js';
import { setScreens } from '../../windows/panel/core/index.js';
import { openVault } from './support/open-vault.js';

const MINUTE = Date.UTC(2025, 0, 1, 12, 0, 0); // the start of a minute
const A30 = { id: 'a30', issuer: 'Thirty', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 };
const A60 = { id: 'a60', issuer: 'Sixty', secret: 'GEZDGNBVGY3TQOJQ', algorithm: 'SHA256', digits: 8, period: 60 };
const A45 = { id: 'a45', issuer: 'Odd', secret: 'MFRGGZDFMZTWQ2LK', algorithm: 'SHA512', digits: 6, period: 45 };
const BAD = { id: 'bad', issuer: 'Broken', secret: 'NOT BASE32!', algorithm: 'SHA1', digits: 6, period: 30 };

const code = async (account, t) => (await generateTotp(account, t)).code;

/** Counts the codes made for each account by wrapping the entries S.codes receives. */
function countStores() {
  const counts = {};
  const set = S.codes.set.bind(S.codes);
  S.codes.set = (id, entry) => {
    counts[id] = (counts[id] ?? 0) + 1;
    return set(id, entry);
  };
  return counts;
}

/**
 * Puts a Web Crypto in place whose HMACs are answered by the platform's own,
 * but only once the test releases them (`held`, in the order they were asked).
 */
function holdHmacs() {
  const real = globalThis.crypto;
  const held = [];
  const subtle = {
    importKey: (...args) => real.subtle.importKey(...args),
    sign: (...args) =>
      new Promise((resolve, reject) => held.push(() => real.subtle.sign(...args).then(resolve, reject))),
  };
  const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  const fake = { subtle, getRandomValues: (bytes) => real.getRandomValues(bytes) };
  Object.defineProperty(globalThis, 'crypto', { value: fake, configurable: true, enumerable: true });
  const restore = () => Object.defineProperty(globalThis, 'crypto', descriptor);
  return { held, restore };
}

/** Lets the event loop run until `done()` holds, for at most a few seconds. */
async function until(done) {
  for (let i = 0; i < 400 && !done(); i++) await new Promise((resolve) => setTimeout(resolve, 5));
}

describe('tick', () => {
  it('asks for every code of a pass at once, then stores the entries in list order and paints once', async () => {
    const v = await openVault({ accounts: [A30, BAD, A60, A45], wall: MINUTE + 7000, ui: { showNext: true } });
    const effects = [];
    const set = S.codes.set.bind(S.codes);
    S.codes.set = (id, entry) => effects.push(id) && set(id, entry);
    setScreens({ paintCodes: () => effects.push('paint') });
    const hmacs = holdHmacs();
    const pass = tick(true);
    try {
      await until(() => hmacs.held.length === 6);
      assert.equal(hmacs.held.length, 6, 'the current and next codes of all three good accounts are asked for together');
      assert.deepEqual(effects, [], 'nothing stored before the codes are made');
    } finally {
      hmacs.restore();
      for (const release of hmacs.held.reverse()) release(); // the last asked is answered first
      await pass;
    }
    assert.deepEqual(effects, ['a30', 'bad', 'a60', 'a45', 'paint']);
    const at = v.clock.wall;
    for (const account of [A30, A60, A45]) {
      const expected = { ...(await generateTotp(account, at)), next: await code(account, at + account.period * 1000) };
      assert.deepEqual(S.codes.get(account.id), expected, account.id);
    }
    assert.deepEqual(S.codes.get('bad'), { error: 'Invalid base32 character: "!".', counter: Math.floor(at / 30000) });
  });


  it('imports each account\'s key once while its record lives, and again for a changed secret or a new record', async () => {
    const v = await openVault({ accounts: [A30, A60], wall: MINUTE + 7000, ui: { showNext: true } });
    const real = globalThis.crypto;
    const imports = [];
    const subtle = {
      importKey: (...args) => imports.push(args[2].hash) && real.subtle.importKey(...args),
      sign: (...args) => real.subtle.sign(...args),
    };
    const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    Object.defineProperty(globalThis, 'crypto', { value: { subtle, getRandomValues: (b) => real.getRandomValues(b) }, configurable: true, enumerable: true });
    try {
      await tick(true);
      await v.clock.advance(60000);
      await tick();
      assert.deepEqual(imports, [], 'passes over the same records import nothing');
      const kept = new Map(S.codes);
      const changed = S.accounts.find((a) => a.id === 'a30');
      changed.secret = A45.secret;
      S.accounts[1] = { ...S.accounts[1] }; // a record replaced, as a sync does
      await tick(true);
      assert.deepEqual(imports.sort(), ['SHA-1', 'SHA-256']);
      Object.defineProperty(globalThis, 'crypto', descriptor);
      const at = v.clock.wall;
      for (const account of [A30, A60]) {
        assert.deepEqual(kept.get(account.id), { ...(await generateTotp(account, at)), next: await code(account, at + account.period * 1000) });
      }
      assert.equal(S.codes.get('a30').code, await code({ ...A30, secret: A45.secret }, at));
      assert.equal(S.codes.get('a60').code, await code(A60, at));
    } finally {
      Object.defineProperty(globalThis, 'crypto', descriptor);
    }
  });

  it('at the start of a minute remakes both a 30 s and a 60 s code; 30 s later only the 30 s one', async () => {
    const v = await openVault({ accounts: [A30, A60], wall: MINUTE - 1000 });
    const counts = countStores();
    await v.clock.advance(1000);
    await tick();
    assert.deepEqual(counts, { a30: 1, a60: 1 });
    assert.equal(S.codes.get('a60').code, await code(A60, MINUTE));
    await v.clock.advance(29000);
    await tick();
    assert.deepEqual(counts, { a30: 1, a60: 1 }, 'nothing changed within the step');
    assert.equal(v.calls.paints, 1, 'painted once for the pass that stored, never for an idle one');
    await v.clock.advance(1000);
    await tick();
    assert.deepEqual(counts, { a30: 2, a60: 1 });
    assert.equal(S.codes.get('a30').code, await code(A30, MINUTE + 30000));
  });

  it('stores the engine’s entry, with the next code when it is shown and \'\' when not', async () => {
    const v = await openVault({ accounts: [A30, A60], wall: MINUTE + 12345 });
    const entry = S.codes.get('a60');
    assert.deepEqual(entry, { ...(await generateTotp(A60, MINUTE + 12345)), next: '' });
    S.ui.showNext = true;
    await tick(true);
    assert.equal(S.codes.get('a30').next, await code(A30, v.clock.wall + 30000));
    assert.equal(S.codes.get('a60').next, await code(A60, v.clock.wall + 60000));
  });

  it('keeps an account whose code cannot be made as its reason, tried again only at its next step or when forced', async () => {
    const v = await openVault({ accounts: [BAD, A30], wall: MINUTE });
    assert.deepEqual(S.codes.get('bad'), { error: 'Invalid base32 character: "!".', counter: MINUTE / 30000 });
    const counts = countStores();
    await v.clock.advance(5000);
    await tick();
    assert.deepEqual(counts, {});
    await tick(true);
    assert.deepEqual(counts, { bad: 1, a30: 1 });
    await v.clock.advance(25000);
    await tick();
    assert.deepEqual(counts, { bad: 2, a30: 2 });
  });

  it('makes codes for digits and period kept as texts (a restored or synced record)', async () => {
    await openVault({ accounts: [{ ...A60, id: 't', digits: '8', period: '60' }], wall: MINUTE });
    assert.equal(S.codes.get('t').code, await code(A60, MINUTE));
  });

  it('drops a plain beat during a pass, but runs one more forced pass after it for any forced calls, awaited by them', async () => {
    const v = await openVault({ accounts: [A30, A60], wall: MINUTE });
    const counts = countStores();
    const first = tick(true);
    const beat = tick();
    const forced = [tick(true), tick(true)];
    assert.equal(forced[0], forced[1], 'many forced calls share one follow-up');
    S.ui.showNext = true; // changed while the first pass runs: only the follow-up sees it
    await beat;
    await Promise.all(forced);
    await first;
    assert.deepEqual(counts, { a30: 2, a60: 2 });
    assert.equal(S.codes.get('a30').next, await code(A30, v.clock.wall + 30000));
  });

  it('stores nothing for an account removed or a vault closed during the pass', async () => {
    await openVault({ accounts: [A30, A60], wall: MINUTE });
    const pass = tick(true);
    S.accounts.splice(1, 1);
    S.codes.delete('a60');
    await pass;
    assert.deepEqual([...S.codes.keys()], ['a30']);
    const closing = tick(true);
    wipeMemory();
    await closing;
    assert.equal(S.codes.size, 0);
    await tick(true); // no vault: nothing
    assert.equal(S.codes.size, 0);
  });

  it('remakes a code whose step has passed before it is handed out', async () => {
    const v = await openVault({ accounts: [A30], wall: MINUTE });
    const shown = S.codes.get('a30');
    await v.clock.advance(30000); // no beat ran
    const entry = await currentEntry(S.accounts[0]);
    assert.notEqual(entry.counter, shown.counter);
    assert.equal(entry.code, await code(A30, MINUTE + 30000));
    assert.equal(S.codes.get('a30'), entry);
    assert.equal(v.calls.paints, 1);
    assert.equal(await currentEntry(S.accounts[0]), entry, 'a current entry is handed out as it is');
  });
});

describe('reveal', () => {
  it('shows a hidden code for 10 seconds, again from the start when revealed again', async () => {
    const v = await openVault({ accounts: [A30], ui: { hideCodes: true } });
    const account = S.accounts[0];
    assert.equal(isMasked(account), true);
    reveal(account);
    assert.deepEqual([isMasked(account), v.calls.paints], [false, 1]);
    await v.clock.advance(6000);
    reveal(account);
    await v.clock.advance(9999);
    assert.equal(isMasked(account), false);
    await v.clock.advance(1);
    assert.deepEqual([isMasked(account), v.calls.paints, v.clock.pending()], [true, 3, 0]);
    S.ui.hideCodes = false;
    assert.equal(isMasked(account), false);
  });
});
