// The PIN in the real program: set, then at the next start the vault opens
// behind the PIN door; wrong tries are counted across restarts and the
// wait they earn survives one too.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startApp, freshDirs } from './harness.js';

const ENTRY = 'tests/e2e/pages/accounts-entry.js';

async function start(dirs) {
  const app = await startApp({ dirs });
  await app.loadModule(ENTRY);
  const booted = await app.evaluate(async () => __test__.boot());
  return { app, booted };
}

const tryPin = (app, pin) => app.evaluate(async (p) => __test__.tryPin(p), pin);

test('a PIN set here guards the vault at the next start, and counts wrong tries across restarts', { timeout: 180000 }, async () => {
  const dirs = freshDirs();
  try {
    const first = await start(dirs);
    assert.equal((await first.app.evaluate(async () => __test__.useOffline())).screen, 'main');
    const set = await first.app.evaluate(async () => __test__.setPinNow('2468'));
    assert.deepEqual(Object.keys(JSON.parse(set.pin)), ['salt', 'hash', 'fails', 'until']);
    const locked = await first.app.evaluate(async () => __test__.lock());
    assert.deepEqual([locked.pinLocked, locked.locks.at(-1)], [true, ['pin', '']]);
    for (let i = 0; i < 3; i++) assert.equal((await tryPin(first.app, '0000')).result, 'wrong');
    await first.app.close({ keepDirs: true });

    const second = await start(dirs);
    assert.deepEqual([second.booted.pinLocked, second.booted.locks], [true, [['pin', '']]]);
    assert.deepEqual(second.booted.accounts, []);
    assert.equal((await tryPin(second.app, '0000')).result, 'wrong', 'the fourth wrong try');
    const fifth = await tryPin(second.app, '0000');
    assert.equal(typeof fifth.result, 'number', 'the fifth waits');
    assert.ok(Math.abs(fifth.result - fifth.now - 30000) < 2000);
    assert.equal(JSON.parse(fifth.pin).fails, 5);
    await second.app.close({ keepDirs: true });

    const third = await start(dirs);
    try {
      assert.equal(third.booted.pinLocked, true);
      // The wall clock back at a second after the fifth try: a restart on a loaded machine may
      // take longer than the wait itself.
      await third.app.evaluate(async (at) => __test__.skipAhead(at - Date.now()), fifth.now + 1000);
      const during = await tryPin(third.app, '2468');
      assert.equal(during.result, fifth.result, 'the wait outlived the restart; even the right PIN waits');
      assert.equal(JSON.parse(during.pin).fails, 5);
      await third.app.evaluate(async () => __test__.skipAhead(31000));
      const right = await tryPin(third.app, '2468');
      assert.deepEqual([right.result, right.screen, right.pinLocked, JSON.parse(right.pin).fails], ['ok', 'main', false, 0]);
    } finally {
      await third.app.close({ keepDirs: true });
    }
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
