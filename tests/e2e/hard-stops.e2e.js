// Hard stops in the real program: killed (SIGKILL, with its web processes) at a random moment
// while it imports links and saves, then started again, over and over: the vault always opens,
// holding the accounts from before the import or every one it added, never fewer. Then the
// same profile on a full disk and on storage that refuses writes (tests/e2e/full-disk.e2e.js).
//   HARD_STOP_KILLS   how many kills in a row (default 20, a minute or two; HARD_STOP_KILLS=100 for the long run)
//   HARD_STOP_SEED    the seed of the moments (printed by each run, to replay one)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startApp, freshDirs } from './harness.js';
import { seedVault, storedAccounts, rfcAccounts } from './seed-vault.js';
import { importByPaste, vaultOpen, killHard, kills, rng, SAVE_STEPS } from './hard-stop.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

test(`killed at random moments while importing and saving, ${kills()} times in a row: the vault opens with every account from before, or with all it added`, { timeout: 60000 + kills() * 45000 }, async () => {
  const seed = Number(process.env.HARD_STOP_SEED) || Date.now() % 1e9;
  const random = rng(seed);
  console.log(`hard stops: ${kills()} kills, HARD_STOP_SEED=${seed}`);
  const dirs = freshDirs();
  let app = null;
  const outcomes = { before: 0, after: 0 };
  try {
    app = await startApp({ dirs, env: NO_KEYRING });
    await seedVault(app, rfcAccounts(2));
    let names = (await storedAccounts(app)).map((a) => a.issuer);
    for (let round = 1; round <= kills(); round++) {
      const added = [`Round ${round} A`, `Round ${round} B`, `Round ${round} Moved`];
      // Anywhere from before the press lands to well after the save has been written.
      const delay = Math.floor(random() * SAVE_STEPS);
      await importByPaste(app, added, () => killHard(app, delay));
      await app.close({ keepDirs: true });
      app = null;

      app = await startApp({ dirs, env: NO_KEYRING });
      assert.ok(await vaultOpen(app), `round ${round} (kill after ${delay} ms): the vault did not open by itself`);
      const now = (await storedAccounts(app)).map((a) => a.issuer);
      const after = [...names, ...added];
      const state = JSON.stringify(now) === JSON.stringify(names) ? 'before' : JSON.stringify(now) === JSON.stringify(after) ? 'after' : null;
      assert.ok(state, `round ${round} (kill after ${delay} ms): ${JSON.stringify(now)} is neither ${JSON.stringify(names)} nor that with ${JSON.stringify(added)}`);
      outcomes[state] += 1;
      names = now;
    }
    console.log(`hard stops: ${outcomes.before} kills before the save landed, ${outcomes.after} after`);
  } finally {
    await app?.close({ keepDirs: true });
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
