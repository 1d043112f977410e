// clip_write and the clipboard facility on a private X display, read back with xclip: the text
// in every text target plus the password managers' hint, a clear that empties only what is
// still ours, and nothing written when the arguments are wrong.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';

const TEXT_TARGETS = ['UTF8_STRING', 'TEXT', 'STRING', 'text/plain;charset=utf-8', 'text/plain'];
const HINT = 'x-kde-passwordManagerHint';

/** What the display's clipboard offers in `target`, or null when nothing offers it. */
function read(display, target = 'UTF8_STRING') {
  const result = spawnSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], {
    env: { ...process.env, ...display.env },
    encoding: 'utf8',
    timeout: 5000,
  });
  return result.status === 0 ? result.stdout : null;
}

function targets(display) {
  return (read(display, 'TARGETS') ?? '').split('\n').filter(Boolean);
}

/** Another program takes the clipboard with `text` and serves it until stopped. */
async function anotherProgramCopies(display, text) {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-quiet'], {
    env: { ...process.env, ...display.env },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  xclip.stdin.end(text);
  const end = Date.now() + 5000;
  while (read(display) !== text) {
    if (Date.now() > end) throw new Error('xclip did not take the clipboard');
    await sleep(50);
  }
  return { stop: () => xclip.kill('SIGTERM') };
}

function invoke(app, name, args) {
  return app.evaluate(
    async (name, args) => window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );
}

async function withApp(run) {
  const display = await startDisplay();
  const app = await startApp({ env: display.env });
  try {
    await run(app, display);
  } finally {
    await app.close();
    display.stop();
  }
}

test('clip_write offers the text in every text target and marks it secret; a clear empties it', { timeout: 60000 }, () =>
  withApp(async (app, display) => {
    for (const text of ['123 456', 'Ünïcødé 𝄞 and a tab\there', '']) {
      assert.deepEqual(await invoke(app, 'clip_write', { text }), { ok: null });
      assert.equal(read(display), text);
      assert.equal(read(display, 'text/plain;charset=utf-8'), text);
      assert.equal(read(display, HINT), 'secret');
    }
    assert.equal(read(display, 'STRING'), '');
    await invoke(app, 'clip_write', { text: '654 321' });
    for (const target of TEXT_TARGETS) assert.equal(read(display, target), '654 321', target);
    const offered = targets(display);
    for (const target of [...TEXT_TARGETS, HINT]) assert.ok(offered.includes(target), `${target} in ${offered}`);
    assert.ok(!offered.includes('SAVE_TARGETS'), 'never handed to a clipboard manager');

    assert.deepEqual(await invoke(app, 'clipboard|clear', {}), { ok: null });
    assert.equal(read(display), null);
    assert.deepEqual(targets(display), []);
    // Clearing again, with nothing of ours there, is still a success.
    assert.deepEqual(await invoke(app, 'clipboard|clear', {}), { ok: null });
  }));

test("a clear after another program took the clipboard leaves that program's text", { timeout: 60000 }, () =>
  withApp(async (app, display) => {
    await invoke(app, 'clip_write', { text: '111 222' });
    assert.equal(read(display), '111 222');
    const other = await anotherProgramCopies(display, 'mine');
    try {
      assert.deepEqual(await invoke(app, 'clipboard|clear', {}), { ok: null });
      assert.equal(read(display), 'mine');
      // And our next copy still goes there and is cleared as usual.
      await invoke(app, 'clip_write', { text: '333 444' });
      assert.equal(read(display), '333 444');
      await invoke(app, 'clipboard|clear', {});
      assert.equal(read(display), null);
    } finally {
      other.stop();
    }
  }));

test('wrong arguments write nothing; the plain write has no hint; reading is refused', { timeout: 60000 }, () =>
  withApp(async (app, display) => {
    const other = await anotherProgramCopies(display, 'before');
    try {
      for (const args of [{}, { text: 5 }, { value: 'x' }]) {
        const answer = await invoke(app, 'clip_write', args);
        assert.match(answer.err, /^invalid args `text` for command `clip_write`: /);
        assert.equal(read(display), 'before');
      }
    } finally {
      other.stop();
    }
    assert.deepEqual(await invoke(app, 'clipboard|write_text', { text: 'plain' }), { ok: null });
    assert.equal(read(display), 'plain');
    assert.ok(!targets(display).includes(HINT));
    // A second write replaces the first.
    await invoke(app, 'clip_write', { text: 'second' });
    assert.equal(read(display), 'second');
    for (const name of ['clipboard|read_text', 'clipboard|write_image', 'clipboard|write_html']) {
      assert.match((await invoke(app, name, {})).err, /not allowed/, name);
    }
    assert.equal(read(display), 'second');
  }));
