// A static update host on 127.0.0.1 for the updater's end-to-end tests: serves the feed and
// installers the test puts in place, and counts every request by path.
import { createServer } from 'node:http';

export async function startUpdateServer() {
  const routes = new Map(); // path → { status, body, type }
  const counts = new Map(); // path → requests seen
  const accepts = new Map(); // path → Accept header of the last request
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    counts.set(path, (counts.get(path) ?? 0) + 1);
    accepts.set(path, request.headers.accept);
    const route = routes.get(path) ?? { status: 404, body: '', type: 'text/plain' };
    response.writeHead(route.status, { 'content-type': route.type, 'content-length': route.body.length });
    response.end(route.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  return {
    feedUrl: `${base}/Quorvane/latest.json`,
    url: (path) => base + path,
    // The feed document (an object, written as JSON, or a raw string), or a status without one.
    setFeed(feed, status = 200) {
      const body = Buffer.from(typeof feed === 'string' ? feed : JSON.stringify(feed ?? {}));
      routes.set('/Quorvane/latest.json', { status, body, type: 'application/json' });
    },
    serve(path, bytes, status = 200) {
      routes.set(path, { status, body: Buffer.from(bytes), type: 'application/octet-stream' });
    },
    count: (path) => counts.get(path) ?? 0,
    accept: (path) => accepts.get(path),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The environment that points a test build's updater at `server` and the key `publicKey`,
// writing its installers under `tmp`.
export function updaterEnv(server, publicKey, tmp) {
  return {
    QUORVANE_TEST_UPDATE_ENDPOINT: server.feedUrl,
    QUORVANE_TEST_UPDATE_PUBKEY: publicKey,
    TMPDIR: tmp,
    no_proxy: '127.0.0.1',
    NO_PROXY: '127.0.0.1',
  };
}
