// The kit in the real program, under the served policy: the builder, sheets and questions
// closed every way, menus near the window's edges, toasts over sheets, the busy button, the
// switch's refusal, the segmented control's keys, the PIN pad by keys and clicks, code cells,
// time bars; and the reference pictures of every piece in a light and a dark theme.
/* global __test__ */ // the loaded page module's exports, inside app.evaluate
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { freshDirs, startApp } from './harness.js';
import { KEY, keys } from './input.js';
import { decodePng } from '../../scripts/lib/png.js';

const ENTRY = 'tests/e2e/pages/kit-entry.js';
// Pictures of this run; the ones looked at and found right are kept in tests/e2e/reference/.
const PICTURES = fileURLToPath(new URL('../../build/screens/', import.meta.url));
const page = (app, name, ...args) => app.evaluate(async (n, a) => __test__[n](...a), name, args);

/** A real pointer press at a point of the window, or at the middle of a marked element. */
async function press(app, at) {
  const { x, y } = typeof at === 'string' ? await page(app, 'where', at) : at;
  await app.request('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    }],
  });
  await app.request('DELETE', '/actions');
}

async function until(app, name, check, what, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await page(app, name);
    if (check(value)) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await sleep(30);
  }
}

const closedAndBack = (s) => s.dialogs.length === 0 && s.focus === 'opener';

