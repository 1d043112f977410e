// Bundles a test module for the page: node:test and node:assert/strict become small browser
// shims, and the module's exports become the global `__test__`.
import { build } from 'esbuild';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { buildDataPlugin } from '../../scripts/lib/build-data.js';

const SHIMS = fileURLToPath(new URL('../inview/', import.meta.url));

const CONFIG = JSON.parse(readFileSync(new URL('../../config/page.json', import.meta.url), 'utf8'));

const PAGE_BUILD = {
  bundle: true,
  format: 'iife',
  globalName: '__test__',
  target: 'safari17',
  write: false,
  // The look's build data as the page build makes it (the module that reads it runs only in Node).
  plugins: [buildDataPlugin(CONFIG)],
  alias: {
    'node:test': resolve(SHIMS, 'shim-test.js'),
    'node:assert/strict': resolve(SHIMS, 'shim-assert.js'),
  },
};

export async function bundleForPage(entry) {
  const result = await build({ ...PAGE_BUILD, entryPoints: [entry] });
  return result.outputFiles[0].text;
}

// A bundle that runs the given test files' cases and exports `runAll()`.
export async function bundleTestFiles(files) {
  const imports = files.map((f) => `import ${JSON.stringify(resolve(f))};`).join('\n');
  const result = await build({
    ...PAGE_BUILD,
    stdin: {
      contents: `${imports}\nexport { runAll } from ${JSON.stringify(resolve(SHIMS, 'shim-test.js'))};`,
      resolveDir: process.cwd(),
      loader: 'js',
    },
  });
  return result.outputFiles[0].text;
}
