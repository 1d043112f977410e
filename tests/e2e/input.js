// A person's input in the real program through WebDriver's actions: key presses and pointer
// presses that reach the page as real events; and waiting for what the page shows.
import { setTimeout as sleep } from 'node:timers/promises';

export const KEY = {
  Escape: '\uE00C', Backspace: '\uE003', Enter: '\uE007', Control: '\uE009', Shift: '\uE008', Alt: '\uE00A',
  Insert: '\uE016', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Home: '\uE011', End: '\uE010',
};

/** Real key presses, one after the other; a [modifier, key] pair is pressed together. */
export async function keys(app, ...presses) {
  const actions = [];
  for (const press of presses) {
    const [held, key] = Array.isArray(press) ? press : [null, press];
    if (held) actions.push({ type: 'keyDown', value: held });
    actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    if (held) actions.push({ type: 'keyUp', value: held });
  }
  await app.request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await app.request('DELETE', '/actions');
}

/** Types a text as key presses. */
export function type(app, text) {
  return keys(app, ...text);
}

/** The middle of the first visible element matching a CSS selector, in viewport pixels, or null. */
export function whereIs(app, selector) {
  return app.evaluate(async (css) => {
    const node = [...document.querySelectorAll(css)].find((each) => each.getClientRects().length > 0);
    if (!node) return null;
    const box = node.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }, selector);
}

/** Whether the first visible element a selector finds, and everything it sits in, has stopped moving. */
function atRest(app, selector) {
  return app.evaluate(async (css) => {
    const node = [...document.querySelectorAll(css)].find((each) => each.getClientRects().length > 0);
    const moving = (each) =>
      each.getAnimations().some((a) => a.playState === 'running' && Number.isFinite(a.effect?.getComputedTiming().endTime));
    for (let each = node; each instanceof Element; each = each.parentElement) if (moving(each)) return false;
    return true;
  }, selector);
}

/** Waits until nothing in the page moves but what moves for good (a spinner), as a picture needs. */
export function settled(app, ms = 5000) {
  const still = () =>
    app.evaluate(async () =>
      document.getAnimations().every((a) => a.playState !== 'running' || !Number.isFinite(a.effect?.getComputedTiming().endTime)),
    );
  return until(still, Boolean, 'the page at rest', ms);
}

/**
 * A real pointer press at a point of the window, or at the middle of the element a selector finds
 * once it stands still (as a person aims at what they see: not at a button still gliding in).
 */
export async function press(app, at, button = 0) {
  if (typeof at === 'string') await until(() => atRest(app, at), Boolean, `${at} at rest`, 3000).catch(() => {});
  const point = typeof at === 'string' ? await whereIs(app, at) : at;
  if (!point) throw new Error(`nothing to press at ${at}`);
  await app.request('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: point.x, y: point.y },
        { type: 'pointerDown', button }, { type: 'pointerUp', button },
      ],
    }],
  });
  await app.request('DELETE', '/actions');
}

/** A real press on the element a selector finds, scrolled into view first, or at a point. */
export async function pressInView(app, at, button = 0) {
  if (typeof at === 'string') {
    await app.evaluate(async (css) => {
      const node = [...document.querySelectorAll(css)].find((each) => each.getClientRects().length > 0);
      node?.scrollIntoView({ block: 'center', inline: 'center' });
    }, at);
  }
  await press(app, at, button);
}

/** Presses the entry with that text of the open menu, once it shows. */
export async function menuItem(app, text) {
  const at = await until(
    () =>
      app.evaluate(async (label) => {
        const item = [...document.querySelectorAll('.menu:popover-open button')].find((b) => b.textContent.trim() === label);
        const box = item?.getBoundingClientRect();
        return box ? { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) } : null;
      }, text),
    Boolean,
    `the menu entry ${text}`,
  );
  await press(app, at);
}

/** Polls read() until check passes; fails with what was last seen. */
export async function until(read, check, what, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (check(value)) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await sleep(40);
  }
}