test('the kit in the real page', { timeout: 300000 }, async (t) => {
  const app = await startApp();
  try {
    await app.loadModule(ENTRY);
    const step = async (name, fn) => t.test(name, async () => {
      await page(app, 'reset');
      await fn();
    });

    await step('h builds elements as its table says, under the served policy', async () => {
      const c = await page(app, 'builderCases');
      assert.deepEqual(c.text.children, ['text:first', 'text: second'], 'a text where the props stand is the first child');
      assert.deepEqual([c.spec.tag, c.spec.id, c.spec.classes, c.spec.type], ['button', 'go', ['btn', 'green'], 'button']);
      assert.deepEqual([c.empty.tag, c.empty.classes], ['div', ['row']]);
      assert.deepEqual(c.nulls.children, ['text:0', 'text:deep', 'text:deeper'], 'null, false, undefined and "" dropped, 0 kept, flattened');
      // hidden and tabIndex are set as properties, which the engine reflects as attributes.
      assert.deepEqual(c.skipped.attributes, { 'aria-label': 'Find', autofocus: '', hidden: '', tabindex: '-1' },
        'false, null, undefined skipped; true is the empty text');
      assert.deepEqual([c.skipped.hidden, c.skipped.value, c.skipped.tabIndex], [true, 'v', -1], 'hidden, value, tabIndex as properties');
      assert.deepEqual(c.classes.classes, ['a', 'b', 'c']);
      assert.equal(c.pressed, 1, 'an on… prop is a handler property');
      assert.equal(c.onclickAttribute, false);
      assert.equal(c.custom, 'var(--sky)');
      assert.equal(c.styled, '3px', 'css goes through the style object, which the policy allows');
    });

    await step('the core’s toast, ask and closeOverlays reach the kit', async () => {
      assert.deepEqual(await page(app, 'contract'), {
        toast: ['From the core', ['toast', 'bad']], asked: 'From the core?', answer: false, left: 0,
      });
    });

    await step('a sheet closes by Esc, the backdrop, its close button and closeOverlays, and gives the focus back', async () => {
      const ways = [
        ['Esc', () => keys(app, KEY.Escape)],
        ['backdrop', () => press(app, { x: 8, y: 8 })],
        ['close button', () => press(app, 'close')],
        ['closeOverlays', () => page(app, 'closeAll')],
        ['the engine’s own close', () => page(app, 'closeNatively')],
      ];
      await page(app, 'opener');
      for (const [way, close] of ways) {
        const opened = await page(app, 'sheet');
        assert.equal(opened.closeButton, true, way);
        assert.notEqual(opened.focus, 'opener', `${way}: the focus moved into the sheet`);
        await close();
        const after = await until(app, 'state', closedAndBack, `${way} to close the sheet`);
        assert.deepEqual(after.log, ['onclose'], `${way}: onclose ran once`);
      }
    });

    await step('a locked sheet ignores Esc and the backdrop, has no close button, stays after the engine closes it, and goes at once with now', async () => {
      await page(app, 'opener');
      assert.equal((await page(app, 'sheet', { locked: true })).closeButton, false);
      await keys(app, KEY.Escape);
      await press(app, { x: 8, y: 8 });
      await keys(app, KEY.Escape, KEY.Escape);
      await page(app, 'closeNatively');
      await sleep(250);
      const still = await page(app, 'state');
      assert.deepEqual(still.dialogs.map((d) => d.open), [true], 'still open');
      assert.deepEqual(still.log, []);
      const now = await page(app, 'closeSheetNow');
      assert.deepEqual([now.dialogs, now.log, now.focus], [[], ['onclose'], 'opener'], 'removed at once, no wait');
    });

    await step('under Reduce motion a sheet closes without its wait', async () => {
      await page(app, 'opener');
      await page(app, 'calm', true);
      await page(app, 'sheet');
      await page(app, 'recordTimers');
      await keys(app, KEY.Escape);
      const after = await page(app, 'state');
      assert.deepEqual([after.dialogs, after.log], [[], ['onclose']]);
      assert.deepEqual(await page(app, 'timers'), []);
    });

    await step('without any motion preference the pieces move', async () => {
      const moving = await page(app, 'motionNow');
      assert.deepEqual(
        [moving.reduce, moving.gentle, moving.sheet, moving.toast, moving.scene, moving.bob],
        [false, false, 'sheet-in', 'toast-in', 'scene-in', '6px'],
      );
    });

    await step('ask answers false on Esc, a double Esc, the backdrop, Cancel and closeOverlays, true only on yes', async () => {
      await page(app, 'opener');
      const ways = [
        ['Esc', () => keys(app, KEY.Escape), false],
        ['Esc twice', () => keys(app, KEY.Escape, KEY.Escape), false],
        ['engine’s own close', () => page(app, 'closeNatively'), false],
        ['backdrop', () => press(app, { x: 8, y: 8 }), false],
        ['Cancel', () => press(app, 'no'), false],
        ['closeOverlays', () => page(app, 'closeAll'), false],
        ['yes', () => press(app, 'yes'), true],
      ];
      for (const [way, close, answer] of ways) {
        const asked = await page(app, 'asking', { title: 'Sure?', body: 'Really.' });
        assert.deepEqual([asked.role, asked.label, asked.focus, asked.texts], ['alertdialog', 'Sure?', 'no', ['Sure?', 'Really.']], way);
        assert.deepEqual(asked.yesClasses, ['btn', 'tap', 'green']);
        await close();
        const after = await until(app, 'state', (s) => closedAndBack(s) && s.log.length > 0, `${way} to answer`);
        assert.deepEqual(after.log, [`ask:${answer}`], way);
      }
    });

    await step('ask with a typed word: enabled only by the word, Enter presses yes', async () => {
      await page(app, 'opener');
      const asked = await page(app, 'asking', { title: 'Erase?', danger: true, typeWord: 'delete', confirm: 'Erase' });
      assert.deepEqual([asked.yesDisabled, asked.placeholder, asked.inputLabel, asked.spellcheck, asked.focus],
        [true, 'Type “delete”', 'Type delete to go on', 'false', 'word']);
      assert.ok(asked.yesClasses.includes('red'));
      await keys(app, ...'delet');
      assert.equal(await page(app, 'yesDisabled'), true, 'one letter short');
      await keys(app, KEY.Enter);
      assert.deepEqual((await page(app, 'state')).log, [], 'Enter does nothing while disabled');
      await keys(app, KEY.Backspace, ...'ETE  ');
      await keys(app, [KEY.Control, 'a']);
      await keys(app, ...'  DeLeTe ');
      assert.equal(await page(app, 'yesDisabled'), false, 'capitals and spaces around');
      await keys(app, KEY.Enter);
      assert.deepEqual((await until(app, 'state', (s) => s.log.length > 0, 'the answer')).log, ['ask:true']);
    });

    await step('menus open against their button near every window edge, move with the keys and give the focus back', async () => {
      const corners = {
        topLeft: { position: 'fixed', left: '0', top: '0' },
        bottomLeft: { position: 'fixed', left: '12px', bottom: '6px' },
        topRight: { position: 'fixed', right: '4px', top: '60px' },
        bottomRight: { position: 'fixed', right: '0', bottom: '0' },
      };
      for (const [name, css] of Object.entries(corners)) {
        await page(app, 'opener', name, css);
        const anchor = await page(app, 'anchorBox', name);
        const m = await page(app, 'menuAt', name);
        assert.deepEqual([m.open, m.role, m.label, m.parent], [true, 'menu', 'Test menu', 'body'], name);
        assert.ok(m.left >= 10 && m.top >= 10 && m.right <= m.view.width - 10 && m.bottom <= m.view.height - 10, `${name}: ${JSON.stringify(m)}`);
        if (name.startsWith('bottom')) assert.deepEqual([m.oy, m.bottom], ['100%', Math.round(anchor.top - 8)], `${name} opens upwards`);
        else assert.deepEqual([m.oy, m.top], ['0', Math.round(anchor.bottom + 8)], `${name} opens downwards`);
        if (name.endsWith('Right')) assert.equal(m.right, Math.min(Math.round(anchor.right), m.view.width - 10), `${name}: right sides aligned`);
        else assert.equal(m.left, Math.max(10, Math.round(anchor.left)), name);
        assert.equal(m.focus, 'item1', 'the checked item has the focus');
        await keys(app, KEY.ArrowDown);
        assert.equal((await page(app, 'state')).focus, 'item2');
        await keys(app, KEY.ArrowDown);
        assert.equal((await page(app, 'state')).focus, 'item0', 'wraps round');
        await keys(app, KEY.End);
        assert.equal((await page(app, 'state')).focus, 'item2');
        await keys(app, KEY.Home, KEY.ArrowUp);
        assert.equal((await page(app, 'state')).focus, 'item2');
        await keys(app, KEY.Escape);
        const after = await until(app, 'state', (s) => s.menus === 0, 'the menu to go');
        assert.equal(after.focus, name, 'the focus is back on its button');
      }
      await page(app, 'opener', 'picker');
      await page(app, 'menuAt', 'picker');
      await press(app, 'item0');
      assert.deepEqual((await until(app, 'state', (s) => s.menus === 0, 'the menu to go')).log, ['go:first']);
      const inSheet = await page(app, 'menuInSheet');
      assert.equal(inSheet.parent, 'dialog', 'a menu from inside a sheet lives in the sheet');
      await keys(app, KEY.Escape);
      const menuGone = await until(app, 'state', (s) => s.menus === 0, 'the menu to go');
      await sleep(200);
      const sheetStays = await page(app, 'state');
      assert.deepEqual([sheetStays.dialogs.map((d) => [d.open, d.cls]), menuGone.focus], [[[true, '']], 'inside'],
        'Esc closes the menu, not the sheet under it');
      await page(app, 'menuAt', 'inside');
      await press(app, 'item2');
      assert.deepEqual((await until(app, 'state', (s) => s.menus === 0, 'the menu to go')).log, ['go:red']);
    });

    await step('toasts: the newest sends the older out, stays as long as its length says, and lies above an open sheet', async () => {
      await page(app, 'recordTimers');
      const first = await page(app, 'toastNow', 'x'.repeat(60));
      assert.deepEqual([first.open, first.boxes, first.lines.map((l) => l.cls)], [true, 1, [['toast', 'two']]]);
      assert.deepEqual(await page(app, 'timers'), [3920]);
      const second = await page(app, 'toastNow', 'y'.repeat(150), 'err');
      assert.deepEqual(second.lines.map((l) => l.cls), [['toast', 'two', 'go'], ['toast', 'bad', 'two']]);
      assert.deepEqual(await page(app, 'timers'), [220, 5000], 'the older line leaves in 220 ms; the new one stays 5 s');
      await page(app, 'opener');
      await page(app, 'sheet');
      await page(app, 'holdTimers'); // the line stays for the picture, however slow the machine
      await page(app, 'toastNow', 'Saved');
      await sleep(500); // past the entry animations
      const spot = await page(app, 'toastBox');
      const shot = decodePng(Buffer.from(await app.request('GET', '/screenshot'), 'base64'));
      const at = (spot.y * shot.width + spot.x) * 4;
      const [r, g, b] = shot.rgba.slice(at, at + 3);
      // The light toast is #121417; under the sheet's scrim its colour would be darker still,
      // but a covering sheet (white) would make it light.
      assert.ok(r < 40 && g < 40 && b < 40, `the toast shows over the sheet: rgb(${r}, ${g}, ${b})`);
    });

    await step('a busy button refuses a second press at once and comes back, also after a failure', async () => {
      const b = await page(app, 'busy');
      assert.deepEqual(b.during, { busy: true, ariaBusy: 'true', spinner: true, icon: false });
      assert.deepEqual([b.secondAnswer, b.runs, b.answer], [null, 1, 'done'], 'the second press answered undefined at once, not "waited"');
      assert.deepEqual(b.after, { busy: false, ariaBusy: null, spinner: false, icon: 'svg' });
      assert.deepEqual([b.thrown, b.afterThrow], ['refused', false]);
      assert.equal(b.bareDuring, 'spin', 'a button without an icon gets the spinner in front');
      assert.equal(b.bareAfter, 'Plain');
    });

    await step('a switch flips at once, and flips back when set refuses, now or later', async () => {
      for (const [kind, settled] of [['yes', 'true'], ['no', 'false'], ['later', 'false'], ['fails', 'false']]) {
        const before = await page(app, 'switchWith', kind);
        assert.deepEqual(before, { row: 'false', knob: 'false', role: 'switch' });
        await press(app, `switch-${kind}`);
        if (kind === 'later' || kind === 'fails') {
          assert.equal((await page(app, 'switchState', kind)).row, 'true', `${kind}: flipped at once`);
          await page(app, 'settleSwitch');
          await sleep(50);
        }
        const after = await page(app, 'switchState', kind);
        assert.deepEqual([after.row, after.knob], [settled, settled], kind);
      }
    });

    await step('the segmented control picks by click and by arrow keys, wrapping, with the focus', async () => {
      const s = await page(app, 'segment');
      assert.deepEqual([s.at, s.of, s.checked], ['1', '3', [['false', -1], ['true', 0], ['false', -1]]]);
      await press(app, 'seg2');
      assert.deepEqual((await page(app, 'segState')).log, ['seg:c']);
      await keys(app, KEY.ArrowRight);
      const wrapped = await page(app, 'segState');
      assert.deepEqual([wrapped.at, wrapped.focus, wrapped.log, wrapped.checked[0]], ['0', 'seg0', ['seg:a'], ['true', 0]]);
      await keys(app, KEY.ArrowUp, KEY.ArrowUp);
      const back = await page(app, 'segState');
      assert.deepEqual([back.at, back.focus, back.log], ['1', 'seg1', ['seg:c', 'seg:b']]);
    });

    await step('the PIN pad by keys and clicks: digits, delete, one submit, a wrong answer shakes', async () => {
      await page(app, 'pad', ['Wrong PIN', '']);
      await keys(app, '1', '2');
      assert.deepEqual((await page(app, 'padState')).dots, '1100');
      await keys(app, KEY.Backspace);
      await press(app, 'key-7');
      await keys(app, [KEY.Control, '5']);
      const three = await page(app, 'padState');
      assert.deepEqual([three.dots, three.label], ['1100', '2 of 4'], 'Backspace deleted; Ctrl with a digit did nothing');
      await press(app, 'key-Delete');
      await press(app, 'text');
      await keys(app, '9', '9');
      assert.equal((await page(app, 'padState')).dots, '1000', 'digits typed into a field elsewhere do not reach the pad');
      await page(app, 'blur');
      await keys(app, '3', '4', '5', '6', '7');
      const wrong = await until(app, 'padState', (p) => p.said !== '', 'the answer');
      assert.deepEqual([wrong.log, wrong.said, wrong.dots, wrong.shake], [['submit:1345'], 'Wrong PIN', '0000', true], 'the fifth digit during the wait was ignored');
      await keys(app, '2', '4', '6', '8');
      const right = await until(app, 'padState', (p) => p.log.length > 0, 'the second submit');
      assert.deepEqual([right.log, right.said], [['submit:2468'], '']);
    });

    await step('a pad never acts once it has left the page, and a submit that throws never leaves it stuck', async () => {
      await page(app, 'pad', ['wait']);
      await keys(app, '1', '1', '1', '1');
      await until(app, 'padState', (p) => p.log.length > 0, 'the submit');
      await keys(app, '2', '2', '2', '2');
      await page(app, 'release');
      await sleep(200);
      assert.deepEqual((await page(app, 'padState')).log, [], 'keys during a submit are ignored');
      await page(app, 'hidePad', true);
      await keys(app, '5', '5', '5', '5');
      await sleep(250);
      assert.deepEqual((await page(app, 'padState')).log, [], 'a hidden pad takes no keys');
      await page(app, 'hidePad', false);
      await page(app, 'sheet');
      await keys(app, '6', '6', '6', '6');
      await sleep(250);
      assert.deepEqual((await page(app, 'padState')).log, [], 'a pad under a sheet takes no keys');
      await page(app, 'closeAll');
      assert.deepEqual((await page(app, 'state')).log, ['onclose']);
      await page(app, 'removePad');
      await keys(app, '3', '3', '3', '3');
      await sleep(250);
      assert.deepEqual((await page(app, 'padState')).log, [], 'a pad out of the page submits nothing');

      await page(app, 'reset');
      await page(app, 'pad', ['throw', '']);
      await keys(app, '1', '2', '3', '4');
      const failed = await until(app, 'padState', (p) => p.said !== '', 'the failure');
      assert.deepEqual([failed.log, failed.said, failed.dots], [['submit:1234'], 'The store is gone.', '0000']);
      await keys(app, '4', '3', '2', '1');
      assert.deepEqual((await until(app, 'padState', (p) => p.log.length > 0, 'the next submit')).log, ['submit:4321']);
    });

    await step('a resting pad refuses presses, counts down, and wakes by itself', async () => {
      await page(app, 'pad');
      const resting = await page(app, 'rest', 3 * 60000 - 5000);
      assert.deepEqual([resting.off, resting.said], [true, 'Try again in 3 min']);
      await press(app, 'key-1');
      await keys(app, '1');
      assert.equal((await page(app, 'padState')).dots, '0000');
      await page(app, 'skipAhead', 3 * 60000);
      const awake = await until(app, 'padState', (p) => !p.off, 'the rest to end');
      assert.equal(awake.said, '');
      await press(app, 'key-1');
      assert.equal((await page(app, 'padState')).dots, '1000');
    });

    await step('choosing a PIN: a mismatch starts over, a match is stored, closing stores nothing, a refused store is no PIN', async () => {
      await page(app, 'clearPin');
      await page(app, 'opener');
      const c = await page(app, 'choose');
      assert.deepEqual([c.sheetLabel, c.heading], ['New PIN', 'New PIN']);
      await keys(app, '1', '2', '3', '4');
      await until(app, 'padState', (p) => p.heading === 'Once more', 'Once more');
      await keys(app, '1', '2', '3', '5');
      const mismatch = await until(app, 'padState', (p) => p.said !== '', 'the mismatch');
      assert.deepEqual([mismatch.said, mismatch.heading], ['Those don’t match', 'New PIN']);
      await keys(app, '1', '2', '3', '4');
      await until(app, 'padState', (p) => p.heading === 'Once more', 'Once more');
      await keys(app, '1', '2', '3', '4');
      const done = await until(app, 'state', (s) => s.log.includes('chosen:true'), 'the PIN to be set');
      assert.deepEqual([done.dialogs, done.focus], [[], 'opener']);
      assert.deepEqual(Object.keys(JSON.parse(await page(app, 'storedPin'))), ['salt', 'hash', 'fails', 'until']);

      await page(app, 'clearPin');
      await page(app, 'choose');
      await keys(app, '1', '2', '3', '4');
      await until(app, 'padState', (p) => p.heading === 'Once more', 'Once more');
      await press(app, 'close');
      assert.deepEqual((await until(app, 'state', (s) => s.log.length > 0, 'the answer')).log, ['chosen:false']);
      assert.equal(await page(app, 'storedPin'), null);

      await page(app, 'refuseStorage');
      await page(app, 'choose');
      await keys(app, '5', '5', '5', '5');
      await until(app, 'padState', (p) => p.heading === 'Once more', 'Once more');
      await keys(app, '5', '5', '5', '5');
      const refused = await until(app, 'padState', (p) => p.said !== '', 'the refusal');
      assert.deepEqual([refused.said, refused.heading, refused.log], ['Could not save. Storage is unavailable.', 'New PIN', []]);
      await page(app, 'closeAll');
      assert.deepEqual((await page(app, 'state')).log, ['chosen:false']);
      assert.equal(await page(app, 'storedPin'), null);
    });

    await step('code cells roll only the changed digits, mask, rebuild on a new length, and change at once under Reduce motion', async () => {
      const c = await page(app, 'cells');
      assert.deepEqual([c.first.text, c.first.layout], ['123456', 'ccc_ccc']);
      assert.deepEqual([c.lastOnly.layout, c.lastOnly.delays], ['ccc_ccR', ['0.15s']], 'only the last cell rolls, 150 ms after the first would');
      assert.deepEqual([c.masked.text, c.masked.masked], ['••••••', true]);
      assert.deepEqual([c.unmasked.text, c.unmasked.layout, c.unmasked.masked], ['123457', 'RRR_RRR', false]);
      assert.deepEqual([c.eight.text, c.eight.layout], ['12345678', 'cccc_cccc'], 'a new length rebuilds without rolling');
      assert.deepEqual([c.calm.text, c.calm.layout, c.calm.spans], ['12345679', 'cccc_cccc', 8]);
    });

    await step('time bars start where the wall clock stands and come back in step after a sleep', async () => {
      const bars = await page(app, 'clocks', 10);
      for (const bar of bars) assert.deepEqual([bar.period, bar.at, bar.delay], ['30s', '-10s', '-10s']);
      const slept = await page(app, 'sleepFor', 7000);
      for (const bar of slept) {
        assert.ok(Math.abs(parseFloat(bar.at) + 17) < 0.5, `the watcher saw the wall clock jump and reset the bars: ${bar.at}`);
      }
      const sketch = await page(app, 'sketchUnderCalm');
      assert.deepEqual([sketch.underCalm, sketch.moving, sketch.delay, sketch.width, sketch.fits], ['sketch', 'sketch draw', '100ms', '56', true]);
    });

    await step('reference pictures of every piece, light and dark', async () => {
      mkdirSync(PICTURES, { recursive: true });
      for (const theme of ['light', 'dark']) {
        await page(app, 'reset');
        await page(app, 'theme', theme);
        await page(app, 'gallery');
        await sleep(2500); // past the entry animations of the scene and the sketch's drawing
        await app.screenshot(`${PICTURES}kit-${theme}.png`);
        await page(app, 'overlays');
        await sleep(600);
        await app.screenshot(`${PICTURES}kit-overlays-${theme}.png`);
      }
    });
  } finally {
    await app.close();
  }
});

test('the system’s reduced-motion preference turns movement into fades; Reduce motion makes it instant', { timeout: 120000 }, async () => {
  // GTK's animation setting is what the web view reports as prefers-reduced-motion.
  const dirs = freshDirs();
  mkdirSync(`${dirs.config}/gtk-3.0`, { recursive: true });
  writeFileSync(`${dirs.config}/gtk-3.0/settings.ini`, '[Settings]\ngtk-enable-animations=false\n');
  const app = await startApp({ dirs });
  try {
    await app.loadModule(ENTRY);
    await page(app, 'reset');
    const gentle = await page(app, 'motionNow');
    assert.deepEqual(
      [gentle.reduce, gentle.gentle, gentle.sheet, gentle.toast, gentle.scene, gentle.bob],
      [false, true, 'fade-in', 'fade-in', 'fade-in', '2.5px'],
    );
    assert.ok(gentle.paintWait < 1000, `nextPaint settled after ${gentle.paintWait} ms`);
    await page(app, 'reset');
    await page(app, 'calm', true);
    const calm = await page(app, 'motionNow');
    assert.deepEqual([calm.reduce, calm.gentle], [true, true]);
  } finally {
    await app.close();
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
