// Copying codes and setup links through the host, and the clipboard wipe 30
// seconds later on the monotonic clock.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { generateTotp } from '../../shared/totp/src/totp.js';
import { buildOtpauthUri } from '../../shared/totp/src/uri.js';
import { S } from '../../windows/panel/core/state.js';
import { copyCode, copySetupLink, flushClipboard, scheduleClipboardClear, writeClipboard } from '../../windows/panel/core/clipboard.js';
import { keptVault } from '../../windows/panel/core/vault-store.js';
import { readStoredEnvelope, savesSettled } from '../../windows/panel/core/save-queue.js';
import { flushClipboard as flushHook } from '../../windows/panel/core/core-hooks.js';
import { removeHost } from './support/fake-host.js';
import { openVault } from './support/open-vault.js';

const MINUTE = Date.UTC(2025, 0, 1, 12, 0, 0);
const ACME = { id: 'x', issuer: 'ACME', accountName: 'me', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30, updatedAt: 7 };
const BLOCKED = ['The clipboard is blocked.', 'err'];

const codeAt = async (t) => (await generateTotp(ACME, t)).code;

describe('copyCode', () => {
  it('puts the code on the clipboard, counts one use saved without a stamp or a sync, and wipes it 30 s later', async () => {
    const v = await openVault({ accounts: [ACME], wall: MINUTE });
    assert.equal(await copyCode(S.accounts[0]), true);
    assert.equal(v.clip.text, await codeAt(MINUTE));
    assert.deepEqual(v.calls.copied, ['x']);
    assert.deepEqual([S.accounts[0].uses, S.accounts[0].updatedAt], [1, 7]);
    await savesSettled();
    const stored = await keptVault(readStoredEnvelope());
    assert.deepEqual([stored.data.accounts[0].uses, stored.data.accounts[0].updatedAt], [1, 7]);
    await v.clock.advance(29999);
    assert.notEqual(v.clip.text, null);
    await v.clock.advance(1);
    assert.deepEqual([v.clip.text, S.clip.due, v.clip.clears], [null, 0, 1]);
  });

  it('copies a code whose step has passed only after making it again', async () => {
    const v = await openVault({ accounts: [ACME], wall: MINUTE + 29000 });
    await v.clock.advance(2000); // into the next step, before any beat
    await copyCode(S.accounts[0]);
    assert.equal(v.clip.text, await codeAt(MINUTE + 31000));
    assert.notEqual(v.clip.text, await codeAt(MINUTE));
  });

  it('reveals a hidden code on the first press and copies it on a later one within 10 s', async () => {
    const v = await openVault({ accounts: [ACME], ui: { hideCodes: true } });
    assert.equal(await copyCode(S.accounts[0]), false);
    assert.deepEqual([v.clip.writes, S.revealed.has('x')], [0, true]);
    await v.clock.advance(9000);
    assert.equal(await copyCode(S.accounts[0]), true);
    assert.equal(v.clip.writes, 1);
  });

  it('says it can’t make a code for an account without one', async () => {
    const v = await openVault({ accounts: [{ ...ACME, secret: '1' }, { ...ACME, id: 'n', issuer: '', secret: '1' }] });
    assert.equal(await copyCode(S.accounts[0]), false);
    S.codes.delete('n');
    assert.equal(await copyCode(S.accounts[1]), false);
    assert.deepEqual(v.seen.toasts, [['Can’t make a code for ACME.', 'err'], ['Can’t make a code for this account.', 'err']]);
    assert.equal(v.clip.writes, 0);
  });

  it('a failed write says the clipboard is blocked and counts no use, yet a wipe is due: the text may be there', async () => {
    const v = await openVault({ accounts: [ACME] });
    v.clip.writeFails = true;
    v.clip.text = 'what the failed write left';
    assert.equal(await copyCode(S.accounts[0]), false);
    assert.deepEqual(v.seen.toasts, [BLOCKED]);
    assert.equal('uses' in S.accounts[0], false);
    assert.deepEqual(v.calls.copied, []);
    await v.clock.advance(30000);
    assert.equal(v.clip.text, null);
  });

  it('a failed write with clearing off leaves a setup link’s pending wipe in place', async () => {
    const v = await openVault({ accounts: [ACME], answers: [true], ui: { clearClipboard: false } });
    await copySetupLink(S.accounts[0]);
    v.clip.writeFails = true;
    await copyCode(S.accounts[0]);
    await v.clock.advance(30000);
    assert.deepEqual([v.clip.text, v.clip.clears], [null, 1]);
  });

  it('without the host, nothing is copied and the clipboard is blocked', async () => {
    const v = await openVault({ accounts: [ACME] });
    removeHost();
    await assert.rejects(writeClipboard('x'));
    assert.equal(await copyCode(S.accounts[0]), false);
    assert.deepEqual(v.seen.toasts, [BLOCKED]);
  });
});

