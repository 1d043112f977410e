// The Licenses page's credits follow the build: every library the host links and every asset
// package the page embeds has its row, and nothing is credited that the build does not hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { CREDITS } from '../../windows/panel/app/credits.js';

const cmake = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
const manifest = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));

// What the build names → the row that credits it.
const LINKED = new Map([
  ['gtk+-3.0', 'GTK'], ['webkit2gtk-4.1', 'WebKitGTK'], ['libsoup-3.0', 'libsoup'], ['libsecret-1', 'libsecret'],
  ['libsodium', 'libsodium'], ['libcurl', 'libcurl'], ['libbrotlidec', 'Brotli'], ['libcrypto', 'OpenSSL libcrypto'],
  ['nlohmann_json', 'JSON for Modern C++ (nlohmann/json)'],
]);
const EMBEDDED = new Map([
  ['@fontsource/gabarito', 'Gabarito typeface'], ['@excalidraw/excalidraw', 'Excalifont'],
  ['@phosphor-icons/core', 'Phosphor Icons'], ['simple-icons', 'Simple Icons'],
  ['jsqr', 'jsQR'],
  ['@dicebear/notionists', 'Notionists avatars, Zoish'], ['@dicebear/lorelei', 'Lorelei avatars, Lisa Wischofsky'],
]);
// Credited without a line of their own in the build: GTK's and WebKitGTK's base library.
const IMPLIED = ['GLib'];
// Packages that only build or test the program (the avatar styles' drawing code among them:
// only the pictures it draws reach the page).
const TOOLS = ['@eslint/js', 'esbuild', 'eslint', 'fast-check', 'globals', 'otpauth', 'qrcode', 'subset-font', '@dicebear/core'];

test('the credits hold a row for each library linked and each asset embedded, and no other', () => {
  const modules = /pkg_check_modules\(DEPS REQUIRED IMPORTED_TARGET\s+([^)]+)\)/.exec(cmake)[1].trim().split(/\s+/);
  if (/find_package\(nlohmann_json REQUIRED\)/.test(cmake)) modules.push('nlohmann_json');
  const packages = Object.keys(manifest.devDependencies ?? {}).concat(Object.keys(manifest.dependencies ?? {}));
  const unknown = [...modules.filter((m) => !LINKED.has(m)), ...packages.filter((p) => !EMBEDDED.has(p) && !TOOLS.includes(p))];
  assert.deepEqual(unknown, [], 'a new library or package: credit it (or list it as a tool) here and in credits.js');

  const rows = new Map(CREDITS.flatMap(([, items]) => items));
  const expected = [...modules.map((m) => LINKED.get(m)), ...packages.filter((p) => EMBEDDED.has(p)).map((p) => EMBEDDED.get(p)), ...IMPLIED];
  assert.deepEqual([...rows.keys()].sort(), expected.sort());
  for (const [what, licence] of rows) assert.ok(licence, what);
  assert.equal(rows.get('Gabarito typeface'), 'SIL OFL 1.1');
  assert.equal(rows.get('Excalifont'), 'SIL OFL 1.1');
  assert.equal(rows.get('Notionists avatars, Zoish'), 'CC0');
  assert.equal(rows.get('Lorelei avatars, Lisa Wischofsky'), 'CC0');
});
