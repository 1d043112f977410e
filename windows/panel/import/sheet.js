// The import dialog: setup and transfer links pasted or loaded from a text
// file, imported at once, and the outcome in one sentence.

import { friendly } from '../core/index.js';
import { h, icon, openSheet, toast, whileBusy } from '../kit/index.js';
import { importLinks, importSummary, linksIn } from './links.js';
import { pickFile } from './pick-file.js';

/**
 * Opens the import dialog, its box holding text.
 * @param {string} [text]
 * @returns {{node: HTMLDialogElement, close: Function}}
 */
export function importSheet(text = '') {
  const box = h('textarea.input.mono', {
    placeholder: 'Paste otpauth:// links,\none on each line',
    'aria-label': 'Setup links',
    spellcheck: 'false',
    autofocus: true,
    value: typeof text === 'string' ? text : '',
  });
  const said = h('p.err', { role: 'alert' });
  const go = h('button.btn.green', { type: 'button', disabled: true }, 'Import');
  const choose = h('button.btn', { type: 'button' }, icon('f-file-text'), 'Choose file');

  const paint = () => {
    // Counted as the import takes them: a button that is on never meets "no links".
    const n = linksIn(box.value).length;
    go.disabled = n === 0;
    go.textContent = n > 1 ? `Import ${n}` : 'Import';
    said.textContent = '';
  };
  box.oninput = paint;

  choose.onclick = async () => {
    const file = await pickFile('.txt,.json,.csv,text/plain');
    if (!file || !box.isConnected) return;
    const more = await file.text();
    box.value = box.value ? `${box.value}\n${more}` : more;
    paint();
  };

  const sheet = openSheet({
    title: 'Import',
    cls: 'import',
    body: [
      box,
      said,
      h('div.dlg-acts', choose, go),
      h('p.cap.mid', 'From Google Authenticator: export there, then scan its QR code with +.'),
    ],
  });

  go.onclick = () =>
    whileBusy(go, async () => {
      try {
        const sentence = importSummary(await importLinks(box.value));
        sheet.close();
        toast(sentence);
      } catch (error) {
        said.textContent = friendly(error);
      }
    });

  paint();
  return sheet;
}
