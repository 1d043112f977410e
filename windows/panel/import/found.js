// The found dialog: what a QR code or a pasted link holds, shown before
// anything is added: the services' logos, one account's live code, what
// was skipped, and the add button.

import { friendly } from '../core/index.js';
import { h, openSheet, toast, whileBusy, codeCells } from '../kit/index.js';
import { logo } from '../theme/logos.js';
import { addQrText, unsupportedNote, counterNote } from './qr-text.js';
import { liveCode } from './live-code.js';

const PILE = 5;
const NAMED = 3;

/** The line under the heading: one account's name, or the first issuers of several and how many more. */
function foundLine(list) {
  if (list.length === 1) return list[0].accountName ?? '';
  const named = list.slice(0, NAMED).map((a) => a.issuer).join(', ');
  return list.length > NAMED ? `${named} and ${list.length - NAMED} more` : named;
}

/**
 * Opens the found dialog for a QR text and the accounts it holds
 * (qrAccounts); Add adds them (addQrText).
 * @param {string} text
 * @param {object[]} list
 */
export function foundSheet(text, list) {
  const one = list.length === 1 ? list[0] : null;
  const pile = h('div.pile', { class: one ? 'one' : 'many' }, list.slice(0, PILE).map((account) => logo(account)));
  const cells = one ? codeCells() : null;
  const said = h('p.err', { role: 'alert' });
  const add = h('button.btn.green.big.wide.tap', { autofocus: true }, one ? 'Add account' : `Add ${list.length} accounts`);
  const notes = [];
  if (list.unsupported > 0) notes.push(h('p.cap.mid', unsupportedNote(list.unsupported)));
  if (list.counterBased > 0) notes.push(h('p.cap.mid', counterNote(list.counterBased)));
  const sheet = openSheet({
    title: ' ',
    cls: 'found-sheet',
    body: h('div.found',
      pile,
      h('h2', one ? `Add ${one.issuer}?` : `Add ${list.length} accounts?`),
      h('p.sub', foundLine(list)),
      one ? h('div.card.code-card', h('div.field', h('label', 'Code'), cells)) : null,
      notes,
      said,
      add,
    ),
  });
  if (cells) liveCode(cells, () => one);
  add.onclick = () =>
    whileBusy(add, async () => {
      try {
        const sentence = await addQrText(text);
        sheet.close();
        toast(one ? 'Account added' : sentence);
      } catch (error) {
        said.textContent = friendly(error);
      }
    });
  return sheet;
}
