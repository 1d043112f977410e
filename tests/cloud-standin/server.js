// A local stand-in for the cloud services the program calls: the document service (Cloud
// Firestore's REST interface), the token service (refresh-token exchange) and the identity
// service (account lookup), on one 127.0.0.1 origin, answering as the real services do and
// enforcing the repository's access rules (config/firestore.rules). README.md describes it.
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { parseRules, allowed } from './rules.js';

export const RULES_FILE = fileURLToPath(new URL('../../config/firestore.rules', import.meta.url));
export const DEFAULT_API_KEY = 'AIzaSyStandInKeyForTests-0123456789abcd';
export const MAX_DOCUMENT_BYTES = 1048576;

const UNAUTHENTICATED =
  'Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid authentication credential. See https://developers.google.com/identity/sign-in/web/devconsole-project.';
const BAD_KEY = 'API key not valid. Please pass a valid API key.';
const ALNUM = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

const randomText = (length, alphabet = ALNUM) => [...randomBytes(length)].map((b) => alphabet[b % alphabet.length]).join('');

/** {code, message, status} as the services' error body. */
const googleError = (code, message, status) => ({ error: { code, message, status } });

// Listing page tokens: opaque texts that always hold "+", "/" and "=" (as the service's can),
// so a caller that does not percent-encode them fails.
const TOKEN_HEAD = Buffer.from([0xfb, 0xef, 0xbe, 0xff, 0xff, 0xff]); // "++++////" in base64
function pageToken(offset) {
  let body = `${offset}.${randomBytes(2).readUInt16BE()}`;
  while ((TOKEN_HEAD.length + body.length) % 3 !== 1) body += '.';
  return Buffer.concat([TOKEN_HEAD, Buffer.from(body)]).toString('base64'); // ends in "=="
}
function readPageToken(token) {
  const raw = Buffer.from(token, 'base64');
  if (raw.toString('base64') !== token || !raw.subarray(0, TOKEN_HEAD.length).equals(TOKEN_HEAD)) return null;
  const m = /^(\d+)\.\d+\.*$/.exec(raw.subarray(TOKEN_HEAD.length).toString('latin1'));
  return m ? Number(m[1]) : null;
}

/** Typed document values → plain values, for the rules. */
function plain(value) {
  if (Object.hasOwn(value, 'stringValue')) return value.stringValue;
  if (Object.hasOwn(value, 'integerValue')) return Number(value.integerValue);
  if (Object.hasOwn(value, 'doubleValue')) return value.doubleValue;
  if (Object.hasOwn(value, 'booleanValue')) return value.booleanValue;
  if (Object.hasOwn(value, 'nullValue')) return null;
  if (Object.hasOwn(value, 'timestampValue')) return value.timestampValue;
  if (Object.hasOwn(value, 'arrayValue')) return (value.arrayValue.values ?? []).map(plain);
  if (Object.hasOwn(value, 'mapValue')) return plainFields(value.mapValue.fields ?? {});
  return undefined;
}
const plainFields = (fields) => Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, plain(v)]));

/** A typed value as the service stores and answers it (integers as decimal texts), or null. */
function normalise(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const keys = Object.keys(value);
  if (keys.length !== 1) return null;
  const [kind] = keys;
  const v = value[kind];
  switch (kind) {
    case 'stringValue': return typeof v === 'string' ? { stringValue: v } : null;
    case 'booleanValue': return typeof v === 'boolean' ? { booleanValue: v } : null;
    case 'integerValue': {
      const text = typeof v === 'number' && Number.isInteger(v) ? String(v) : v;
      if (typeof text !== 'string' || !/^-?[0-9]+$/.test(text)) return null;
      const big = BigInt(text);
      if (big > 9223372036854775807n || big < -9223372036854775808n) return null;
      return { integerValue: big.toString() };
    }
    case 'doubleValue': return typeof v === 'number' ? { doubleValue: v } : null;
    case 'nullValue': return v === null || v === 'NULL_VALUE' ? { nullValue: null } : null;
    case 'timestampValue': return typeof v === 'string' ? { timestampValue: v } : null;
    case 'arrayValue': {
      if (v === null || typeof v !== 'object') return null;
      const values = (v.values ?? []).map(normalise);
      return values.includes(null) ? null : { arrayValue: values.length ? { values } : {} };
    }
    case 'mapValue': {
      if (v === null || typeof v !== 'object') return null;
      const fields = normaliseFields(v.fields ?? {});
      return fields ? { mapValue: Object.keys(fields).length ? { fields } : {} } : null;
    }
    default: return null;
  }
}
function normaliseFields(fields) {
  if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) return null;
  const out = {};
  for (const [name, value] of Object.entries(fields)) {
    const typed = normalise(value);
    if (!typed) return null;
    out[name] = typed;
  }
  return out;
}

