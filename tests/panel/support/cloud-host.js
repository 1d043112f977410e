// Gives a fake host the cloud commands, answered over real HTTP by the cloud
// stand-in (tests/cloud-standin) the way the desktop host answers them: a
// failure to reach it is "offline"; a 2xx answers its JSON body, or null when
// the body is cut or unreadable; any other status answers the body's
// error.message, else its error text, else "HTTP {status}". sign_in_web
// answers what the test scripts in `signIns` (a refresh token, or a failure
// to throw), one per call.

const PATHS = /^(users|usernames|profiles|avatars)\/[A-Za-z0-9/_-]+$/;

async function call(url, init) {
  let response;
  try {
    response = await fetch(url, init);
  } catch {
    throw 'offline';
  }
  let json = null;
  try {
    json = JSON.parse(await response.text());
  } catch {
    json = null;
  }
  if (response.ok) return json;
  const error = json?.error;
  if (typeof error?.message === 'string') throw error.message;
  if (typeof error === 'string') throw error;
  throw `HTTP ${response.status}`;
}

/**
 * @param {object} fake a fake host (installHost)
 * @param {object} standIn a running cloud stand-in
 */
export function addCloud(fake, standIn) {
  const { QUORVANE_TEST_CLOUD_URL: url, QUORVANE_TEST_CLOUD_PROJECT: project, QUORVANE_TEST_CLOUD_API_KEY: key } = standIn.env;
  const signIns = [];
  fake.signIns = signIns;
  fake.commands.fb_db = async ({ method, path, token, body = null, query = null }) => {
    if (!PATHS.test(path) || path.includes('..')) throw 'bad path';
    const headers = { Authorization: `Bearer ${token}` };
    if (body !== null) headers['Content-Type'] = 'application/json';
    const address = `${url}/v1/projects/${project}/databases/(default)/documents/${path}${query ? `?${query}` : ''}`;
    return call(address, { method, headers, body: body === null ? undefined : JSON.stringify(body) });
  };
  fake.commands.fb_auth = async ({ action, body }) => {
    if (action === 'refresh') {
      const form = new URLSearchParams({ grant_type: 'refresh_token', refresh_token: String(body?.refresh_token ?? '') });
      return call(`${url}/v1/token?key=${key}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: form.toString(),
      });
    }
    if (action === 'lookup') {
      return call(`${url}/v1/accounts:lookup?key=${key}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
    }
    throw 'unknown action';
  };
  fake.commands.sign_in_web = async ({ provider }) => {
    if (!['google', 'github', 'apple'].includes(provider)) throw 'bad provider';
    const next = signIns.shift();
    if (next === undefined) throw 'cancelled';
    const answer = typeof next === 'function' ? await next(provider) : next;
    if (answer instanceof Error) throw answer.message;
    return answer;
  };
  return fake;
}
