// Error types of the codes engine. Callers tell failures apart only by the
// message text; the names are fixed so that a logged error says where it
// came from.

/** Every failure of code making and of setup-link parsing. */
export class TotpError extends Error {
  constructor(message) {
    super(message);
    this.name = 'TotpError';
  }
}

/** Every failure of base32 decoding. */
export class Base32Error extends Error {
  constructor(message) {
    super(message);
    this.name = 'Base32Error';
  }
}
