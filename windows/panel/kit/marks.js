// Service marks as the kit draws them, and the sign-in provider buttons. Until the brand table
// and logos are in, a mark is the service's initial on a soft disc; the logo module takes over
// `markOf` and `providerMark` when it lands.

import { h } from './dom.js';

const PROVIDER_NAMES = new Map([
  ['github', 'GitHub'],
  ['google', 'Google'],
]);

/** A service's mark, made from its name alone (class "logo mark" plus cls). */
export function markOf(service, cls) {
  const initial = String(service).trim().charAt(0).toUpperCase() || '?';
  return h('span.logo.mark', { class: cls, 'aria-hidden': 'true' }, h('b', initial));
}

/** A provider's mark inside its sign-in button. */
export function providerMark(id) {
  return h('span.pmark', { 'aria-hidden': 'true' }, (PROVIDER_NAMES.get(id) ?? String(id)).charAt(0));
}

/** "Continue with GitHub" / "Continue with Google". */
export function providerButton(id, go) {
  return h(
    'button.btn.big.wide.tap',
    { class: id === 'github' ? 'dark' : undefined, 'data-provider': id, onclick: go ? () => go() : undefined },
    providerMark(id),
    `Continue with ${PROVIDER_NAMES.get(id) ?? id}`,
  );
}
