// The one Web Crypto access check shared by the codes engine and the vault
// engine. Both run unchanged in Node 20 and in the web view, where Web
// Crypto is only offered in a secure context; each engine throws its own
// error type with the same text.

import { TotpError } from '../totp/src/types.js';

export const WEBCRYPTO_UNAVAILABLE = 'WebCrypto is unavailable in this environment';

/**
 * Returns the platform's SubtleCrypto, or throws `new ErrorClass(WEBCRYPTO_UNAVAILABLE)`.
 * The vault engine passes its VaultError.
 * @param {new (message: string) => Error} ErrorClass
 * @returns {SubtleCrypto}
 */
export function requireSubtle(ErrorClass) {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle || typeof subtle.importKey !== 'function') {
    throw new ErrorClass(WEBCRYPTO_UNAVAILABLE);
  }
  return subtle;
}

/**
 * The codes engine's form: returns the platform's SubtleCrypto, or throws
 * TotpError "WebCrypto is unavailable in this environment".
 * @returns {SubtleCrypto}
 */
export function getSubtle() {
  return requireSubtle(TotpError);
}
