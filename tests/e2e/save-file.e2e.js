// dialog|save_file: the desktop's save dialog writes the page's text through a temporary file
// and a rename, mode 0600. Test builds may answer the dialog from QUORVANE_TEST_SAVE_PATH; the
// real dialog is driven too, with real key presses (xdotool) on a private X display.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { eventually } from './desktop.js';

const BACKUP = '{"format":"quorvane-backup","version":1,"data":"c2VhbGVk"}\n';

function save(app, args) {
  return app.evaluate(
    async (args) => window.__QUORVANE__.invoke('dialog|save_file', args).then((ok) => ({ ok }), (err) => ({ err })),
    args,
  );
}

const mode = (path) => statSync(path).mode & 0o777;

test('the chosen path gets exactly the text, mode 0600, through a rename; Cancel writes nothing', { timeout: 90000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-save-'));
  const target = join(folder, 'Quorvane backup.quorvane');
  try {
    const start = (chosen) => startApp({ env: { QUORVANE_TEST_SAVE_PATH: chosen } });
    let app = await start(target);
    try {
      assert.deepEqual(await save(app, { name: 'Quorvane backup.quorvane', text: BACKUP }), { ok: true });
      assert.equal(readFileSync(target, 'utf8'), BACKUP);
      assert.equal(mode(target), 0o600);
      // An existing file is replaced whole, and private afterwards.
      writeFileSync(target, 'an older, longer backup that must not shine through at the end\n');
      chmodSync(target, 0o644);
      assert.deepEqual(await save(app, { name: 'x.quorvane', text: 'new' }), { ok: true });
      assert.equal(readFileSync(target, 'utf8'), 'new');
      assert.equal(mode(target), 0o600);
      assert.deepEqual(readdirSync(folder), ['Quorvane backup.quorvane'], 'no temporary file left');
      for (const [args, key] of [[{ text: 'x' }, 'name'], [{ name: 'a', text: 5 }, 'text']]) {
        assert.match((await save(app, args)).err, new RegExp(`^invalid args \`${key}\` for command \`dialog\\|save_file\``));
      }
      assert.equal(readFileSync(target, 'utf8'), 'new');
    } finally {
      await app.close();
    }

    app = await start(join(folder, 'missing', 'b.quorvane'));
    try {
      assert.deepEqual(await save(app, { name: 'b.quorvane', text: BACKUP }), { err: 'Could not save the file: No such file or directory' });
    } finally {
      await app.close();
    }

    app = await start(''); // Cancel
    try {
      assert.deepEqual(await save(app, { name: 'c.quorvane', text: BACKUP }), { ok: false });
      assert.deepEqual(readdirSync(folder), ['Quorvane backup.quorvane']);
    } finally {
      await app.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the desktop's save dialog suggests the name, confirms an overwrite, and Escape cancels", { timeout: 120000 }, async () => {
  const display = await startDisplay();
  const env = { ...process.env, ...display.env };
  const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env, encoding: 'utf8' }).trim();
  const app = await startApp({ env: display.env });
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-save-'));
  /** Starts a save and waits for the dialog; resolves to its window and the pending answer. */
  const open = async (name) => {
    await app.evaluate(async (name, text) => {
      window.__saved = window.__QUORVANE__.invoke('dialog|save_file', { name, text }).then((ok) => ({ ok }), (err) => ({ err }));
    }, name, BACKUP);
    const find = () => spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Save$'], { env, encoding: 'utf8' }).stdout.trim();
    const id = await eventually(async () => find(), Boolean);
    assert.ok(id, 'the save dialog shows');
    await sleep(500);
    xdotool('windowfocus', '--sync', id.split('\n')[0]);
    return id;
  };
  const answer = () => app.evaluate(async () => window.__saved);
  try {
    await open('Quorvane backup 2026-12-17.quorvane');
    // The name field holds the suggestion, selected: copy it out through the clipboard.
    xdotool('key', 'ctrl+a', 'ctrl+c');
    await sleep(300);
    const copied = spawnSync('xclip', ['-selection', 'clipboard', '-o'], { env, encoding: 'utf8', timeout: 5000 }).stdout;
    assert.equal(copied, 'Quorvane backup 2026-12-17.quorvane');
    xdotool('key', 'Escape');
    assert.deepEqual(await answer(), { ok: false });
    await eventually(async () => spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Save$'], { env }).status !== 0, Boolean);

    const target = join(folder, 'kept.quorvane');
    writeFileSync(target, 'old');
    await open('kept.quorvane');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', target);
    xdotool('key', 'Return');
    await sleep(1000); // the overwrite question
    assert.equal(readFileSync(target, 'utf8'), 'old', 'nothing written before the overwrite is confirmed');
    xdotool('key', 'Return'); // Replace is its default
    assert.deepEqual(await answer(), { ok: true });
    assert.equal(readFileSync(target, 'utf8'), BACKUP);
    assert.equal(mode(target), 0o600);
  } finally {
    await app.close();
    display.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
