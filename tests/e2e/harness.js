// Drives the real program under WebKit's WebDriver. Each app gets its own driver and its own
// throw-away XDG folders (or the folders of an earlier run, to restart on the same profile).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { bundleForPage } from './page-bundle.js';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
export const PROGRAM = process.env.QUORVANE_BIN || join(ROOT, 'build/quorvane');
const LAUNCHER = join(ROOT, 'tests/e2e/launch.sh');

/**
 * Removes a test's folders. A web process of a program that already ended is no longer in its
 * process tree and may still write its caches for a moment, so the removal is tried again for a
 * while; folders that still cannot go are left in the temporary folder rather than failing a test.
 */
function removeLeftovers(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    console.error(`left behind ${dir}: ${error.message}`);
  }
}

export function freshDirs() {
  const base = mkdtempSync(join(tmpdir(), 'quorvane-e2e-'));
  const dirs = {
    base,
    home: join(base, 'home'),
    data: join(base, 'data'),
    config: join(base, 'config'),
    cache: join(base, 'cache'),
    runtime: join(base, 'runtime'),
  };
  for (const [name, dir] of Object.entries(dirs)) if (name !== 'base') mkdirSync(dir, { recursive: true, mode: 0o700 });
  return dirs;
}

export function dirsEnv(dirs) {
  return {
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    // The web view's processes can outlive a killed program and go on filling the shader cache
    // inside the folders a test removes; no test needs that cache.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
}

// One request to the driver on a connection of its own: the driver closes connections without
// saying so, and a reused keep-alive socket then fails.
// A request the driver never answers fails after `timeoutMs` instead of holding the run.
function driverRequest(method, url, body, timeoutMs = 180000) {
  return new Promise((resolveRequest, reject) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const req = httpRequest(url, {
      method,
      agent: false,
      headers: payload === undefined ? {} : { 'content-type': 'application/json', 'content-length': Buffer.byteLength(payload) },
    }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json;
        try {
          json = JSON.parse(text);
        } catch {
          json = { value: { message: text } };
        }
        resolveRequest({ ok: res.statusCode >= 200 && res.statusCode < 300, status: res.statusCode, json });
      });
    });
    req.on('error', reject);
    req.setTimeout(timeoutMs, () => req.destroy(new Error(`the driver did not answer ${method} ${url} within ${timeoutMs} ms`)));
    req.end(payload);
  });
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/** Process `root` and every process below it, as pids. */
function processTree(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      /* gone meanwhile */
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

/** Whether process `pid` still runs (a zombie has ended). */
function isRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch {
    return false;
  }
}

function kill(pid, signal) {
  try {
    process.kill(pid, signal);
  } catch {
    /* already gone */
  }
}

async function waitFor(check, what, timeoutMs = 20000, stepMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

class App {
  constructor({ driver, port, session, dirs, state, ownsDirs }) {
    Object.assign(this, { driver, port, session, dirs, state, ownsDirs });
    this.base = `http://127.0.0.1:${port}/session/${session}`;
  }

  async request(method, path, body) {
    const response = await driverRequest(method, this.base + path, body);
    const json = response.json;
    if (!response.ok) throw new Error(`${method} ${path}: ${json.value?.error || ""} ${json.value?.message || response.status}`);
    return json.value;
  }

  // Runs `fn` (an async function; serialised, so it may not close over test variables) in the
  // page with the given JSON arguments and returns its JSON result.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${fn.toString()}).apply(null, args)).then(
        (value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ err: String(error && error.stack ? error.message + '\\n' + error.stack : error) }));`;
    const result = await this.request('POST', '/execute/async', { script, args });
    if (result && Object.hasOwn(result, 'err')) throw new Error(`in the page: ${result.err}`);
    return result?.ok;
  }

  // Bundles `file` and its imports into the page; its exports become globalThis.__test__.
  async loadModule(file) {
    const bundle = await bundleForPage(resolve(ROOT, file));
    await this.request('POST', '/execute/sync', {
      script: `${bundle}\nglobalThis.__test__ = __test__; return true;`,
      args: [],
    });
  }

  async screenshot(path) {
    const png = await this.request('GET', '/screenshot');
    writeFileSync(path, Buffer.from(png, 'base64'));
  }

  // The program's process and every process below it (the web view's own), as pids.
  processTree() {
    const root = this.pid();
    return root ? processTree(root) : [];
  }

  pid() {
    const file = join(this.state, 'pid');
    return existsSync(file) ? Number(readFileSync(file, 'utf8')) : undefined;
  }

  // Where the program serves the web inspector its driver talks to: the WEBKIT_INSPECTOR_SERVER
  // the driver started it with, which a program it starts again inherits.
  inspectorAddress() {
    const environment = readFileSync(`/proc/${this.pid()}/environ`, 'utf8').split('\0');
    const entry = environment.find((each) => each.startsWith('WEBKIT_INSPECTOR_SERVER='));
    return entry?.slice('WEBKIT_INSPECTOR_SERVER='.length);
  }

  // Calls a command that ends the program, whose answer may never arrive; the exit code.
  async invokeToEnd(name) {
    await this.evaluate(async (command) => {
      window.__QUORVANE__.invoke(command, {}).catch(() => {});
      return true;
    }, name).catch(() => {});
    return this.exitCode();
  }

  // The program's exit code, once it has ended.
  async exitCode(timeoutMs = 20000) {
    const file = join(this.state, 'exit');
    const read = async () => {
      const text = existsSync(file) ? readFileSync(file, 'utf8').trim() : '';
      return text === '' ? undefined : { code: Number(text) };
    };
    return (await waitFor(read, 'the program to end', timeoutMs)).code;
  }

  hasEnded() {
    if (existsSync(join(this.state, 'exit'))) return true;
    const pid = this.pid();
    return pid ? !isRunning(pid) : false;
  }

  // Ends the session, the program and the driver; removes the folders this app made unless
  // `keepDirs` (to start again on the same profile).
  async close({ keepDirs = false } = {}) {
    // The web view's processes outlive the program by a moment and still write to its folders.
    const tree = this.processTree();
    await this.request('DELETE', '').catch(() => {});
    const pid = this.pid();
    if (pid && !this.hasEnded()) {
      kill(pid, 'SIGTERM');
      await waitFor(async () => this.hasEnded(), 'the program to stop', 5000).catch(() => kill(pid, 'SIGKILL'));
    }
    this.driver.kill('SIGTERM');
    await waitFor(async () => tree.every((each) => !isRunning(each)), 'the web view to stop', 5000).catch(() => {
      for (const each of tree) kill(each, 'SIGKILL');
    });
    rmSync(this.state, { recursive: true, force: true });
    if (this.ownsDirs && !keepDirs) removeLeftovers(this.dirs.base);
  }
}

const PAGE_READY = 'return document.readyState === "complete" && !!window.__QUORVANE__';

const SESSION_ATTEMPTS = 3;
const SESSION_TIMEOUT_MS = 60000;

// A new WebKit driver on a free port, once it answers.
async function startDriver(env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'ignore', process.env.QUORVANE_E2E_VERBOSE ? 'inherit' : 'ignore'],
  });
  try {
    await waitFor(async () => (await driverRequest('GET', `http://127.0.0.1:${port}/status`)).ok, 'the driver');
  } catch (error) {
    driver.kill('SIGKILL');
    throw error;
  }
  return { driver, port };
}

