// Shared steps of the adding and backup tests in the real program: a paste or a drop as the
// page's own events (the real paste keystroke and the real drag are tested on their own, in
// shell-input.e2e.js), the Sync and backup page, what a dialog shows, and a transfer code.
import { until } from './input.js';
import { entry, payload, transferLink } from '../panel/import/proto.js';

/** A paste event carrying text, on the main screen. */
export const pasteText = (app, text) =>
  app.evaluate(async (t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);

/** A drop event carrying one file made of text (base64 empty) or of bytes (base64). */
export const dropFile = (app, name, text, type, base64 = '') =>
  app.evaluate(async (n, t, ty, b) => {
    const bytes = b ? Uint8Array.from(atob(b), (c) => c.charCodeAt(0)) : t;
    const data = new DataTransfer();
    data.items.add(new File([bytes], n, { type: ty }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, name, text, type, base64);

/** Opens the Sync and backup page. */
export async function openSync(app) {
  await until(async () => {
    await app.evaluate(async () => document.querySelector('#side [data-nav="sync"]')?.click());
    return app.evaluate(async () => !!document.querySelector('#page .backup .acts'));
  }, Boolean, 'the Sync and backup page');
}

/** Whether a dialog matching selector is open (and not closing). */
export const dialogOpen = (app, selector) =>
  app.evaluate(async (css) => !!document.querySelector(`${css}[open]:not(.closing)`), selector);

/** What the open dialog shows: its heading(s), lines, error line, buttons and the code cells. */
export const dialogText = (app, selector) =>
  app.evaluate(async (css) => {
    const dialog = document.querySelector(`${css}[open]:not(.closing)`);
    if (!dialog) return null;
    const texts = (q) => [...dialog.querySelectorAll(q)].map((n) => n.textContent);
    return {
      title: dialog.querySelector('.dlg-top h2')?.textContent ?? '',
      heading: dialog.querySelector('.dlg-body h2')?.textContent ?? '',
      subs: texts('.sub'),
      caps: texts('.cap'),
      note: dialog.querySelector('.note, .err')?.textContent ?? '',
      bad: !!dialog.querySelector('.note.bad, .err:not(:empty)'),
      buttons: [...dialog.querySelectorAll('.btn')].map((b) => [b.textContent, !b.disabled]),
      logos: dialog.querySelectorAll('.pile .logo').length,
      code: dialog.querySelector('.cells')?.dataset.code ?? '',
      masked: !!dialog.querySelector('.cells.masked'),
    };
  }, selector);

/** The toasts on screen. */
export const toasts = (app) => app.evaluate(async () => [...document.querySelectorAll('#toasts .toast')].map((n) => n.textContent));

const SECRET = [72, 101, 108, 108, 111, 33, 222, 173, 190, 239];
/** A transfer code of five accounts, two of them MD5, and its three usable issuers. */
export const FIVE_WITH_MD5 = transferLink(payload(
  entry({ secret: SECRET, issuer: 'Dropbox', name: 'Dropbox:ada' }),
  entry({ secret: SECRET, issuer: 'Old', name: 'x', algorithm: 4 }),
  entry({ secret: SECRET, issuer: 'Proton', name: 'ada' }),
  entry({ secret: SECRET, issuer: 'Older', name: 'y', algorithm: 4 }),
  entry({ secret: SECRET, issuer: 'Steam', name: 'ada', algorithm: 2 }),
));
