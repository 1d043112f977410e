// The setup-key sheet: the key a website shows in place of a QR code, typed
// in, with the account taking shape above it down to its live code.

import { base32Decode, cleanSecret } from '../../../shared/totp/src/base32.js';
import { addAccount, friendly, toast } from '../core/index.js';
import { h, icon, openSheet, whileBusy, codeCells } from '../kit/index.js';
import { logo, setWash } from '../theme/logos.js';
import { chipSlug } from '../theme/chips.js';
import { liveCode } from './live-code.js';

const NOT_BASE32 = 'A setup key uses the letters A–Z and the digits 2–7.';
const SAMPLE_ACCOUNT = 'you@example.com';
const SAMPLE_KEY = 'JBSW Y3DP EHPK 3PXP';

/** A typed key cleaned: whitespace and "-" removed, upper case, no "=" at the end. */
export function cleanKey(typed) {
  return cleanSecret(String(typed)).replace(/=+$/, '');
}

/** The cleaned key decodes as base32 to at least one byte. */
export function keyIsGood(key) {
  try {
    return base32Decode(key).length > 0;
  } catch {
    return false;
  }
}

/** The account the sheet's inputs describe, made afresh. */
export function typedAccount({ service, account, key }, set) {
  return {
    issuer: service.trim(),
    accountName: account.trim(),
    secret: cleanKey(key),
    algorithm: set.algorithm,
    digits: set.digits,
    period: set.period,
  };
}

/** What a setup-key preview shows as its picture: the service's mark, else its first character, else ''. */
export function markOf(issuer) {
  if (!issuer) return '';
  const slug = chipSlug(issuer, undefined);
  return slug ? `mark ${slug}` : `letter ${Array.from(issuer)[0]}`;
}

function input(label, props) {
  const node = h('input.input', { autocomplete: 'off', spellcheck: 'false', 'aria-label': label, ...props });
  return { node, field: h('div.field', h('label', label), node) };
}

function select(label, options, onchange) {
  const node = h('select.input', { 'aria-label': label, onchange }, options.map(([value, text]) => h('option', { value }, text)));
  return { node, field: h('div.field', h('label', label), node) };
}

const keyBadge = () => h('span.key-badge', { 'aria-hidden': 'true' }, icon('b-key'));

/** Opens the setup-key sheet. */
export function keySheet() {
  const set = { algorithm: 'SHA1', digits: 6, period: 30 };
  const service = input('Service', { placeholder: 'Example Corp', autofocus: true, maxlength: 256 });
  const account = input('Account', { placeholder: SAMPLE_ACCOUNT, maxlength: 256 });
  const key = input('Key', { placeholder: SAMPLE_KEY, class: 'mono' });
  const site = input('Website', { placeholder: 'Optional' });
  const chosen = (name, number) => (event) => {
    set[name] = number ? Number(event.target.value) : event.target.value;
    paint();
  };
  const algorithm = select('Algorithm', [['SHA1', 'SHA-1'], ['SHA256', 'SHA-256'], ['SHA512', 'SHA-512']], chosen('algorithm', false));
  const digits = select('Digits', [['6', '6'], ['8', '8']], chosen('digits', true));
  const period = select('Period', [['30', '30 seconds'], ['60', '60 seconds']], chosen('period', true));

  let picture = keyBadge();
  const title = h('b.clip');
  const line = h('span.cap.clip');
  const cells = codeCells('key-cells');
  const preview = h('div.card.preview', h('div.who', picture, h('span.grow', title, line)), cells);
  const note = h('p.note', { role: 'alert' });
  const add = h('button.btn.green.big.wide.tap', { type: 'submit', disabled: true }, 'Add account');
  const more = h('details.more', h('summary', icon('b-caret-right', 'caret'), 'More settings'), algorithm.field, digits.field, period.field, site.field);

  const typed = () => typedAccount({ service: service.node.value, account: account.node.value, key: key.node.value }, set);
  const good = () => keyIsGood(typed().secret);
  let mark = '';
  let step = null;

  function paint() {
    const a = typed();
    const keyGood = keyIsGood(a.secret);
    title.textContent = a.issuer || 'Service';
    title.classList.toggle('dim', !a.issuer);
    line.textContent = a.accountName || SAMPLE_ACCOUNT;
    line.classList.toggle('dim', !a.accountName);
    const now = markOf(a.issuer);
    if (now !== mark) {
      mark = now;
      const next = a.issuer ? logo(a) : keyBadge();
      picture.replaceWith(next);
      picture = next;
      setWash([preview], a.issuer && chipSlug(a.issuer, undefined) ? a : null);
    }
    const bad = key.node.value !== '' && !keyGood;
    note.classList.toggle('bad', bad);
    note.textContent = bad ? NOT_BASE32 : '';
    add.disabled = !(a.issuer && keyGood);
    step?.();
  }

  let sheet = null;
  const submit = (event) => {
    event.preventDefault();
    if (add.disabled) return;
    whileBusy(add, async () => {
      const website = site.node.value.trim();
      try {
        await addAccount(website ? { ...typed(), site: website } : typed());
      } catch (error) {
        note.classList.add('bad');
        note.textContent = friendly(error);
        return;
      }
      sheet.close();
      toast('Account added');
    });
  };
  const form = h('form.key-form', { onsubmit: submit, oninput: paint, novalidate: true },
    preview,
    h('div.card', service.field, account.field, key.field),
    note,
    h('div.card', more),
    add,
  );
  sheet = openSheet({ title: 'Setup key', cls: 'key-sheet', body: form });
  step = liveCode(cells, () => (good() ? typed() : null));
  paint();
  return sheet;
}
