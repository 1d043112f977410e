// One running Quorvane per profile: a second launch hands over to the running program and ends
// without a window, whatever runtime folder its environment names; the running program brings
// its window back. The hand-over socket takes nothing else: other tags, garbage, oversized or
// silent clients leave it unharmed, and a program out of descriptors waits without spinning.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp, freshDirs } from './harness.js';
import { eventually, launch, windowsOf } from './desktop.js';

const LOCK = 'dev.quorvane.desktop-sim';
const SOCKET = 'dev.quorvane.desktop-siw';

function windowState(app) {
  return app.evaluate(async () => ({
    minimized: await window.__QUORVANE__.invoke('window|is_minimized'),
    focused: await window.__QUORVANE__.invoke('window|is_focused'),
    focusArrived: window.__focusArrived ?? false,
    marker: window.__handOverMarker ?? null,
  }));
}

async function minimize(app) {
  await app.evaluate(async () => window.__QUORVANE__.window.minimize());
  const state = await eventually(() => windowState(app), (s) => s.minimized && !s.focused);
  assert.equal(state.minimized, true, 'the window manager minimised the window');
  // The focus that comes back is recorded: another test's window that opens on the shared
  // display a moment later may take it away again.
  await app.evaluate(async () => {
    window.__focusArrived = false;
    window.addEventListener('focus', () => (window.__focusArrived = true), { once: true });
  });
}

/** A second launch (with `env` over the folders' variables) ends with exit code 0 without showing a window. */
async function handOver(dirs, args, env = {}) {
  const second = await launch(dirs, args, { env, stopOnWindow: true });
  assert.deepEqual({ code: second.code, windows: second.windows }, { code: 0, windows: [] }, second.stderr);
}

async function assertBroughtBack(app) {
  const state = await eventually(() => windowState(app), (s) => !s.minimized && (s.focused || s.focusArrived));
  assert.equal(state.minimized, false);
  assert.ok(state.focused || state.focusArrived, 'the window got the focus');
  return state;
}

function frame(tag, length, payload = Buffer.alloc(0)) {
  const header = Buffer.alloc(8);
  header.writeUInt32LE(tag, 0);
  header.writeUInt32LE(length, 4);
  return Buffer.concat([header, payload]);
}

/** A well-formed hand-over whose payload is `size` bytes, its zero byte last. */
function handOverFrame(size) {
  const payload = Buffer.alloc(size, 0x78);
  payload.write('/tmp|', 0);
  payload[size - 1] = 0;
  return frame(1542, size, payload);
}

/**
 * A raw client on the hand-over socket: sends `bytes` (then half-closes when `end`), and
 * reports what came back and whether the program closed the connection within `waitMs`.
 */
function rawClient(path, bytes, { end = false, waitMs = 5000 } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(path);
    const received = [];
    const timer = setTimeout(() => {
      socket.destroy();
      resolve({ answer: Buffer.concat(received).toString('hex'), closedByProgram: false });
    }, waitMs);
    socket.on('data', (chunk) => received.push(chunk));
    socket.on('error', (error) => {
      // The program may reset a connection it drops while we still write.
      if (error.code !== 'ECONNRESET' && error.code !== 'EPIPE') reject(error);
    });
    socket.on('close', () => {
      clearTimeout(timer);
      resolve({ answer: Buffer.concat(received).toString('hex'), closedByProgram: true });
    });
    socket.on('connect', () => {
      if (bytes.length) socket.write(bytes);
      if (end) socket.end();
    });
  });
}

test('a second launch ends with exit code 0 without a window and brings the minimised window back, focused', { timeout: 90000 }, async () => {
  const app = await startApp();
  try {
    const runtime = app.dirs.runtime;
    assert.ok(existsSync(join(runtime, LOCK)) && existsSync(join(runtime, SOCKET)));
    await app.evaluate(async () => (window.__handOverMarker = 'same page'));
    await minimize(app);
    // Arguments with "|", and one longer than a hand-over carries, change nothing.
    await handOver(app.dirs, ['--from-test', 'a|b|', '|', 'x'.repeat(100000)]);
    assert.equal((await assertBroughtBack(app)).marker, 'same page');
    assert.deepEqual(windowsOf(app.pid()).length, 1);

    // Again, from another working directory: still one window, back each time.
    await minimize(app);
    const second = await launch(app.dirs, [], { cwd: app.dirs.home });
    assert.equal(second.code, 0);
    await assertBroughtBack(app);
  } finally {
    await app.close();
  }
});

test('the hand-over socket ignores other tags, garbage, oversized and silent clients without harm', { timeout: 90000 }, async () => {
  const app = await startApp();
  try {
    const path = join(app.dirs.runtime, SOCKET);
    await minimize(app);
    const answered = '01000000';
    const cases = [
      // Another tag is answered and ignored.
      { name: 'another tag', bytes: frame(7, 6, Buffer.from('/tmp|\0')), answer: answered, closed: true },
      { name: 'tag 1542 shifted', bytes: frame(0x06060000, 2, Buffer.from('x\0')), answer: answered, closed: true },
      // Dropped: cut short by the client, or longer than the program reads (sent whole, so a
      // program that read it would answer and bring the window back).
      { name: 'garbage, then the end', bytes: Buffer.from('hello'), end: true, answer: '', closed: true },
      { name: 'an oversized hand-over', bytes: handOverFrame(1 << 20), answer: '', closed: true },
      { name: 'just over the bound', bytes: handOverFrame(64 * 1024 + 1), answer: '', closed: true },
      // Dropped after the read time-out.
      { name: 'a silent client', bytes: Buffer.alloc(0), answer: '', closed: true },
      { name: 'a frame cut short', bytes: frame(1542, 100, Buffer.from('/tmp|quor')), answer: '', closed: true },
    ];
    for (const c of cases) {
      const result = await rawClient(path, c.bytes, { end: c.end });
      assert.deepEqual(result, { answer: c.answer, closedByProgram: c.closed }, c.name);
    }
    // None of them brought the window back.
    assert.equal((await windowState(app)).minimized, true);

    // A silent client never holds up the window's thread: the page is answered meanwhile.
    const silent = rawClient(path, Buffer.alloc(0));
    await sleep(100);
    let silentDone = false;
    silent.then(() => (silentDone = true));
    assert.equal((await windowState(app)).minimized, true);
    assert.equal(silentDone, false, 'the page was answered while the silent client was still connected');
    await silent;

    // And the socket still takes a real hand-over.
    await handOver(app.dirs, []);
    await assertBroughtBack(app);
  } finally {
    await app.close();
  }
});

