// Record sync: every account of the open vault (samples excepted), every
// deletion and the group list travel to the account's records collection as
// one sealed record each, and what other devices wrote comes back. One run
// at a time (syncNow); the sidebar's badge turns while it runs.
//
// A record that does not open, or that the cloud refuses, is skipped and its
// sentence shown; the run goes on with the others, so one bad record never
// holds every later run up.

import { planSync, sealJson, openJson } from '../../../shared/vault/src/vault.js';
import {
  S, now, later, vaultGen, persist, render, renderSync, openJoin, toast, tick, setCloud, scheduleSync, syncReady, errorText,
} from '../core/index.js';
import {
  db, userPath, sv, iv, bv, listDocs, syncMessage, pushAllDue, pushAllDone, OFFLINE, SIGNED_OUT, SIGNED_OUT_CODES,
} from './transport.js';
import { settleMeta } from './vault-key.js';
import { GROUPS_ID, CANNOT_PUSH, remoteRecord, localRecords, recordIdOk, boxFits, stillWanted, syncedWords } from './sync-plan.js';
import { takeAccount, takeDeletion, takeGroups } from './sync-apply.js';

/**
 * Every record of the account's collection, as remote SyncRecords with their
 * boxes. A page that is no object, a page token that repeats, or pages
 * without end fail the listing.
 */
export async function remoteRecords() {
  return (await listDocs(userPath('records'))).map(remoteRecord);
}

// The run was overtaken: the vault in memory was forgotten or replaced, or
// another account signed in (or none). It ends quietly; the next run starts afresh.
const OVERTAKEN = Symbol('overtaken');

// Failures that every later call of the run would meet too: the run stops
// there and the rest wait. Any other failure of one write is that record's.
const STOP_WORDS = [OFFLINE, SIGNED_OUT, 'invalid authentication credentials', ...SIGNED_OUT_CODES];
const stopsRun = (error) => {
  const text = errorText(error);
  return STOP_WORDS.some((word) => text.includes(word));
};

/** The record's fields as the cloud stores them. */
function recordFields(box, record) {
  return { nonce: sv(box.nonce), ct: sv(box.ct), updatedAt: iv(record.updatedAt), deleted: bv(record.deleted) };
}

/**
 * Takes the pulled records into memory, one at a time. A box that does not
 * open skips that record (its sentence is kept); a record that opens to
 * something else is skipped silently.
 * @returns {Promise<number>} how many records changed the vault in memory
 */
async function pull(records, run) {
  let changes = 0;
  for (const record of records) {
    run.check();
    try {
      let changed;
      if (record.deleted && record.id !== GROUPS_ID) changed = takeDeletion(record);
      else {
        const opened = await openJson(run.open, record.box);
        run.check();
        if (record.id === GROUPS_ID) changed = takeGroups(record, opened);
        else {
          const taken = takeAccount(record, opened);
          changed = taken.changed;
          if (taken.sends) run.sends = true;
        }
      }
      if (changed) changes += 1;
    } catch (error) {
      if (error === OVERTAKEN) throw error;
      run.skip(syncMessage(error));
    }
  }
  return changes;
}

/**
 * Seals and writes this device's records, each write awaited before the
 * next. True when every record went up (none was skipped).
 */
async function push(records, run) {
  let all = true;
  for (const record of records) {
    run.check();
    if (!stillWanted(record)) continue;
    const box = record.deleted ? { nonce: '', ct: '' } : await sealJson(run.open, record.account);
    run.check();
    if (!recordIdOk(record.id) || !boxFits(box)) {
      run.skip(CANNOT_PUSH);
      all = false;
      continue;
    }
    try {
      await db('PATCH', userPath('records', record.id), { fields: recordFields(box, record) });
    } catch (error) {
      if (stopsRun(error)) throw error;
      run.skip(syncMessage(error));
      all = false;
    }
  }
  return all;
}

/**
 * What this run pushes: the plan's push; or, once after this device's vault
 * key changed, every local record the run did not pull (the cloud's copies of
 * equal stamps were sealed under another key).
 */
function toPush(plan, local, full) {
  if (!full) return plan.push;
  const pulled = new Set(plan.pull.map((record) => record.id));
  return local.filter((record) => !pulled.has(record.id));
}

/** One sync run's watch over what it started with, and the first sentence of a skipped record. */
function startRun() {
  const state = S.sync;
  const gen = vaultGen();
  // The account, not the sign-in object: a refresh that hands out a new
  // refresh token replaces that object in the middle of a run.
  const uid = S.syncCred?.uid;
  return {
    state,
    open: null,
    skipped: '',
    sends: false,
    check() {
      if (S.sync !== state || vaultGen() !== gen || S.syncCred?.uid !== uid || !S.unlocked) throw OVERTAKEN;
      if (this.open && S.unlocked.vmk !== this.open.vmk) throw OVERTAKEN;
    },
    skip(sentence) {
      if (!this.skipped) this.skipped = sentence;
    },
  };
}

/**
 * One sync run; it never rejects: a failure ends up in S.sync.error.
 * manual: a person asked (toasts; the join dialog opens whenever needed).
 * quiet: the join dialog never opens by itself. poll: no badge turn.
 */
export async function syncNow({ manual = false, quiet = false, poll = false } = {}) {
  if (!syncReady() || S.sync.busy) return;
  const run = startRun();
  const { state } = run;
  state.busy = true;
  if (!poll) turnBadge();
  renderSync();
  try {
    const same = await settleMeta();
    run.check();
    if (!same) {
      if (manual || (!quiet && !S.pinLocked && !state.asked)) {
        state.asked = true;
        openJoin();
      }
      return;
    }
    const remote = await remoteRecords();
    run.check();
    run.open = S.unlocked;
    const full = pushAllDue();
    const local = localRecords();
    const plan = planSync(local, remote, now());
    const changes = await pull(plan.pull, run);
    if (changes) {
      await persist();
      run.check();
      render();
      await tick(true);
    }
    const allUp = await push(toPush(plan, local, full), run);
    run.check();
    if (full && allUp) pushAllDone(run.open.vmk);
    state.lastSync = now();
    state.error = run.skipped;
    if (manual) {
      if (changes) toast(syncedWords(changes));
      if (run.skipped) toast(run.skipped, 'err');
      else if (!changes) toast('Everything is in sync');
    }
  } catch (error) {
    if (error !== OVERTAKEN) {
      state.error = syncMessage(error);
      if (manual) toast(state.error, 'err');
    }
  } finally {
    state.busy = false;
    renderSync();
  }
  // Deletions this run made (the same account kept once) go out with the next.
  if (run.sends && S.sync === state) scheduleSync();
}

const TURN_MS = 1000;
const TURN_SPREAD_MS = 500;
const TURN_AGAIN_MS = 200;

/**
 * Turns the sync badge for 1 to 1.5 seconds, or, while a first run fills an
 * empty vault, until that run ends.
 */
export function turnBadge() {
  const state = S.sync;
  if (state.turning) return;
  state.turning = true;
  const check = () => {
    if (S.sync === state && state.busy && S.accounts.length === 0) {
      later(check, TURN_AGAIN_MS);
      return;
    }
    state.turning = false;
    renderSync();
  };
  later(check, TURN_MS + Math.random() * TURN_SPREAD_MS);
}

/** The sidebar shows "Syncing": the badge turns, and no problem waits to be shown (unless a run is under way). */
export function badgeTurns() {
  const { turning, busy, error, join } = S.sync;
  return !!turning && (busy || (!error && !join));
}

setCloud({ syncNow, turnBadge, badgeTurns });