// The service's storage size of a document: its name, and each field's name and value
// (texts by their UTF-8 bytes plus one, numbers 8, booleans and null 1), plus 32.
function valueSize(value) {
  const [kind] = Object.keys(value);
  const v = value[kind];
  if (kind === 'stringValue' || kind === 'timestampValue') return Buffer.byteLength(v) + 1;
  if (kind === 'integerValue' || kind === 'doubleValue') return 8;
  if (kind === 'booleanValue' || kind === 'nullValue') return 1;
  if (kind === 'arrayValue') return (v.values ?? []).reduce((n, x) => n + valueSize(x), 0);
  return fieldsSize(v.fields ?? {});
}
const fieldsSize = (fields) => Object.entries(fields).reduce((n, [k, v]) => n + Buffer.byteLength(k) + 1 + valueSize(v), 0);
const documentSize = (name, fields) => Buffer.byteLength(name) + 1 + fieldsSize(fields) + 32;

/**
 * Starts the stand-in on 127.0.0.1 (a free port unless `port`). Options: `projectId`, `apiKey`,
 * `rulesFile`, `pageLimit` (the most documents one listing page holds, whatever pageSize asks:
 * pages may be short), `rotateRefreshTokens` (each exchange hands out a new refresh token).
 */
export async function startStandIn({ port = 0, projectId = 'quorvane-standin', apiKey = DEFAULT_API_KEY, rulesFile = RULES_FILE, pageLimit = Infinity, rotateRefreshTokens = false } = {}) {
  const rules = parseRules(readFileSync(rulesFile, 'utf8'));
  const documents = new Map(); // path below the documents root → {fields, createTime, updateTime}
  const users = new Map(); // uid → {uid, email, provider, displayName, disabled, deleted}
  const refreshTokens = new Map(); // refresh token → {uid, expired}
  const idTokens = new Map(); // id token → {uid, expires}
  const faults = []; // {match, fault, times}
  const log = [];
  const sockets = new Set();
  const root = `projects/${projectId}/databases/(default)/documents`;
  let clock = 0;

  const now = () => {
    // Strictly increasing times, as the service's update times are.
    clock = Math.max(clock + 1, Date.now() * 1000);
    const ms = Math.floor(clock / 1000);
    return new Date(ms).toISOString().replace(/\.\d{3}Z$/, `.${String(clock % 1000000).padStart(6, '0')}Z`);
  };
  const documentJson = (path, doc) => {
    const out = { name: `${root}/${path}` };
    if (Object.keys(doc.fields).length) out.fields = structuredClone(doc.fields);
    out.createTime = doc.createTime;
    out.updateTime = doc.updateTime;
    return out;
  };
  const notFound = (path) => [404, googleError(404, `Document "${root}/${path}" not found.`, 'NOT_FOUND')];
  const denied = () => [403, googleError(403, 'Missing or insufficient permissions.', 'PERMISSION_DENIED')];
  const invalid = (message) => [400, googleError(400, message, 'INVALID_ARGUMENT')];

  const issueIdToken = (uid) => {
    const token = `standin.${randomText(40)}`;
    idTokens.set(token, { uid, expires: Date.now() + 3600 * 1000 });
    return token;
  };
  const issueRefreshToken = (uid) => {
    // Real refresh tokens are long and URL-safe; these also hold "+", "/" and "=", which a
    // form must encode.
    const token = `AMf-${randomText(24)}+${randomText(8)}/${randomText(8)}=`;
    refreshTokens.set(token, { uid, expired: false });
    return token;
  };
  // The caller's account for a bearer token: {auth} (null when none was sent) or {error}.
  const authenticate = (header) => {
    if (header === undefined) return { auth: null };
    const m = /^Bearer (.+)$/.exec(header);
    const entry = m && idTokens.get(m[1]);
    const user = entry && users.get(entry.uid);
    if (!entry || entry.expires <= Date.now() || !user || user.deleted || user.disabled) {
      return { error: [401, googleError(401, UNAUTHENTICATED, 'UNAUTHENTICATED')] };
    }
    return { auth: { uid: entry.uid } };
  };

  function documentCall(method, path, params, body, headers) {
    const who = authenticate(headers.authorization);
    if (who.error) return who.error;
    const { auth } = who;
    const segments = path.split('/');
    if (!path || segments.some((s) => s === '')) return invalid(`Invalid resource name: "${root}/${path}".`);
    const isCollection = segments.length % 2 === 1;
    const known = new Set(['pageSize', 'pageToken', 'updateMask.fieldPaths', 'currentDocument.exists']);
    for (const key of params.keys()) if (!known.has(key)) return invalid(`Invalid JSON payload received. Unknown name "${key}": Cannot bind query parameter.`);

    if (method === 'GET' && isCollection) {
      if (!allowed(rules, { operation: 'list', path: `${path}/*`, auth, resource: null, incoming: null })) return denied();
      const asked = params.has('pageSize') ? Number(params.get('pageSize')) : 300;
      if (!Number.isInteger(asked) || asked < 0) return invalid('Invalid value at \'page_size\' (TYPE_INT32)');
      let offset = 0;
      if (params.has('pageToken') && params.get('pageToken') !== '') {
        const next = readPageToken(params.get('pageToken'));
        if (next === null) return invalid('Invalid page token.');
        offset = next;
      }
      const children = [...documents.keys()].filter((p) => p.startsWith(`${path}/`) && !p.slice(path.length + 1).includes('/')).sort();
      const size = Math.min(asked === 0 ? 300 : asked, pageLimit); // 0 or none: the default
      const page = children.slice(offset, offset + size);
      const out = {};
      if (page.length) out.documents = page.map((p) => documentJson(p, documents.get(p)));
      if (offset + size < children.length) {
        out.nextPageToken = pageToken(offset + size);
      }
      return [200, out];
    }
    if (isCollection) return invalid(`Invalid resource name: "${root}/${path}".`);

    const stored = documents.get(path) ?? null;
    const storedData = stored ? plainFields(stored.fields) : null;
    if (method === 'GET') {
      if (!allowed(rules, { operation: 'get', path, auth, resource: storedData, incoming: null })) return denied();
      return stored ? [200, documentJson(path, stored)] : notFound(path);
    }
    if (method === 'DELETE') {
      if (!allowed(rules, { operation: 'delete', path, auth, resource: storedData, incoming: null })) return denied();
      documents.delete(path);
      return [200, {}];
    }
    if (method === 'PATCH') {
      if (body === null || typeof body !== 'object' || Array.isArray(body)) return invalid('Invalid JSON payload received. Expected an object.');
      const fields = normaliseFields(body.fields ?? {});
      if (!fields) return invalid('Invalid JSON payload received. Invalid value in "fields".');
      const exists = params.get('currentDocument.exists');
      if (exists === 'false' && stored) return [409, googleError(409, `Document already exists: ${root}/${path}`, 'ALREADY_EXISTS')];
      if (exists === 'true' && !stored) return [404, googleError(404, `No document to update: ${root}/${path}`, 'NOT_FOUND')];
      const mask = params.getAll('updateMask.fieldPaths');
      let next;
      if (mask.length) {
        next = stored ? structuredClone(stored.fields) : {};
        for (const field of mask) {
          if (Object.hasOwn(fields, field)) next[field] = fields[field];
          else delete next[field];
        }
      } else {
        next = fields;
      }
      const size = documentSize(`${root}/${path}`, next);
      if (size > MAX_DOCUMENT_BYTES) {
        return invalid(`Document "${root}/${path}" cannot be written because its size (${size.toLocaleString('en-US')} bytes) exceeds the maximum allowed size of 1,048,576 bytes.`);
      }
      const operation = stored ? 'update' : 'create';
      if (!allowed(rules, { operation, path, auth, resource: storedData, incoming: plainFields(next) })) return denied();
      const time = now();
      const doc = { fields: next, createTime: stored ? stored.createTime : time, updateTime: time };
      documents.set(path, doc);
      return [200, documentJson(path, doc)];
    }
    return [404, googleError(404, 'Method not found.', 'NOT_FOUND')];
  }

  function tokenCall(form) {
    if (form.get('grant_type') !== 'refresh_token') return [400, googleError(400, 'INVALID_GRANT_TYPE', 'INVALID_ARGUMENT')];
    const token = form.get('refresh_token');
    if (!token) return [400, googleError(400, 'MISSING_REFRESH_TOKEN', 'INVALID_ARGUMENT')];
    const entry = refreshTokens.get(token);
    if (!entry) return [400, googleError(400, 'INVALID_REFRESH_TOKEN', 'INVALID_ARGUMENT')];
    const user = users.get(entry.uid);
    if (!user || user.deleted) return [400, googleError(400, 'USER_NOT_FOUND', 'INVALID_ARGUMENT')];
    if (user.disabled) return [400, googleError(400, 'USER_DISABLED', 'INVALID_ARGUMENT')];
    if (entry.expired) return [400, googleError(400, 'TOKEN_EXPIRED', 'INVALID_ARGUMENT')];
    let refresh = token;
    if (rotateRefreshTokens) {
      refreshTokens.delete(token);
      refresh = issueRefreshToken(entry.uid);
    }
    const idToken = issueIdToken(entry.uid);
    return [200, { access_token: idToken, expires_in: '3600', token_type: 'Bearer', refresh_token: refresh, id_token: idToken, user_id: entry.uid, project_id: projectId }];
  }

  function lookupCall(body) {
    const lookupError = (code) => [400, { error: { code: 400, message: code, errors: [{ message: code, domain: 'global', reason: 'invalid' }] } }];
    const entry = body && typeof body === 'object' && typeof body.idToken === 'string' ? idTokens.get(body.idToken) : undefined;
    if (!entry || entry.expires <= Date.now()) return lookupError('INVALID_ID_TOKEN');
    const user = users.get(entry.uid);
    if (!user || user.deleted) return lookupError('USER_NOT_FOUND');
    const provider = { providerId: user.provider, federatedId: `${user.provider}/${user.rawId}`, rawId: user.rawId, displayName: user.displayName };
    const account = { localId: user.uid, emailVerified: true, providerUserInfo: [provider], validSince: user.since, lastLoginAt: user.lastLoginAt, createdAt: user.createdAt };
    if (user.email !== undefined) {
      account.email = user.email;
      provider.email = user.email;
    }
    if (user.disabled) account.disabled = true;
    return [200, { kind: 'identitytoolkit#GetAccountInfoResponse', users: [account] }];
  }

  function route(method, url, text, headers) {
    const docPrefix = `/v1/projects/${projectId}/databases/(default)/documents/`;
    const keyed = () => url.searchParams.get('key') === apiKey;
    if (url.pathname.startsWith(docPrefix)) {
      let body = null;
      if (text.length) {
        try {
          body = JSON.parse(text);
        } catch {
          return invalid('Invalid JSON payload received.');
        }
      }
      return documentCall(method, decodeURIComponent(url.pathname.slice(docPrefix.length)), url.searchParams, body, headers);
    }
    if (url.pathname === '/v1/token' && method === 'POST') {
      if (!keyed()) return invalid(BAD_KEY);
      return tokenCall(new URLSearchParams(text));
    }
    if (url.pathname === '/v1/accounts:lookup' && method === 'POST') {
      if (!keyed()) return invalid(BAD_KEY);
      let body = null;
      try {
        body = JSON.parse(text);
      } catch {
        return invalid('Invalid JSON payload received.');
      }
      return lookupCall(body);
    }
    return null;
  }

  function takeFault(entry) {
    for (let i = 0; i < faults.length; i++) {
      const { match, fault } = faults[i];
      if (match.method && match.method !== entry.method) continue;
      if (match.path instanceof RegExp ? !match.path.test(entry.path) : match.path && match.path !== entry.path) continue;
      if (--faults[i].times <= 0) faults.splice(i, 1);
      return fault;
    }
    return null;
  }

  function applyFault(fault, request, response) {
    const socket = request.socket;
    const status = fault.status ?? 200;
    switch (fault.kind) {
      case 'cut': {
        // A head announcing the whole body, part of it, then the connection closes.
        const body = Buffer.from(fault.body ?? JSON.stringify({ name: `${root}/cut`, fields: {} }));
        const sent = body.subarray(0, fault.bytes ?? Math.floor(body.length / 2));
        socket.end(Buffer.concat([Buffer.from(`HTTP/1.1 ${status} OK\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`), sent]));
        return;
      }
      case 'cut-head':
        socket.end(`HTTP/1.1 ${status} OK\r\nContent-Type: application/json\r\nContent-Len`);
        return;
      case 'stall':
        return; // no answer at all, until the client gives up or the stand-in closes
      case 'stall-body': {
        const body = Buffer.from(fault.body ?? '{"documents":[]}');
        socket.write(`HTTP/1.1 ${status} OK\r\nContent-Type: application/json\r\nContent-Length: ${body.length + 10}\r\n\r\n`);
        socket.write(body);
        return; // the last ten bytes never come
      }
      case 'close':
        socket.destroy();
        return;
      case 'redirect':
        response.writeHead(fault.status ?? 302, { Location: fault.location, 'Content-Length': 0 });
        response.end();
        return;
      case 'html':
        response.writeHead(status, { 'Content-Type': 'text/html; charset=UTF-8' });
        response.end(`<!DOCTYPE html><html lang=en><title>Error ${status} (Server Error)!!1</title><p><b>${status}.</b> <ins>That’s an error.</ins></html>`);
        return;
      case 'raw': {
        // Any status, headers and body, as given.
        const body = Buffer.from(typeof fault.body === 'string' ? fault.body : JSON.stringify(fault.body ?? null));
        response.writeHead(status, { 'Content-Type': fault.type ?? 'application/json', 'Content-Length': body.length, ...fault.headers });
        response.end(fault.body === undefined ? undefined : body);
        return;
      }
      default:
        throw new Error(`unknown fault ${fault.kind}`);
    }
  }

  const server = createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const text = Buffer.concat(chunks).toString('utf8');
      const entry = { method: request.method, path: url.pathname, query: url.search.slice(1), headers: { ...request.headers }, rawHeaders: [...request.rawHeaders], body: text, status: null };
      log.push(entry);
      const fault = takeFault(entry);
      if (fault) {
        entry.fault = fault.kind;
        applyFault(fault, request, response);
        return;
      }
      const answer = route(request.method, url, text, request.headers);
      const [status, body] = answer ?? [404, null];
      entry.status = status;
      const payload = body === null ? '<!DOCTYPE html><title>Error 404 (Not Found)!!1</title>' : JSON.stringify(body);
      response.writeHead(status, { 'Content-Type': body === null ? 'text/html; charset=UTF-8' : 'application/json; charset=UTF-8', 'Content-Length': Buffer.byteLength(payload) });
      response.end(payload);
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    projectId,
    apiKey,
    /** The environment that points a test build of the program at this stand-in. */
    env: { QUORVANE_TEST_CLOUD_URL: url, QUORVANE_TEST_CLOUD_PROJECT: projectId, QUORVANE_TEST_CLOUD_API_KEY: apiKey, no_proxy: '127.0.0.1', NO_PROXY: '127.0.0.1' },
    /** The name the service gives the document at `path`. */
    documentName: (path) => `${root}/${path}`,

    /** Makes an account: {uid, refreshToken, idToken}. */
    mintUser({ email = 'person@example.com', provider = 'github.com', displayName = 'A Person' } = {}) {
      const uid = randomText(28);
      const time = String(Date.now());
      users.set(uid, { uid, email: email ?? undefined, provider, displayName, rawId: randomText(8, '0123456789'), since: String(Math.floor(Date.now() / 1000)), lastLoginAt: time, createdAt: time, disabled: false, deleted: false });
      return { uid, refreshToken: issueRefreshToken(uid), idToken: issueIdToken(uid) };
    },
    disableUser: (uid) => void (users.get(uid).disabled = true),
    deleteUser: (uid) => void (users.get(uid).deleted = true),
    expireRefreshToken: (token) => void (refreshTokens.get(token).expired = true),
    /** Makes every identity token of `uid` (all when omitted) expire now. */
    expireIdTokens(uid) {
      for (const entry of idTokens.values()) if (uid === undefined || entry.uid === uid) entry.expires = 0;
    },

    /** The stored document at `path` as the service answers it, or undefined. */
    document: (path) => (documents.has(path) ? documentJson(path, documents.get(path)) : undefined),
    /** Stores a document directly, past the rules: `fields` in typed form. */
    putDocument(path, fields) {
      const time = now();
      documents.set(path, { fields: normaliseFields(fields), createTime: documents.get(path)?.createTime ?? time, updateTime: time });
    },
    documentPaths: () => [...documents.keys()].sort(),

    /**
     * The next `times` requests matching {method, path (text or RegExp)} get `fault` in place of
     * their answer: {kind: 'cut', status, body, bytes}, {kind: 'cut-head'}, {kind: 'stall'},
     * {kind: 'stall-body', body}, {kind: 'close'}, {kind: 'redirect', location, status},
     * {kind: 'html', status}, {kind: 'raw', status, body, type, headers}.
     */
    fault(match, fault, times = 1) {
      faults.push({ match, fault, times });
    },
    clearFaults: () => void faults.splice(0),
    /** Every request seen, oldest first: {method, path, query, headers, rawHeaders, body, status, fault}. */
    log,
    clearLog: () => void log.splice(0),
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Run on its own: `node tests/cloud-standin/server.js [port]` serves until stopped.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const standIn = await startStandIn({ port: Number(process.argv[2] ?? 0) });
  const user = standIn.mintUser();
  console.log(JSON.stringify({ url: standIn.url, env: standIn.env, user }, null, 2));
}
