// Service marks as the kit draws them, and the sign-in provider buttons: the marks are the
// look's logos (theme/logos.js) and the brand table's marks.

import { h } from './dom.js';
import { PROVIDER_NAME } from '../core/index.js';
import { brandSvg, fullMark, logo } from '../theme/logos.js';
import { BRANDS } from '../theme/brands.js';

const providerName = (id) => (Object.hasOwn(PROVIDER_NAME, id) ? PROVIDER_NAME[id] : String(id));

/** A service's mark, made from its name alone (class "logo mark" plus cls). */
export function markOf(service, cls) {
  return logo({ issuer: String(service) }, cls ? `mark ${cls}` : 'mark');
}

/** A provider's mark inside its sign-in button: GitHub's mark, or Google's full-colour G. */
export function providerMark(id) {
  const drawn = id === 'google' ? fullMark('g-google') : BRANDS.has(id) ? brandSvg(BRANDS.get(id)[2]) : null;
  return h('span.pmark', { 'aria-hidden': 'true' }, drawn ?? providerName(id).charAt(0));
}

/** "Continue with GitHub" / "Continue with Google". */
export function providerButton(id, go) {
  return h(
    'button.btn.big.wide.tap',
    { class: id === 'github' ? 'dark' : undefined, 'data-provider': id, onclick: go ? () => go() : undefined },
    providerMark(id),
    `Continue with ${providerName(id)}`,
  );
}
