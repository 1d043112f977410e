// Node-only: checks against node:crypto's own HMAC, and runs without Web
// Crypto by hiding globalThis.crypto.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac, randomBytes } from 'node:crypto';
import { requireSubtle, WEBCRYPTO_UNAVAILABLE } from '../../../shared/crypto/webcrypto.js';
import { base32Encode } from '../../../shared/totp/src/base32.js';
import { generateHotp, generateTotp } from '../../../shared/totp/src/totp.js';

const NODE_HASH = { SHA1: 'sha1', SHA256: 'sha256', SHA512: 'sha512' };

/** RFC 4226 written independently: node:crypto HMAC over a BigInt counter. */
function referenceHotp(secret, counter, algorithm, digits) {
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(counter));
  const digest = createHmac(NODE_HASH[algorithm], secret).update(message).digest();
  const offset = digest[digest.length - 1] & 0x0f;
  const value = digest.readUInt32BE(offset) & 0x7fffffff;
  return String(value % 10 ** digits).padStart(digits, '0');
}

describe('codes agree with node:crypto', () => {
  const counters = [0, 1, 2 ** 31 - 1, 2 ** 31, 2 ** 32 - 1, 2 ** 32, 2 ** 32 + 1, 2 ** 40 + 12345, 2 ** 53 - 1, 2 ** 60, 2 ** 64 - 2 ** 11];

  it('for counters across the whole 64-bit range', async () => {
    for (const algorithm of Object.keys(NODE_HASH)) {
      for (const digits of [6, 8]) {
        const secret = randomBytes(algorithm === 'SHA1' ? 20 : 32);
        for (const counter of counters) {
          const expected = referenceHotp(secret, counter, algorithm, digits);
          assert.equal(await generateHotp(secret, counter, algorithm, digits), expected, `${algorithm}/${digits} at ${counter}`);
        }
        const top = 2n ** 64n - 1n;
        assert.equal(await generateHotp(secret, top, algorithm, digits), referenceHotp(secret, top, algorithm, digits));
      }
    }
  });

  it('for times from 1970 to the last date a clock can show, with any period', async () => {
    const secret = randomBytes(20);
    const times = [0, 999, 1_700_000_000_000, 4_294_967_296_000, 253_402_300_799_999, 8_640_000_000_000_000];
    for (const period of [1, 7, 30, 60, 86_400]) {
      for (const nowMs of times) {
        const entry = await generateTotp({ secret: base32Encode(secret), algorithm: 'SHA512', digits: 8, period }, nowMs);
        const counter = BigInt(Math.floor(nowMs / 1000)) / BigInt(period);
        assert.equal(BigInt(entry.counter), counter);
        assert.equal(entry.code, referenceHotp(secret, counter, 'SHA512', 8), `period ${period} at ${nowMs}`);
      }
    }
  });
});

describe('without Web Crypto', () => {
  async function withoutCrypto(run) {
    const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true, writable: true });
    try {
      await run();
    } finally {
      Object.defineProperty(globalThis, 'crypto', saved);
    }
  }

  it('fails code making with the shared message, after the account checks', async () => {
    const account = { secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 };
    await withoutCrypto(async () => {
      await assert.rejects(generateTotp(account, 0), { name: 'TotpError', message: 'WebCrypto is unavailable in this environment' });
      await assert.rejects(generateTotp({ ...account, secret: '1' }, 0), { name: 'Base32Error' });
    });
  });

  it('throws the error class each engine asks for', async () => {
    class VaultError extends Error {}
    await withoutCrypto(() => {
      assert.throws(() => requireSubtle(VaultError), (error) => error instanceof VaultError && error.message === WEBCRYPTO_UNAVAILABLE);
    });
    assert.equal(requireSubtle(VaultError), globalThis.crypto.subtle);
  });
});