// Asks the driver on `port` for a session with the given browser options; its id.
async function newSession(port, browserOptions) {
  const response = await driverRequest('POST', `http://127.0.0.1:${port}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': browserOptions } },
  }, SESSION_TIMEOUT_MS);
  if (!response.ok) throw new Error(`cannot start a session: ${response.json.value?.message}`);
  return response.json.value.sessionId;
}

// The page checks for updates 5 s after start: unless a test serves a feed, that check goes to
// a closed port on this machine (the discard port) and fails, never leaving it.
const NO_FEED = { QUORVANE_TEST_UPDATE_ENDPOINT: 'http://127.0.0.1:9/Quorvane/latest.json' };

// A driver, and a session in it that has started the program on `dirs`.
async function startSession({ args, env, dirs, program }) {
  const state = mkdtempSync(join(tmpdir(), 'quorvane-run-'));
  let started;
  try {
    started = await startDriver({ ...dirsEnv(dirs), ...NO_FEED, QUORVANE_BIN: program, QUORVANE_TEST_STATE: state, ...env });
    const session = await newSession(started.port, { binary: LAUNCHER, args: ['--automation', ...args] });
    return { ...started, session, state };
  } catch (error) {
    // The driver, the launcher and the program it may have started so far, all gone before
    // the next start, which would otherwise hand over to this program.
    const tree = started ? processTree(started.driver.pid) : [];
    for (const pid of tree) kill(pid, 'SIGKILL');
    await waitFor(async () => tree.every((pid) => !isRunning(pid)), 'the abandoned start to end', 5000).catch(() => {});
    rmSync(state, { recursive: true, force: true });
    throw error;
  }
}

// Takes over a test build that is already running with --automation, such as one an installer
// started again: a new driver attaches to the web inspector the program serves at `address`
// ("127.0.0.1:PORT", the WEBKIT_INSPECTOR_SERVER it inherited; see App.inspectorAddress).
// Closing the app ends process `pid`.
export async function attachApp({ address, pid, dirs, readyScript = PAGE_READY }) {
  const state = mkdtempSync(join(tmpdir(), 'quorvane-run-'));
  writeFileSync(join(state, 'pid'), String(pid));
  const { driver, port } = await startDriver({});
  try {
    // The program may not serve its inspector yet.
    const session = await waitFor(() => newSession(port, { targetAddress: address }), `the program at ${address}`, 30000, 250);
    const app = new App({ driver, port, session, dirs, state, ownsDirs: false });
    await app.request('POST', '/timeouts', { script: 120000 });
    await waitFor(() => app.request('POST', '/execute/sync', { script: readyScript, args: [] }), 'the page to load');
    return app;
  } catch (error) {
    driver.kill('SIGKILL');
    rmSync(state, { recursive: true, force: true });
    throw error;
  }
}

// Starts the program (or `program`) under a new driver; resolves once `readyScript` (by default:
// the page has loaded with its bridge) answers true.
export async function startApp({ args = [], env = {}, dirs, program = PROGRAM, readyScript = PAGE_READY } = {}) {
  const ownsDirs = !dirs;
  dirs ??= freshDirs();
  // On a loaded machine the driver now and then never hears from the program it started and
  // never answers: such a start is abandoned, with its program, and made again.
  let session;
  for (let attempt = 1; !session; attempt++) {
    try {
      session = await startSession({ args, env, dirs, program });
    } catch (error) {
      if (attempt === SESSION_ATTEMPTS) throw error;
    }
  }
  const app = new App({ ...session, dirs, ownsDirs });
  await app.request('POST', '/timeouts', { script: 120000 });
  await waitFor(
    () => app.request('POST', '/execute/sync', { script: readyScript, args: [] }),
    'the page to load',
  );
  return app;
}
