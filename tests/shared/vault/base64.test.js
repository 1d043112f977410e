import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { toBase64, fromBase64 } from '../../../shared/vault/src/vault.js';
import { utf8, sameBytes } from './helpers.js';

const text = (bytes) => new TextDecoder().decode(bytes);

describe('toBase64 and fromBase64', () => {
  // RFC 4648 section 10 test vectors.
  const rfc4648 = [
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
    ['foob', 'Zm9vYg=='],
    ['fooba', 'Zm9vYmE='],
    ['foobar', 'Zm9vYmFy'],
  ];
  for (const [plain, encoded] of rfc4648) {
    it(`encodes and decodes ${JSON.stringify(plain)} as ${JSON.stringify(encoded)}`, () => {
      assert.equal(toBase64(utf8(plain)), encoded);
      assert.equal(text(fromBase64(encoded)), plain);
    });
  }

  it('uses the standard alphabet with + and /', () => {
    assert.equal(toBase64(new Uint8Array([0xfb, 0xff, 0xbf])), '+/+/');
    assert.deepEqual(fromBase64('+/+/'), new Uint8Array([0xfb, 0xff, 0xbf]));
  });

  it('takes an ArrayBuffer as well as a Uint8Array', () => {
    assert.equal(toBase64(utf8('foobar').buffer), 'Zm9vYmFy');
  });

  // The forgiving decode of the WHATWG Infra Standard, the one atob uses.
  const forgiving = [
    ['Zg', 'f', 'padding left out'],
    ['Zm8', 'fo', 'one padding character left out'],
    [' Zm9v\nYmFy\r\n', 'foobar', 'whitespace and line breaks ignored'],
    ['Zm9v\tYg\f==', 'foob', 'tab and form feed ignored'],
    ['Zh==', 'f', 'leftover bits of the last character ignored'],
  ];
  for (const [encoded, plain, why] of forgiving) {
    it(`decodes ${JSON.stringify(encoded)}: ${why}`, () => {
      assert.equal(text(fromBase64(encoded)), plain);
    });
  }

  const refused = [
    ['A', 'one lone character'],
    ['Zg=', 'padding that does not complete a group of four'],
    ['Zg=a', 'padding in the middle'],
    ['A===', 'three padding characters'],
    ['====', 'nothing but padding'],
    ['Zm9v!', 'a character outside the alphabet'],
    ['Zm9v-_', 'the URL-safe alphabet'],
    ['Zm9vé', 'a non-ASCII character'],
    [null, 'a value that is not text'],
    [undefined, 'no value'],
  ];
  for (const [encoded, why] of refused) {
    it(`refuses ${JSON.stringify(encoded)} (${why}) with the platform's base64 error, not a VaultError`, () => {
      assert.throws(() => fromBase64(encoded), { name: 'InvalidCharacterError' });
    });
  }

  it('agrees with atob on the forgiving and the refused inputs', () => {
    for (const [encoded] of [...forgiving, ...refused.filter(([value]) => typeof value === 'string')]) {
      let expected;
      try {
        expected = Array.from(atob(encoded), (c) => c.charCodeAt(0));
      } catch {
        expected = 'refused';
      }
      let actual;
      try {
        actual = Array.from(fromBase64(encoded));
      } catch {
        actual = 'refused';
      }
      assert.deepEqual(actual, expected, JSON.stringify(encoded));
    }
  });

  it('round-trips every length around the padding boundaries, and a buffer of several megabytes', () => {
    for (let n = 0; n < 70; n++) {
      const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 37 + n) & 0xff);
      const encoded = toBase64(bytes);
      assert.equal(encoded.length, Math.ceil(n / 3) * 4);
      assert.deepEqual(fromBase64(encoded), bytes);
    }
    const big = new Uint8Array(5 * 1024 * 1024 + 1);
    for (let i = 0; i < big.length; i += 65536) crypto.getRandomValues(big.subarray(i, i + 65536));
    const encoded = toBase64(big);
    assert.equal(encoded.length, Math.ceil(big.length / 3) * 4);
    assert.ok(sameBytes(fromBase64(encoded), big));
  });
});
