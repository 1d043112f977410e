// The motion settings every moving piece asks: the person's Reduce motion (root class
// `calm`, which the style sheets make instant) and the system's reduced-motion preference
// (which turns movement into fades).

import { S } from '../core/index.js';

/** The person's Reduce motion setting. */
export function reduceMotion() {
  return !!S.ui.calm;
}

/** Reduce motion, or the system's reduced-motion preference. */
export function gentleMotion() {
  if (reduceMotion()) return true;
  return typeof globalThis.matchMedia === 'function' && globalThis.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/**
 * Settles after the next frame has been painted (a frame, then a zero timer), or after 50 ms:
 * an occluded window draws no frames.
 */
export function nextPaint() {
  return new Promise((resolve) => {
    const limit = setTimeout(resolve, 50);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0),
    );
  });
}
