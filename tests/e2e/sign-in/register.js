// Registers the stand-in browser (browser.js) as the default handler for web pages and https
// addresses in a test's own XDG folders.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const BROWSER = fileURLToPath(new URL('./browser.js', import.meta.url));

export function registerBrowser(dirs) {
  const applications = join(dirs.data, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(join(applications, 'quorvane-test-browser.desktop'), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=Stand-in browser',
    `Exec="${process.execPath}" "${BROWSER}" %u`,
    'MimeType=text/html;x-scheme-handler/https;',
    'NoDisplay=true',
    '',
  ].join('\n'));
  writeFileSync(join(dirs.config, 'mimeapps.list'), [
    '[Default Applications]',
    'text/html=quorvane-test-browser.desktop',
    'x-scheme-handler/https=quorvane-test-browser.desktop',
    '',
  ].join('\n'));
}
