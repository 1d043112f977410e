// State, preferences, the small shared functions and the bridge access.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, UI_DEFAULTS, UI_KEY, syncStart } from '../../windows/panel/core/state.js';
import { loadUi, saveUi, themeNow } from '../../windows/panel/core/prefs.js';
import { friendly, newId, fmtDate } from '../../windows/panel/core/helpers.js';
import { shellInvoke, nativeInvoke, openUrl } from '../../windows/panel/core/bridge.js';
import { useStorage } from '../../windows/panel/core/storage.js';
import { setScreens } from '../../windows/panel/core/screens.js';
import { setClock } from '../../windows/panel/core/clock.js';
import { fakeLocalStorage } from './support/fake-storage.js';
import { installHost, removeHost } from './support/fake-host.js';

const toasts = [];
let applied = 0;
setScreens({ toast: (m, k) => toasts.push([m, k]), applyUi: () => applied++ });

function withStored(text) {
  const local = fakeLocalStorage(text === undefined ? {} : { [UI_KEY]: text });
  useStorage({ localStorage: local });
  return local;
}

describe('preferences', () => {
  it('start with the 22 documented defaults', () => {
    assert.deepEqual(UI_DEFAULTS, {
      theme: 'system', view: 'tiles', sort: 'issuer', hideCodes: false, copyOnClick: true,
      clearClipboard: true, showNames: true, showNext: false, onTop: false, scale: 100, calm: false,
      rail: false, accent: '', webIcons: false, lastBackup: '', backupSeen: 0, focus: '', username: '',
      avatar: '', usernamePending: false, profileStamp: 0, version: '',
    });
    assert.deepEqual(S.sync, syncStart());
  });

  it('repair old and unknown values on load', () => {
    const cases = [
      [{ theme: 'snow' }, { theme: 'light' }],
      [{ theme: 'nord' }, { theme: 'github' }],
      [{ theme: 'dark' }, { theme: 'github' }],
      [{ theme: 'oled' }, { theme: 'oled' }],
      [{ theme: 'neon' }, { theme: 'system' }],
      [{ theme: 'toString' }, { theme: 'system' }],
      [{ theme: 7 }, { theme: 'system' }],
      [{ view: 'grid' }, { view: 'tiles' }],
      [{ view: 'compact' }, { view: 'list' }],
      [{ view: 'circles' }, { view: 'circles' }],
      [{ view: 'wall' }, { view: 'tiles' }],
      [{ sort: 'used' }, { sort: 'used' }],
      [{ sort: 'constructor' }, { sort: 'issuer' }],
      // Values are taken as they stand otherwise.
      [{ scale: 333, accent: '#123456', hideCodes: true }, { scale: 333, accent: '#123456', hideCodes: true }],
    ];
    for (const [stored, expected] of cases) {
      withStored(JSON.stringify(stored));
      loadUi();
      for (const [key, value] of Object.entries(expected)) assert.equal(S.ui[key], value, JSON.stringify(stored));
    }
  });

  it('copy only the known keys, so stray keys and __proto__ stay out', () => {
    const local = withStored('{"__proto__": {"polluted": true}, "stray": 1, "theme": "sakura", "constructor": 5}');
    loadUi();
    assert.deepEqual(Object.keys(S.ui), Object.keys(UI_DEFAULTS));
    assert.equal(S.ui.theme, 'sakura');
    assert.equal(S.ui.polluted, undefined);
    assert.equal(Object.getPrototypeOf(S.ui), Object.prototype);
    assert.equal({}.polluted, undefined);
    saveUi();
    const saved = JSON.parse(local.map.get(UI_KEY));
    assert.deepEqual(Object.keys(saved), Object.keys(UI_DEFAULTS));
  });

  it('fall back to the defaults when the text is not JSON or storage refuses, and apply them', () => {
    for (const setup of [
      () => withStored('{not json'),
      () => withStored('[1,2]'),
      () => withStored('null'),
      () => {
        const local = withStored('{"theme":"oled"}');
        local.refuseReads = true;
      },
    ]) {
      S.ui.theme = 'oled';
      setup();
      const before = applied;
      loadUi();
      assert.deepEqual(S.ui, UI_DEFAULTS);
      assert.equal(applied, before + 1);
    }
    const local = withStored('{not json');
    loadUi();
    saveUi();
    assert.deepEqual(JSON.parse(local.map.get(UI_KEY)), UI_DEFAULTS);
  });

  it('drop a refused write silently', () => {
    const local = withStored();
    local.refuseWrites = true;
    assert.doesNotThrow(() => saveUi());
    assert.equal(local.map.size, 0);
  });

  it('follow the system colour scheme at the time of the call with theme "system"', () => {
    let dark = false;
    globalThis.matchMedia = () => ({ matches: dark });
    try {
      withStored('{"theme":"system"}');
      loadUi();
      assert.equal(themeNow(), 'light');
      dark = true;
      assert.equal(themeNow(), 'oled');
      S.ui.theme = 'sakura';
      assert.equal(themeNow(), 'sakura');
    } finally {
      delete globalThis.matchMedia;
    }
    S.ui.theme = 'system';
    assert.equal(themeNow(), 'light', 'no media queries at all reads as light');
  });
});

