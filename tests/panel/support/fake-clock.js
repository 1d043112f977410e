// A clock the test moves by hand: a wall clock that can also be set back or
// forward alone (as a person or a time service would), a monotonic clock
// that only moves with advance(), and timers that fire in order as it moves.

import { setClock } from '../../../windows/panel/core/clock.js';

/** Lets promise chains and a few event-loop turns (fake storage, the fake host) run. */
export async function settle(turns = 5) {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setImmediate(resolve));
}

/**
 * Installs a fake clock as the core's clock and returns it.
 * @param {{wall?: number, mono?: number}} start
 */
export function useFakeClock({ wall = Date.UTC(2025, 0, 1, 12, 0, 0), mono = 5000 } = {}) {
  const timers = new Map();
  let nextId = 1;
  const clock = {
    wall,
    mono,
    /** Every delay handed to setTimeout, in order. */
    delays: [],
    now: () => clock.wall,
    monotonic: () => clock.mono,
    setTimeout(fn, ms) {
      const id = nextId++;
      clock.delays.push(ms);
      timers.set(id, { fn, at: clock.mono + Math.max(0, Number(ms) || 0) });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    /** Timers still waiting. */
    pending: () => timers.size,
    /** Moves both clocks forward by ms, firing every timer that falls due on the way, in order. */
    async advance(ms) {
      const end = clock.mono + ms;
      for (;;) {
        let due = null;
        for (const [id, timer] of timers) if (timer.at <= end && (!due || timer.at < due[1].at)) due = [id, timer];
        if (!due) break;
        timers.delete(due[0]);
        clock.wall += due[1].at - clock.mono;
        clock.mono = due[1].at;
        due[1].fn();
        await settle();
      }
      clock.wall += end - clock.mono;
      clock.mono = end;
      await settle();
    },
    /** Sets the wall clock alone forward (or back, with a negative ms). */
    stepWall(ms) {
      clock.wall += ms;
    },
  };
  setClock({ now: clock.now, monotonic: clock.monotonic, setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout });
  return clock;
}

/** Puts the real clock and timers back. */
export function useRealClock() {
  setClock({
    now: () => Date.now(),
    monotonic: () => performance.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle),
  });
}
