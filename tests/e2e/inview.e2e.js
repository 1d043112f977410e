// The engines' page-side tests, run inside the real web view: the same files that run in Node
// (every tests/shared/**/*.test.js that is not Node-only), bundled with browser shims for
// node:test and node:assert/strict, plus the checks that only the web view can make.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp } from './harness.js';
import { bundleTestFiles } from './page-bundle.js';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));

function pageSideTests(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...pageSideTests(path));
    else if (entry.name.endsWith('.test.js') && !entry.name.endsWith('.node.test.js')) found.push(path);
  }
  return found.sort();
}

const files = pageSideTests(join(ROOT, 'tests/shared'));

test('the engines pass their tests inside the web view', async (t) => {
  assert.ok(files.length > 0, 'no page-side test files found');
  const app = await startApp();
  try {
    for (const file of files) {
      const bundle = await bundleTestFiles([file]);
      await app.request('POST', '/execute/sync', { script: `${bundle}\nglobalThis.__test__ = __test__; return true;`, args: [] });
      const results = await app.evaluate(async () => globalThis.__test__.runAll());
      await t.test(relative(ROOT, file), async (ft) => {
        assert.ok(results.length > 0, 'the file ran no case');
        for (const result of results) {
          await ft.test(result.name, () => {
            if (!result.ok) assert.fail(result.error);
          });
        }
      });
    }
  } finally {
    await app.close();
  }
});

test('a non-extractable key stored in IndexedDB comes back and still seals and opens', async () => {
  const app = await startApp();
  try {
    await app.loadModule('tests/shared/vault/idb-key.browser.js');
    await app.evaluate(async () => globalThis.__test__.default());
  } finally {
    await app.close();
  }
});