describe('the clipboard wipe', () => {
  it('restarts with every copy: only the last copy’s 30 s count', async () => {
    const v = await openVault({ accounts: [ACME] });
    await copyCode(S.accounts[0]);
    await v.clock.advance(20000);
    await copyCode(S.accounts[0]);
    await v.clock.advance(20000);
    assert.equal(v.clip.clears, 0);
    await v.clock.advance(10000);
    assert.equal(v.clip.clears, 1);
    assert.equal(v.clock.pending(), 0);
  });

  it('a copy with clearing off cancels the wipe still pending for a setup link copied before it', async () => {
    const v = await openVault({ accounts: [ACME], answers: [true] });
    await copySetupLink(S.accounts[0]);
    S.ui.clearClipboard = false;
    await copyCode(S.accounts[0]);
    assert.deepEqual([S.clip.due, v.clock.pending()], [0, 0]);
    await v.clock.advance(60000);
    assert.equal(v.clip.clears, 0);
  });

  it('is not held back by a system clock set back an hour: the wipe comes 30 s after the copy', async () => {
    const v = await openVault({ accounts: [ACME] });
    await copyCode(S.accounts[0]);
    v.clock.stepWall(-3600000);
    await flushClipboard(); // a window focus
    assert.equal(v.clip.clears, 0, 'not due yet');
    await v.clock.advance(30000);
    assert.equal(v.clip.text, null);
  });

  it('runs on the focus after the system slept: the wall clock moved on while the monotonic clock stood still', async () => {
    const v = await openVault({ accounts: [ACME], answers: [true] });
    await copySetupLink(S.accounts[0]);
    await v.clock.advance(5000);
    v.clock.stepWall(3600000); // Linux's monotonic clock does not count a suspend
    await flushClipboard(); // the window gets the focus back
    assert.deepEqual([v.clip.text, S.clip.due], [null, 0]);
  });

  it('runs on focus once due, even when its timer did not fire (a suspended page)', async () => {
    const v = await openVault({ accounts: [ACME] });
    await copyCode(S.accounts[0]);
    S.clip.timer = 0; // as if the timer were lost
    v.clock.mono += 31000;
    await flushClipboard();
    assert.equal(v.clip.text, null);
  });

  it('forced, it runs at once when one is pending, and does nothing when none is', async () => {
    const v = await openVault({ accounts: [ACME] });
    await flushHook(true);
    assert.equal(v.clip.clears, 0);
    await copyCode(S.accounts[0]);
    await flushHook(true);
    assert.deepEqual([v.clip.text, S.clip.due, v.clock.pending(), v.clip.clears], [null, 0, 0, 1]);
  });

  it('a wipe that fails stays due and is tried again by the next focus', async () => {
    const v = await openVault({ accounts: [ACME] });
    await copyCode(S.accounts[0]);
    v.clip.clearFails = true;
    await v.clock.advance(30000);
    assert.notEqual(S.clip.due, 0);
    assert.notEqual(v.clip.text, null);
    v.clip.clearFails = false;
    await flushClipboard();
    assert.deepEqual([v.clip.text, S.clip.due], [null, 0]);
  });

  it('a copy made while a wipe runs keeps its own wipe', async () => {
    const v = await openVault({ accounts: [ACME] });
    scheduleClipboardClear();
    let release;
    v.host.bridge.clipboard.clear = () => new Promise((resolve) => (release = resolve));
    const wiping = flushClipboard(true);
    await copyCode(S.accounts[0]);
    const due = S.clip.due;
    release();
    await wiping;
    assert.equal(S.clip.due, due);
    assert.equal(v.clock.pending(), 1);
  });
});

describe('copySetupLink', () => {
  it('asks first, copies the link even while the code is hidden, counts no use, and always wipes it', async () => {
    const v = await openVault({ accounts: [ACME], answers: [false, true], ui: { hideCodes: true, clearClipboard: false } });
    assert.equal(await copySetupLink(S.accounts[0]), false);
    assert.equal(v.clip.writes, 0);
    assert.equal(await copySetupLink(S.accounts[0]), true);
    assert.deepEqual(v.seen.asks[0], {
      title: 'Copy the setup link for ACME?',
      body: 'Anyone with this link can make ACME’s codes. The clipboard clears in 30 s.',
      confirm: 'Copy link',
    });
    assert.equal(v.clip.text, buildOtpauthUri(ACME));
    assert.deepEqual(v.seen.toasts, [['Setup link copied', 'ok']]);
    assert.equal('uses' in S.accounts[0], false);
    await v.clock.advance(30000);
    assert.equal(v.clip.text, null);
  });

  it('names the account by its name when it has no service; a failed write is blocked and still wiped', async () => {
    const v = await openVault({ accounts: [{ ...ACME, issuer: '' }], answers: [true], ui: { clearClipboard: false } });
    v.clip.writeFails = true;
    v.clip.text = 'left';
    assert.equal(await copySetupLink(S.accounts[0]), false);
    assert.equal(v.seen.asks[0].title, 'Copy the setup link for me?');
    assert.deepEqual(v.seen.toasts, [BLOCKED]);
    await v.clock.advance(30000);
    assert.equal(v.clip.text, null);
  });
});
