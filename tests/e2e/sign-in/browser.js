// A stand-in default browser for the sign-in test, registered for text/html and
// x-scheme-handler/https in the test's own XDG folders. Like a browser it follows the redirect
// file it is handed; like the hosted sign-in page it then posts the hand-back to the listener.
// For the provider named in $QUORVANE_TEST_BROWSER_SILENT_PROVIDER it hands nothing back, as
// when the person closes the page. It writes what it saw as one JSON line to $QUORVANE_TEST_BROWSER_LOG, then stays up for a
// while, as a browser does, so the test can see the port close while it still runs.
// $QUORVANE_TEST_BROWSER_RT_FILE, when set, names a file whose text is the refresh token to hand
// back (read when the page is followed, so a test can change it between sign-ins); and
// $QUORVANE_TEST_BROWSER_HOLD_FILE a file that must exist before it hands back (as a person
// still busy in the browser), waited for up to a minute.
import { appendFileSync, existsSync, readFileSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const args = process.argv.slice(2);
const seen = { pid: process.pid, args };

function post(port, body) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, method: 'POST', path: '/', agent: false,
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(body) } },
    (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

try {
  // GIO hands a local file over as its path (a browser takes either).
  const path = args[0].startsWith('file:') ? fileURLToPath(args[0]) : args[0];
  const info = statSync(path);
  Object.assign(seen, { path, mode: info.mode & 0o7777, uid: info.uid, regular: info.isFile() });
  const page = readFileSync(path, 'utf8');
  const target = /http-equiv=refresh content="0;url=([^"]*)"/.exec(page)[1].replaceAll('&amp;', '&');
  const url = new URL(target);
  Object.assign(seen, { target, host: url.host, keys: [...url.searchParams.keys()] });
  const hold = process.env.QUORVANE_TEST_BROWSER_HOLD_FILE;
  for (let waited = 0; hold && !existsSync(hold) && waited < 60000; waited += 100) await sleep(100);
  if (url.searchParams.get('provider') !== process.env.QUORVANE_TEST_BROWSER_SILENT_PROVIDER) {
    const rtFile = process.env.QUORVANE_TEST_BROWSER_RT_FILE;
    const rt = rtFile ? readFileSync(rtFile, 'utf8').trim() : process.env.QUORVANE_TEST_BROWSER_RT;
    const body = `state=${url.searchParams.get('state')}&rt=${encodeURIComponent(rt)}`;
    seen.reply = await post(Number(url.searchParams.get('port')), body);
  }
} catch (error) {
  seen.error = String(error);
}
appendFileSync(process.env.QUORVANE_TEST_BROWSER_LOG, `${JSON.stringify(seen)}\n`);
await sleep(Number(process.env.QUORVANE_TEST_BROWSER_STAY_MS || 0));
