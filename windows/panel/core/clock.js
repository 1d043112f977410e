// The panel's clock and timers. Everything in the core reads the time and
// starts timers through here, so tests can run the page's logic on a clock
// of their own (setClock) instead of the wall clock.

let clock = {
  now: () => Date.now(),
  monotonic: () => globalThis.performance.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle),
};

/** Milliseconds since the epoch. */
export function now() {
  return clock.now();
}

/**
 * Milliseconds on a clock that only moves forward (the page's performance
 * clock): what timeouts measure against, so a system clock set back or
 * forward can neither stretch nor cut them. Its zero is arbitrary.
 */
export function monotonic() {
  return clock.monotonic();
}

/** Runs fn once after ms milliseconds; returns a handle for cancel. */
export function later(fn, ms) {
  return clock.setTimeout(fn, ms);
}

/** Cancels a timer started by later; a falsy handle is ignored. */
export function cancel(handle) {
  if (handle) clock.clearTimeout(handle);
}

/** A promise that resolves after ms milliseconds. */
export function sleep(ms) {
  return new Promise((resolve) => later(resolve, ms));
}

/**
 * Replaces the clock and timers (tests). Missing members keep their current
 * implementation.
 * @param {{now?: () => number, monotonic?: () => number, setTimeout?: Function, clearTimeout?: Function}} parts
 */
export function setClock(parts) {
  clock = { ...clock, ...parts };
}
