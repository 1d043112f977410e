// Time bars: a draining line and a running wave that show how much of a code's period is
// left. Each is one CSS animation per period, started where the wall clock stands, then left
// to the compositor; no script runs per frame or per second for them.

import { now, monotonic } from '../core/index.js';
import { h } from './dom.js';

const SVG = 'http://www.w3.org/2000/svg';

/** Seconds left in the period: period at its first second, 1 at its last. */
export function secondsLeft(period) {
  return period - (Math.floor(now() / 1000) % period);
}

/** Sets the bar's period and where the wall clock stands in it, again whenever its animation starts. */
export function startClock(node, period) {
  const set = () => {
    node.style.setProperty('--period', `${period}s`);
    node.style.setProperty('--at', `${-((now() / 1000) % period)}s`);
  };
  set();
  node.onanimationstart = set;
}

/** A new draining bar. */
export function drainBar(period) {
  const node = h('div.drain', h('i'));
  startClock(node, period);
  return node;
}

/**
 * The wave's path: from (0, 7) a line to every even x up to 1600; it repeats every 107 px
 * (8.515 is 107 / 4π).
 */
export function wavePath() {
  let d = 'M0 7';
  for (let x = 2; x <= 1600; x += 2) {
    const y = 7 + 4.2 * (0.8 * Math.sin(x / 8.515) + 0.2 * Math.sin(x / 17.03 + 1.3) - 0.2 * Math.sin(1.3));
    d += `L${x} ${y.toFixed(2)}`;
  }
  return d;
}

let wave = '';

/** A new running wave; the innermost of its three `i` drifts. */
export function waveClock(period = 30) {
  wave ||= wavePath();
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(SVG, 'path');
  for (const [name, value] of [['d', wave], ['fill', 'none'], ['stroke', 'currentColor'], ['stroke-width', '3'], ['stroke-linecap', 'round'], ['stroke-linejoin', 'round']]) {
    path.setAttribute(name, value);
  }
  svg.append(path);
  const node = h('div.wave', h('i', h('i', h('i', svg))));
  startClock(node, period);
  return node;
}

/** Puts every bar in the document back in step with the wall clock. */
export function resetClocks() {
  for (const node of document.querySelectorAll('.drain, .wave')) {
    node.style.display = 'none';
    void node.offsetWidth;
    node.onanimationstart?.();
    node.style.display = '';
  }
}

// A sleeping computer stops the monotonic clock but not the wall clock: when the two part by
// more than SLEEP_MS between looks, the bars are put back in step. The page's beat may be
// throttled or stopped meanwhile, so the look is also taken when the page shows again.
const LOOK_MS = 5000;
const SLEEP_MS = 2000;
let lastLook = null;

/** Resets the clocks when the wall clock moved apart from the monotonic one since the last look. */
export function checkClocks() {
  const look = { wall: now(), mono: monotonic() };
  const before = lastLook;
  lastLook = look;
  if (before && Math.abs(look.wall - before.wall - (look.mono - before.mono)) > SLEEP_MS) resetClocks();
}

/** Starts watching for sleeps and for the page showing again (once per page). */
export function watchClocks() {
  if (lastLook || typeof document === 'undefined') return;
  checkClocks();
  setInterval(checkClocks, LOOK_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') return;
    lastLook = { wall: now(), mono: monotonic() };
    resetClocks();
  });
}
