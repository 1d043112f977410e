// Assembling the one page: the policy text, the page text and the script hashes.
import { createHash } from 'node:crypto';

// The configured policy as "directive sources; …", in the configured order.
export function policyText(config, { withSelfImages }) {
  return config.policy
    .map(([directive, sources]) => {
      const kept = directive === 'img-src' && !withSelfImages ? sources.filter((s) => s !== "'self'") : sources;
      return [directive, ...kept.map((s) => s.replaceAll('{faviconHost}', config.faviconHost))].join(' ');
    })
    .join('; ');
}

export function escapeAttribute(text) {
  return text.replaceAll('&', '&amp;').replaceAll('"', '&quot;').replaceAll('<', '&lt;');
}

// A script's text must never close its own element early.
function assertScriptSafe(name, text) {
  if (/<\/script/i.test(text)) throw new Error(`${name} contains "</script"`);
}

// The sprite (scripts/lib/sprite.js) opens the body, before the skeleton.
export function assemblePage({ config, prepaint, bundle, css, sprite = '', body, iconPng }) {
  assertScriptSafe('pre-paint script', prepaint);
  assertScriptSafe('bundle', bundle);
  if (/<\/style/i.test(css)) throw new Error('style sheet contains "</style"');
  if (/<script/i.test(sprite)) throw new Error('sprite contains "<script"');
  const meta = escapeAttribute(policyText(config, { withSelfImages: false }));
  return (
    '<!doctype html>\n<html lang="en" data-theme="light" data-variant="light">\n<head>\n' +
    '<meta charset="utf-8">\n' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n' +
    `<meta http-equiv="Content-Security-Policy" content="${meta}">\n` +
    '<meta name="color-scheme" content="light dark">\n' +
    `<link rel="icon" type="image/png" sizes="64x64" href="data:image/png;base64,${iconPng.toString('base64')}">\n` +
    `<title>${config.title}</title>\n` +
    `<script>${prepaint}</script>\n` +
    `<style nonce="${config.styleNoncePlaceholder}">${css}</style>\n` +
    '</head>\n<body>\n' +
    sprite +
    body +
    `<script>${bundle}</script>\n` +
    '</body>\n</html>\n'
  );
}

// The content-policy hashes of the page's inline scripts, in page order, taken from the final
// page text so that they match it byte for byte.
export function scriptHashes(page) {
  const hashes = [];
  const open = '<script>';
  let from = 0;
  for (;;) {
    const start = page.indexOf(open, from);
    if (start < 0) break;
    const end = page.indexOf('</script>', start);
    const text = page.slice(start + open.length, end);
    hashes.push(`'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
    from = end;
  }
  return hashes;
}