test('after the running program is killed, the next launch becomes the running program', { timeout: 90000 }, async () => {
  const first = await startApp();
  const dirs = first.dirs;
  process.kill(first.pid(), 'SIGKILL');
  await first.exitCode();
  await first.close({ keepDirs: true });
  // The dead process's socket file is left behind; its lock went with it.
  assert.ok(existsSync(join(dirs.runtime, SOCKET)));

  const next = await startApp({ dirs });
  try {
    await minimize(next);
    await handOver(dirs, []);
    await assertBroughtBack(next);
  } finally {
    await next.close();
  }
});

test('a launch that finds the lock held but no socket runs as a full instance', { timeout: 60000 }, async () => {
  const dirs = freshDirs();
  const lock = join(dirs.runtime, LOCK);
  // Another process holds the lock and listens nowhere.
  const holder = spawn('flock', ['--exclusive', lock, 'sleep', '120'], { stdio: 'ignore' });
  try {
    const held = await eventually(
      async () => spawnSync('flock', ['--nonblock', lock, 'true']).status === 1,
      (isHeld) => isHeld,
    );
    assert.ok(held);
    // Running in full: it shows its window and keeps running until stopped.
    const full = await launch(dirs, [], { limitMs: 20000, stopOnWindow: true });
    assert.equal(full.code, null, full.stderr);
    assert.equal(full.windows.length, 1);
    // Not holding the lock, it made no socket of its own.
    assert.equal(existsSync(join(dirs.runtime, SOCKET)), false);
  } finally {
    holder.kill('SIGKILL');
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('launches on one profile meet one program, also when one of them has no runtime folder in its environment', { timeout: 120000 }, async () => {
  const noRuntime = { XDG_RUNTIME_DIR: undefined };
  // Running with the runtime folder; launched without one.
  const app = await startApp();
  try {
    await minimize(app);
    await handOver(app.dirs, [], noRuntime);
    await assertBroughtBack(app);
    assert.equal(windowsOf(app.pid()).length, 1);
  } finally {
    await app.close();
  }
  // Running without one; launched with the runtime folder, then again without.
  const dirs = freshDirs();
  const bare = await startApp({ dirs, env: noRuntime });
  try {
    for (const env of [{}, noRuntime]) {
      await minimize(bare);
      await handOver(dirs, [], env);
      await assertBroughtBack(bare);
    }
    assert.equal(windowsOf(bare.pid()).length, 1);
  } finally {
    await bare.close();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

/** CPU time the process has used so far (all its threads), in seconds. */
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]); // utime, stime
  return ticks / Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout);
}

/** The soft limit on open files of `pid` is `limit` (the hard limit stays). */
function limitDescriptors(pid, limit) {
  const result = spawnSync('prlimit', ['--pid', String(pid), `--nofile=${limit}:`], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
}

test('a program out of descriptors leaves hand-overs waiting without spinning, and answers them once it can', { timeout: 90000 }, async (t) => {
  const app = await startApp();
  const pid = app.pid();
  const softLimit = /^Max open files\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/limits`, 'utf8'))[1];
  try {
    await minimize(app);
    // The lowest free descriptor number becomes the limit: the next accept fails with EMFILE.
    const open = new Set(readdirSync(`/proc/${pid}/fd`).map(Number));
    let lowestFree = 0;
    while (open.has(lowestFree)) lowestFree++;
    limitDescriptors(pid, lowestFree);
    const path = join(app.dirs.runtime, SOCKET);
    const clients = [0, 1].map(() => rawClient(path, handOverFrame(64), { waitMs: 30000 }));
    await sleep(500);
    const before = cpuSeconds(pid);
    const started = Date.now();
    await sleep(3000);
    const used = cpuSeconds(pid) - before;
    const elapsed = (Date.now() - started) / 1000;
    t.diagnostic(`CPU time while two clients waited: ${used.toFixed(2)} s in ${elapsed.toFixed(2)} s`);
    // Idle, the program uses next to nothing; a loop that retried at once would use a core.
    assert.ok(used < elapsed / 4, `the program used ${used.toFixed(2)} s of CPU in ${elapsed.toFixed(2)} s while the clients waited`);
    // Nothing was handed over meanwhile.
    assert.equal((await windowState(app)).minimized, true);

    limitDescriptors(pid, softLimit);
    const answered = { answer: '01000000', closedByProgram: true };
    assert.deepEqual(await Promise.all(clients), [answered, answered]);
    await assertBroughtBack(app);
  } finally {
    limitDescriptors(pid, softLimit);
    await app.close();
  }
});
