// Gives a fake host the two cloud commands, sent over real HTTP to the cloud
// stand-in (tests/cloud-standin) and answered the way the real host answers
// them (docs/cloud.md): "offline" when no reply came, the body as JSON (null
// when unreadable) for a 2xx, else the error's message, else "HTTP {status}".
// The end-to-end tests cover the real host; this lets Node tests run the
// page's sync against real service answers.

async function answer(response) {
  const text = await response.text().catch(() => null);
  let body = null;
  try {
    body = text ? JSON.parse(text) : null;
  } catch {
    body = null;
  }
  if (response.ok) return body;
  const error = body && typeof body === 'object' ? body.error : undefined;
  if (error && typeof error.message === 'string') throw error.message;
  if (typeof error === 'string') throw error;
  throw `HTTP ${response.status}`;
}

async function send(url, init, limitMs) {
  let response;
  try {
    response = await fetch(url, { ...init, signal: AbortSignal.timeout(limitMs) });
  } catch {
    throw 'offline';
  }
  try {
    return await answer(response);
  } catch (error) {
    if (typeof error === 'string') throw error;
    throw 'offline';
  }
}

/**
 * Puts fb_db and fb_auth on the fake host, pointed at the stand-in. Every
 * call is counted in `host.cloudCalls`.
 * @param {{commands: object}} host a fake host (support/fake-host.js)
 * @param {{url: string, projectId: string, apiKey: string}} standIn
 */
export function cloudOnHost(host, standIn, { limitMs = 5000 } = {}) {
  const documents = `${standIn.url}/v1/projects/${standIn.projectId}/databases/(default)/documents`;
  host.cloudCalls = 0;
  host.commands.fb_db = async ({ method, path, token, body, query }) => {
    host.cloudCalls += 1;
    const headers = { Authorization: `Bearer ${token}` };
    if (body !== null && body !== undefined) headers['Content-Type'] = 'application/json';
    const init = { method, headers, body: body === null || body === undefined ? undefined : JSON.stringify(body) };
    return send(`${documents}/${path}${query ? `?${query}` : ''}`, init, limitMs);
  };
  host.commands.fb_auth = async ({ action, body }) => {
    host.cloudCalls += 1;
    if (action !== 'refresh') throw 'unknown action';
    const form = `grant_type=refresh_token&refresh_token=${encodeURIComponent(body.refresh_token)}`;
    const init = { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: form };
    return send(`${standIn.url}/v1/token?key=${standIn.apiKey}`, init, limitMs);
  };
}
