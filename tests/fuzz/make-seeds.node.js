#!/usr/bin/env node
// Writes the harnesses' seed corpora (tests/fuzz/corpus/<harness>/): real inputs of each
// parser, as the page, a second launch, the update server, a browser and the cloud services
// send them. Run again after changing a seed; inputs kept from crashes live beside the seeds
// under names starting with "crash-" and are never rewritten here.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '..', 'fixtures', 'updates');
const b64 = (file) => readFileSync(join(fixtures, file)).toString('base64');

function frame(tag, payload, step = 0) {
  const body = Buffer.from(payload);
  const head = Buffer.alloc(8);
  head.writeUInt32LE(tag, 0);
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([Buffer.from([step]), head, body]);
}

const feed = (extra) => JSON.stringify({ version: '2.4.0', notes: 'Fixes', pub_date: '2024-05-01T10:00:00Z', ...extra });
const post = (body) => `POST / HTTP/1.1\r\nHost: 127.0.0.1:53682\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
const reply = (flags, status, body) => Buffer.concat([Buffer.from([flags, status >> 8, status & 255]), Buffer.from(body)]);

const seeds = {
  bridge_message: {
    'keep-seal': '{"name":"keep_seal","args":{"key":"AAAA"}}',
    'version': '{"name":"app|version"}',
    'clip-write-bytes': '{"name":"clip_write","bytes":true}',
    'fb-db': '{"name":"fb_db","args":{"method":"PATCH","path":"users/u1","token":"t","body":{"fields":{"v":{"stringValue":"x"}}}}}',
    'nested': '{"name":"fb_auth","args":[[[[[[[[]]]]]]]]}',
    'not-an-object': '["app|version"]',
  },
  hand_over: {
    'hand-over': frame(1542, '/home/ana|/usr/bin/quorvane|--automation\0'),
    'hand-over-bytewise': frame(1542, '/tmp|/usr/bin/quorvane\0', 0),
    'hand-over-in-threes': frame(1542, '/tmp/\xff|quorvane\0', 2),
    'other-tag': frame(7, 'hello'),
    'too-long': Buffer.concat([Buffer.from([15]), Buffer.from([6, 6, 0, 0, 0xff, 0xff, 0xff, 0x7f])]),
  },
  update_feed: {
    plain: feed({ url: 'https://updates.example/quorvane-2.4.0-linux-x86_64.run', signature: b64('signed-2.4.0.minisig') }),
    platforms: feed({ version: 'v2.4.0-rc.1', platforms: { 'linux-x86_64-run': { url: 'https://x/a.run', signature: 's' }, 'linux-x86_64': { url: 'https://x/b', signature: 's' } } }),
    'offset-date': feed({ pub_date: '2024-05-01T10:00:00.123+02:00', url: 'https://x/a', signature: 's' }),
    'no-version': '{"url":"https://x","signature":"s"}',
  },
  minisign: {
    'key-a': b64('key-a.pub'),
    'key-b': b64('key-b.pub'),
    'signed-2.4.0': b64('signed-2.4.0.minisig'),
    'legacy-2.4.0': b64('legacy-2.4.0.minisig'),
    'two-versions': b64('two-versions.minisig'),
    'no-version': b64('no-version.minisig'),
  },
  semver: {
    release: '2.4.0', pre: '2.4.0-rc.1', build: '2.4.0+7', both: '1.0.0-alpha.beta.1+exp.sha.5114f85',
    v: 'v2.4.0', largest: '18446744073709551615.0.0', 'leading-zero': '2.04.0',
  },
  listener_request: {
    'signed-in': post('state=AAAAAAAAAAAAAAAAAAAAAA&rt=AMf-vBx%2B9&provider=github'),
    'error': post('state=AAAAAAAAAAAAAAAAAAAAAA&error=popup-closed'),
    'favicon': 'GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n',
    'odd-length-line': 'POST / HTTP/1.1\r\n  CONTENT-length \t:  +12  \r\n\r\nstate=x&rt=y',
    'short-body': 'POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nstate=abcd',
  },
  proxy_guard: {
    'get-user': 'GET\nusers/u1\n-\ntoken\nnull',
    'patch-profile': 'PATCH\nprofiles/u1\nupdateMask.fieldPaths=name\ntoken\n{"fields":{"name":{"stringValue":"Ana"}}}',
    'delete-username': 'DELETE\nusernames/ana\n-\ntoken\nnull',
    'climb': 'GET\nusers/../admin\n-\ntoken\nnull',
    'header-break': 'GET\nusers/u1\n-\nt\r\nX-Evil: 1\nnull',
    'refresh': 'refresh\n\n\n\n{"refresh_token":"r"}',
  },
  cloud_reply: {
    ok: reply(3, 200, '{"name":"projects/p/databases/(default)/documents/users/u1","fields":{}}'),
    'service-error': reply(3, 403, '{"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}}'),
    'token-error': reply(3, 400, '{"error":"invalid_grant","error_description":"Bad refresh token"}'),
    'not-json': reply(3, 502, '<html>Bad Gateway</html>'),
    'broken-off': reply(2, 200, '{"fields":'),
    offline: reply(0, 0, ''),
  },
};

for (const [harness, files] of Object.entries(seeds)) {
  const dir = join(here, 'corpus', harness);
  mkdirSync(dir, { recursive: true });
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
}