describe('friendly', () => {
  it('turns engine and host texts into sentences', () => {
    const cases = [
      ['secret is empty', 'Secret is empty.'],
      [new Error('could not decrypt the vault (wrong passphrase, or the data was modified)'), 'That passphrase didn’t work. Check it and try again.'],
      [new Error(''), 'Something went wrong.'],
      [new Error(), 'Something went wrong.'],
      [undefined, 'Something went wrong.'],
      [{}, 'Something went wrong.'],
      ['Already a sentence.', 'Already a sentence.'],
      ['offline', 'Offline.'],
      [42, '42.'],
    ];
    for (const [input, expected] of cases) assert.equal(friendly(input), expected, String(input));
  });
});

describe('newId and fmtDate', () => {
  it('makes distinct ids within one millisecond, each starting with "a"', () => {
    setClock({ now: () => 1700000000000 });
    try {
      const ids = new Set(Array.from({ length: 200 }, newId));
      assert.equal(ids.size, 200);
      for (const id of ids) assert.match(id, /^a[0-9a-z]+[0-9a-f]{12}$/);
      assert.ok([...ids][0].startsWith('a' + (1700000000000).toString(36)));
    } finally {
      setClock({ now: () => Date.now() });
    }
  });

  it('writes a date from ISO text or milliseconds with the full year, and nothing for no date', () => {
    const ms = Date.UTC(2025, 0, 31, 12);
    assert.equal(fmtDate('2025-01-31T12:00:00.000Z'), fmtDate(ms));
    assert.match(fmtDate(ms), /2025/);
    assert.match(fmtDate(ms), /31/);
    for (const bad of ['', 'soon', null, undefined, NaN]) assert.equal(fmtDate(bad), '');
  });
});

describe('the host', () => {
  it('is absent outside the desktop program', async () => {
    removeHost();
    assert.equal(shellInvoke(), null);
    assert.equal(nativeInvoke(), null);
    toasts.length = 0;
    assert.equal(await openUrl('https://example.com/'), false);
    assert.deepEqual(toasts, [['Couldn’t open the browser.', 'err']]);
  });

  it('calls commands by name and rejects with the host’s own text', async () => {
    const host = await installHost();
    host.commands.echo = (args) => ({ got: args });
    host.commands.refuse = () => {
      throw 'bad path';
    };
    host.commands.refuseWithError = () => {
      throw new Error('offline');
    };
    assert.deepEqual(await shellInvoke()('echo', { a: 1 }), { got: { a: 1 } });
    assert.deepEqual(await nativeInvoke()('echo'), { got: {} });
    await assert.rejects(shellInvoke()('refuse', {}), (e) => e === 'bad path');
    await assert.rejects(nativeInvoke()('refuseWithError', {}), (e) => e === 'offline');
    await assert.rejects(shellInvoke()('nope', {}), (e) => e === 'unknown command: nope');
    removeHost();
  });

  it('opens URLs through the opener, with a toast when that fails', async () => {
    const host = await installHost();
    toasts.length = 0;
    assert.equal(await openUrl('https://quorvane.example/'), true);
    host.openerFails = true;
    assert.equal(await openUrl('mailto:help@quorvane.example'), false);
    assert.deepEqual(host.opened, ['https://quorvane.example/', 'mailto:help@quorvane.example']);
    assert.deepEqual(toasts, [['Couldn’t open the browser.', 'err']]);
    removeHost();
  });
});
