// What a script in the page posts to the bridge's message handler directly, past
// window.__QUORVANE__: every message is answered, and nothing it holds brings the program down.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.js';

/** Posts each raw text to the handler; each answer as the host's envelope, parsed. */
function post(app, texts) {
  return app.evaluate(async (texts) => {
    const channel = window.webkit.messageHandlers.quorvane;
    const out = [];
    for (const text of texts) out.push(JSON.parse(await channel.postMessage(text)));
    return out;
  }, texts);
}

test('malformed messages are answered "malformed bridge message", and the program goes on', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    const malformed = [
      'not json',
      '{"args":{}}',
      '{"name":5}',
      '{"name":"app|version","bytes":"yes"}',
      '{"name":"clip_write","bytes":1,"args":{"text":"x"}}',
    ];
    const got = await post(app, [...malformed, '{"name":"app|version"}']);
    assert.deepEqual(got, [...malformed.map(() => ({ err: 'malformed bridge message' })), { ok: '2.3.0' }]);
  } finally {
    await app.close();
  }
});

test('arguments nested too deeply are refused before any command takes them', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    const deep = `{"name":"fb_auth","args":{"action":"lookup","body":${'['.repeat(100000)}${']'.repeat(100000)}}}`;
    const got = await post(app, [deep, '{"name":"fb_auth","args":{"action":"nope","body":[[[]]]}}']);
    assert.deepEqual(got, [{ err: 'malformed bridge message' }, { err: 'unknown action' }]);
  } finally {
    await app.close();
  }
});

test('the window stays on the page: a navigation elsewhere is refused and the bridge still answers', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    await app.evaluate(async () => {
      window.__stillHere = true;
      for (const target of ['about:blank', 'data:text/html,<p>elsewhere', 'file:///etc/hostname']) {
        location.href = target;
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
    }).catch(() => {});
    const after = await app.evaluate(async () => ({
      here: window.__stillHere === true,
      href: location.href,
      version: await window.__QUORVANE__.app.getVersion(),
    }));
    assert.deepEqual(after, { here: true, href: 'quorvane://localhost/index.html', version: '2.3.0' });
  } finally {
    await app.close();
  }
});
