// Storage that cannot take a save, in the real program: the data folder on a small tmpfs that
// is then filled, or made read-only. The web view drops such writes without a word, so the
// program asks the host for room first: the import says "Could not save. Storage is
// unavailable.", the vault on disk and in memory stays as it was (nothing half-added), and once
// there is room again the next import is kept. Mounting needs root (as in CI); elsewhere these
// tests are skipped and say so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { openSync, writeSync, closeSync, unlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, freshDirs } from './harness.js';
import { seedVault, storedAccounts, rfcAccounts } from './seed-vault.js';
import { importByPaste, vaultOpen, toasts } from './hard-stop.js';
import { until } from './input.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
const REFUSED = 'Could not save. Storage is unavailable.';

function canMount() {
  if (process.getuid?.() !== 0) return false;
  const dirs = freshDirs();
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', dirs.data], { stdio: 'ignore' });
    execFileSync('umount', [dirs.data], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
}
const skip = canMount() ? false : 'mounting a small tmpfs as the data folder needs root';

/** Fills the file system of `dir` with one file, to the last byte; returns its path. */
function fill(dir) {
  const path = join(dir, 'filler');
  const fd = openSync(path, 'w');
  for (const size of [1 << 20, 1 << 16, 1 << 12, 1]) {
    const chunk = Buffer.alloc(size);
    try {
      for (;;) writeSync(fd, chunk);
    } catch {
      /* full at this size: go on smaller */
    }
  }
  closeSync(fd);
  return path;
}

const issuers = async (app) => (await storedAccounts(app)).map((a) => a.issuer);
const importSaid = (app) => app.evaluate(async () => document.querySelector('dialog.import[open] .err')?.textContent ?? null);

/**
 * A profile whose data folder is a 16 MiB tmpfs, with a vault of two accounts and two imported;
 * run(ctx) gets { dirs, app, restart, before }; everything is unmounted and removed afterwards.
 */
async function onSmallDisk(run) {
  const dirs = freshDirs();
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=16m,mode=0700', 'tmpfs', dirs.data]);
  const ctx = { dirs, app: null };
  ctx.restart = async () => {
    await ctx.app.close({ keepDirs: true });
    ctx.app = await startApp({ dirs, env: NO_KEYRING });
    assert.ok(await vaultOpen(ctx.app), 'the vault did not open by itself');
  };
  try {
    ctx.app = await startApp({ dirs, env: NO_KEYRING });
    await seedVault(ctx.app, rfcAccounts(2));
    await importByPaste(ctx.app, ['Pre A', 'Pre M']);
    await until(() => toasts(ctx.app), (t) => t.includes('Added 2 accounts'), 'the first import');
    ctx.before = await issuers(ctx.app);
    await run(ctx);
  } finally {
    await ctx.app?.close({ keepDirs: true });
    execFileSync('umount', ['-l', dirs.data], { stdio: 'ignore' });
    rmSync(dirs.base, { recursive: true, force: true });
  }
}

test('a full disk: the import says it could not save, the vault keeps what it had, and an import once there is room is kept', { skip, timeout: 300000 }, () =>
  onSmallDisk(async (ctx) => {
    const filler = fill(ctx.dirs.data);
    await importByPaste(ctx.app, ['Full A', 'Full M']);
    assert.equal(await until(() => importSaid(ctx.app), Boolean, 'the refusal'), REFUSED);
    assert.ok((await toasts(ctx.app)).includes(REFUSED));
    assert.deepEqual(await issuers(ctx.app), ctx.before, 'the refused import reached the disk');

    unlinkSync(filler);
    await importByPaste(ctx.app, ['Room A', 'Room M']);
    await until(() => toasts(ctx.app), (t) => t.includes('Added 2 accounts'), 'the import once there is room');
    await ctx.restart();
    assert.deepEqual(await issuers(ctx.app), [...ctx.before, 'Room A', 'Room M']);

    // Full again, and the program started anew on it: the vault still opens, as it was.
    const again = fill(ctx.dirs.data);
    await ctx.restart();
    assert.deepEqual(await issuers(ctx.app), [...ctx.before, 'Room A', 'Room M']);
    unlinkSync(again);
  }));

// Known fault, left open: on a read-only data folder the web view cannot open its storage at all
// (its database needs a writable journal beside it), so the page finds no vault and shows the
// first-start door, offering a new one, instead of opening the vault or saying it cannot. The
// vault on disk is untouched (nothing can be written), and opens again once writes go through.
const READ_ONLY_START = 'the web view reads no storage from a read-only folder: the first-start door shows';

test('storage that refuses writes (a read-only data folder): the vault opens, the import says it could not save, nothing is lost', { skip, todo: skip ? false : READ_ONLY_START, timeout: 300000 }, () =>
  onSmallDisk(async (ctx) => {
    // A mounted folder can only be made read-only while nothing holds a file in it open for
    // writing: the program is started anew on it.
    await ctx.app.close({ keepDirs: true });
    ctx.app = null;
    execFileSync('mount', ['-o', 'remount,ro', ctx.dirs.data]);
    try {
      ctx.app = await startApp({ dirs: ctx.dirs, env: NO_KEYRING });
      assert.ok(await vaultOpen(ctx.app), 'the vault did not open on read-only storage');
      assert.deepEqual(await issuers(ctx.app), ctx.before);
      await importByPaste(ctx.app, ['Locked A', 'Locked M']);
      assert.equal(await until(() => importSaid(ctx.app), Boolean, 'the refusal'), REFUSED);
      await ctx.app.close({ keepDirs: true });
      ctx.app = null;
    } finally {
      await ctx.app?.close({ keepDirs: true });
      ctx.app = null;
      execFileSync('mount', ['-o', 'remount,rw', ctx.dirs.data]);
    }
    ctx.app = await startApp({ dirs: ctx.dirs, env: NO_KEYRING });
    assert.ok(await vaultOpen(ctx.app), 'the vault did not open once writes go through again');
    assert.deepEqual(await issuers(ctx.app), ctx.before);
  }));
