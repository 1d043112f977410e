// The framework operations the panel calls, through the real bridge and the permission set:
// window control and its getters, zoom, page events, start at login and the URL opener; and
// what the set refuses or this system does not offer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, realpathSync, rmSync, writeFileSync, appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { PROGRAM, freshDirs, startApp } from './harness.js';
import { eventually } from './desktop.js';

/** Each call's answer in the page as {ok} or {err}. */
function calls(app, list) {
  return app.evaluate(async (list) => {
    const q = window.__QUORVANE__;
    const out = [];
    for (const [name, args] of list) out.push(await q.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })));
    return out;
  }, list);
}

async function call(app, name, args = {}) {
  return (await calls(app, [[name, args]]))[0];
}

function until(app, name, expected) {
  return eventually(async () => (await call(app, name)).ok, (ok) => ok === expected, 5000);
}

test('window control, getters, zoom and page events work from the page', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    await app.evaluate(async () => {
      window.__resized = [];
      await window.__QUORVANE__.window.onResized((size) => window.__resized.push(size));
    });
    const getters = await calls(app, [
      ['window|title'], ['window|scale_factor'], ['window|inner_size'], ['window|is_visible'], ['window|is_fullscreen'],
      ['window|is_decorated'], ['window|is_resizable'], ['window|is_closable'], ['window|get_all_windows'], ['webview|get_all_webviews'],
      ['window|is_focused'], ['window|outer_size'], ['app|version'], ['app|name'], ['app|identifier'],
    ].map(([name]) => [name, {}]));
    assert.deepEqual(getters.slice(0, 10).map((a) => a.ok), [
      'Quorvane', 1, { width: 1120, height: 700 }, true, false, false, true, true, ['main'], ['main'],
    ]);
    assert.equal(typeof getters[10].ok, 'boolean');
    assert.ok(getters[11].ok.width >= 1120, JSON.stringify(getters[11]));
    assert.deepEqual(getters.slice(12).map((a) => a.ok), ['2.3.0', 'Quorvane', 'dev.quorvane.desktop']);

    await call(app, 'window|maximize');
    assert.equal(await until(app, 'window|is_maximized', true), true);
    // The window manager reports the new size after the maximized state, so wait for it.
    const grown = (sizes) => sizes.some((size) => size.width > 1120);
    const resized = await eventually(() => app.evaluate(async () => window.__resized), grown);
    assert.ok(grown(resized), JSON.stringify(resized));
    await call(app, 'window|unmaximize');
    assert.equal(await until(app, 'window|is_maximized', false), false);
    await call(app, 'window|toggle_maximize');
    assert.equal(await until(app, 'window|is_maximized', true), true);
    await call(app, 'window|internal_toggle_maximize'); // a double-click on a drag region
    assert.equal(await until(app, 'window|is_maximized', false), false);

    assert.deepEqual(await call(app, 'window|set_always_on_top', { value: true }), { ok: null });
    assert.equal((await call(app, 'window|is_always_on_top')).ok, true);
    await call(app, 'window|set_always_on_top', { value: false });
    assert.equal((await call(app, 'window|is_always_on_top')).ok, false);
    assert.equal(
      (await call(app, 'window|set_always_on_top', {})).err,
      'invalid args `value` for command `window|set_always_on_top`: command window|set_always_on_top missing required key value',
    );

    const width = () => app.evaluate(async () => window.innerWidth);
    const before = await width();
    assert.deepEqual(await call(app, 'webview|set_webview_zoom', { value: 1.25 }), { ok: null });
    assert.equal(Math.round((await width()) * 1.25), before);
    assert.equal((await call(app, 'webview|set_webview_zoom', { value: 0 })).err, 'zoom out of range');
    await call(app, 'webview|set_webview_zoom', { value: 1 });
    assert.equal(await width(), before);

    await call(app, 'window|minimize');
    assert.equal(await until(app, 'window|is_minimized', true), true);
  } finally {
    await app.close();
  }
});

