// A browser stand-in for the part of node:assert/strict the page-side tests use.
export class AssertionError extends Error {
  constructor(message) {
    super(message);
    this.name = 'AssertionError';
  }
}

function show(value) {
  try {
    return typeof value === 'string' ? JSON.stringify(value) : String(JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? `${v}n` : v)) ?? value);
  } catch {
    return String(value);
  }
}

function failWith(message, fallback) {
  if (message instanceof Error) throw message;
  throw new AssertionError(message ?? fallback);
}

function isDeepEqual(a, b) {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  if (a instanceof Date) return a.getTime() === b.getTime();
  if (a instanceof RegExp) return String(a) === String(b);
  if (a instanceof Map || a instanceof Set) {
    if (a.size !== b.size) return false;
    if (a instanceof Set) return [...a].every((v) => b.has(v));
    return [...a].every(([k, v]) => b.has(k) && isDeepEqual(v, b.get(k)));
  }
  if (ArrayBuffer.isView(a)) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
    return true;
  }
  if (a instanceof ArrayBuffer) return isDeepEqual(new Uint8Array(a), new Uint8Array(b));
  const keysA = Object.keys(a), keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  return keysA.every((k) => Object.hasOwn(b, k) && isDeepEqual(a[k], b[k]));
}

export function ok(value, message) {
  if (!value) failWith(message, `expected a truthy value, got ${show(value)}`);
}
export function equal(actual, expected, message) {
  if (!Object.is(actual, expected)) failWith(message, `expected ${show(expected)}, got ${show(actual)}`);
}
export function notEqual(actual, expected, message) {
  if (Object.is(actual, expected)) failWith(message, `expected a value other than ${show(expected)}`);
}
export function deepEqual(actual, expected, message) {
  if (!isDeepEqual(actual, expected)) failWith(message, `expected ${show(expected)}, got ${show(actual)}`);
}
export function notDeepEqual(actual, expected, message) {
  if (isDeepEqual(actual, expected)) failWith(message, `expected a value other than ${show(expected)}`);
}
export function match(text, pattern, message) {
  if (typeof text !== 'string' || !pattern.test(text)) failWith(message, `${show(text)} does not match ${pattern}`);
}
export function fail(message) {
  failWith(message, 'failed');
}

function checkError(error, expected, message) {
  if (expected === undefined) return;
  if (expected instanceof RegExp) {
    if (!expected.test(String(error?.message ?? error))) failWith(message, `error ${show(String(error?.message ?? error))} does not match ${expected}`);
  } else if (typeof expected === 'function' && (expected === Error || expected.prototype instanceof Error)) {
    if (!(error instanceof expected)) failWith(message, `expected a ${expected.name}, got ${show(String(error))}`);
  } else if (typeof expected === 'function') {
    if (expected(error) !== true) failWith(message, 'the error did not pass the validation function');
  } else if (typeof expected === 'object' && expected !== null) {
    for (const [key, value] of Object.entries(expected)) {
      const actual = error?.[key];
      const same = value instanceof RegExp ? typeof actual === 'string' && value.test(actual) : isDeepEqual(actual, value);
      if (!same) failWith(message, `error.${key}: expected ${show(value)}, got ${show(actual)}`);
    }
  }
}

export function throws(fn, expected, message) {
  if (typeof expected === 'string') [message, expected] = [expected, undefined];
  try {
    fn();
  } catch (error) {
    checkError(error, expected, message);
    return;
  }
  failWith(message, 'expected the function to throw');
}

export function doesNotThrow(fn, message) {
  try {
    fn();
  } catch (error) {
    failWith(typeof message === 'string' ? message : undefined, `unexpected error: ${error?.message ?? error}`);
  }
}

export async function rejects(promiseOrFn, expected, message) {
  if (typeof expected === 'string') [message, expected] = [expected, undefined];
  try {
    await (typeof promiseOrFn === 'function' ? promiseOrFn() : promiseOrFn);
  } catch (error) {
    checkError(error, expected, message);
    return;
  }
  failWith(message, 'expected the promise to reject');
}

const assert = Object.assign((value, message) => ok(value, message), {
  ok, equal, notEqual, deepEqual, notDeepEqual, strictEqual: equal, deepStrictEqual: deepEqual,
  match, fail, throws, doesNotThrow, rejects, AssertionError,
});
export { equal as strictEqual, deepEqual as deepStrictEqual };
export default assert;
