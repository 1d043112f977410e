// The program's folders under the data and cache homes hold the vault, the PIN record, the
// sealed key and the device key: only their user may enter them, whatever the umask, also when
// an earlier start left them open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshDirs, startApp } from './harness.js';

const ID = 'dev.quorvane.desktop';

/** Whether the user nobody can read `file` (checked for real, as that user). */
function othersCanRead(file) {
  return spawnSync('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', 'cat', file], { stdio: 'ignore' }).status === 0;
}

test('the data and cache folders are private under umask 022, and an open one is tightened', { timeout: 90000 }, async (t) => {
  process.umask(0o022);
  const dirs = freshDirs();
  try {
    // Homes others may pass through, as a home under umask 022 is; then only our folders guard.
    for (const dir of [dirs.base, dirs.data, dirs.cache]) chmodSync(dir, 0o755);
    // The cache folder as an earlier start left it: open to all, with a readable file.
    mkdirSync(join(dirs.cache, ID, 'webview'), { recursive: true });
    for (const dir of [join(dirs.cache, ID), join(dirs.cache, ID, 'webview')]) chmodSync(dir, 0o777);
    writeFileSync(join(dirs.cache, ID, 'webview', 'left-behind'), 'x', { mode: 0o644 });

    const app = await startApp({ dirs });
    try {
      // Something in each of the page's stores.
      await app.evaluate(async () => {
        localStorage.setItem('probe', 'vault');
        await new Promise((resolve, reject) => {
          const open = indexedDB.open('probe', 1);
          open.onupgradeneeded = () => open.result.createObjectStore('keys');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const tx = open.result.transaction('keys', 'readwrite');
            tx.objectStore('keys').put('device key', 'k');
            tx.oncomplete = resolve;
            tx.onerror = () => reject(tx.error);
          };
        });
      });
    } finally {
      await app.close({ keepDirs: true });
    }

    for (const home of [dirs.data, dirs.cache]) {
      for (const folder of [join(home, ID), join(home, ID, 'webview')]) {
        assert.equal((statSync(folder).mode & 0o777).toString(8), '700', folder);
      }
    }
    const files = [dirs.data, dirs.cache].flatMap((home) =>
      readdirSync(join(home, ID), { recursive: true }).map((name) => join(home, ID, String(name))))
      .filter((path) => statSync(path).isFile());
    assert.ok(files.some((path) => path.includes('localstorage')), files.join('\n'));
    if (process.getuid() !== 0) {
      t.diagnostic('not root: the files are not read as another user');
      return;
    }
    assert.deepEqual(files.filter(othersCanRead), []);
  } finally {
    rmSync(dirs.base, { recursive: true, force: true });
  }
});