test('what the permission set does not grant is refused and has no effect; granted operations this system lacks say so', { timeout: 60000 }, async () => {
  const app = await startApp();
  try {
    const refused = [
      ['window|set_size', { value: { Logical: { width: 300, height: 200 } } }],
      ['window|set_title', { value: 'changed' }],
      ['window|set_fullscreen', { value: true }],
      ['updater|check', {}],
      ['updater|download_and_install', {}],
      ['clipboard|read_text', {}],
      ['opener|open_path', { path: '/etc' }],
      ['opener|reveal_item_in_dir', { path: '/etc' }],
      ['webview|create_webview_window', {}],
      ['no_such_facility|op', {}],
    ];
    const answers = await calls(app, refused);
    answers.forEach((answer, i) => assert.equal(answer.err, `${refused[i][0]} not allowed on window main`));
    assert.equal((await call(app, 'window|title')).ok, 'Quorvane');
    assert.deepEqual((await call(app, 'window|inner_size')).ok, { width: 1120, height: 700 });
    assert.equal((await call(app, 'window|is_fullscreen')).ok, false);

    const lacking = ['menu|new', 'tray|new', 'image|new', 'path|join', 'resources|close', 'window|current_monitor', 'window|theme', 'app|bundle_type', 'event|emit'];
    const lacked = await calls(app, lacking.map((name) => [name, {}]));
    lacked.forEach((answer, i) => assert.equal(answer.err, `${lacking[i]} is not supported on this system`));
  } finally {
    await app.close();
  }
});

test('start at login writes, reads back and removes the XDG autostart entry', { timeout: 60000 }, async () => {
  const dirs = freshDirs();
  const entry = join(dirs.config, 'autostart', 'dev.quorvane.desktop.desktop');
  const app = await startApp({ dirs });
  try {
    assert.deepEqual(await calls(app, [['autostart|is_enabled', {}], ['autostart|disable', {}]]), [{ ok: false }, { ok: null }]);
    assert.deepEqual(await calls(app, [['autostart|enable', {}], ['autostart|is_enabled', {}]]), [{ ok: null }, { ok: true }]);
    const text = readFileSync(entry, 'utf8');
    assert.match(text, /^\[Desktop Entry\]\n/);
    assert.match(text, /\nType=Application\n/);
    assert.match(text, /\nName=Quorvane\n/);
    assert.ok(text.includes(`\nExec=${realpathSync(PROGRAM)}\n`), text); // the absolute path, no arguments

    // Switched off in the desktop's startup settings: no longer enabled; enabling again mends it.
    appendFileSync(entry, 'Hidden=true\n');
    assert.equal((await call(app, 'autostart|is_enabled')).ok, false);
    assert.deepEqual(await calls(app, [['autostart|enable', {}], ['autostart|is_enabled', {}]]), [{ ok: null }, { ok: true }]);

    assert.deepEqual(await calls(app, [['autostart|disable', {}], ['autostart|is_enabled', {}]]), [{ ok: null }, { ok: false }]);
    assert.equal(existsSync(entry), false);
  } finally {
    await app.close();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});

test('the opener hands https and mailto URLs to the default handler and refuses every other URL', { timeout: 60000 }, async () => {
  const dirs = freshDirs();
  // A stand-in browser and mail program, registered as the defaults for this profile only.
  const record = join(dirs.base, 'opened.txt');
  const handler = join(dirs.base, 'record-url');
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(dirs.data, 'applications'), { recursive: true });
  writeFileSync(
    join(dirs.data, 'applications', 'quorvane-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${handler} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/http;x-scheme-handler/tel;\n`,
  );
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\n' +
      ['https', 'mailto', 'http', 'tel'].map((s) => `x-scheme-handler/${s}=quorvane-test-opener.desktop\n`).join(''),
  );
  const app = await startApp({ dirs });
  try {
    const refused = ['http://example.com/', 'tel:+15551234', 'file:///etc/passwd', 'HTTPS://EXAMPLE.COM/', ' https://example.com/', 'javascript:https://x', 'https://example.com/\u0000evil'];
    const refusals = await calls(app, refused.map((url) => ['opener|open_url', { url }]));
    refusals.forEach((answer, i) => assert.equal(answer.err, `Not allowed to open url ${refused[i]}`));
    assert.match((await call(app, 'opener|open_url', {})).err, /^invalid args `url` for command `opener\|open_url`/);

    const allowed = ['https://example.com/help?a=1&b=two#top', 'mailto:help@example.com?subject=Hello%20there'];
    const opened = await app.evaluate(async (urls) => {
      for (const url of urls) await window.__QUORVANE__.opener.openUrl(url);
      return true;
    }, allowed);
    assert.equal(opened, true);
    const end = Date.now() + 10000;
    const lines = () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
    while (lines().length < allowed.length && Date.now() < end) await sleep(50);
    await sleep(300); // nothing else arrives
    assert.deepEqual(lines().sort(), [...allowed].sort());
  } finally {
    await app.close();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
