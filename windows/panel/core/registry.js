// A set of named functions that another part of the panel fills in later:
// the screen contract, the cloud functions, the PIN and codes hooks. Each
// starts with stand-ins; `set` replaces some of them by name (a name outside
// the set is a mistake and throws), `reset` puts the stand-ins back (tests).

/**
 * @template {Record<string, Function>} T
 * @param {string} kind what the functions are, for error texts
 * @param {T} standIns
 */
export function makeRegistry(kind, standIns) {
  let current = { ...standIns };
  return {
    /** The function now in place under name. */
    get: (name) => current[name],
    /** @param {Partial<T>} parts */
    set(parts) {
      for (const [name, fn] of Object.entries(parts)) {
        if (!Object.hasOwn(standIns, name)) throw new Error(`not a ${kind} function: ${name}`);
        if (typeof fn !== 'function') throw new Error(`${kind} function ${name} is not a function`);
      }
      current = { ...current, ...parts };
    },
    reset() {
      current = { ...standIns };
    },
  };
}
