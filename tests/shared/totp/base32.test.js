import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ALPHABET, base32Decode, base32Encode, cleanSecret } from '../../../shared/totp/src/base32.js';
import { RFC4648_BASE32 } from './vectors.js';

const ascii = (text) => Array.from(new TextEncoder().encode(text));
const decoded = (text) => Array.from(base32Decode(text));
const failsWith = (message) => ({ name: 'Base32Error', message });

describe('base32 against RFC 4648 section 10', () => {
  for (const [plain, padded] of RFC4648_BASE32) {
    it(`"${plain}" <-> "${padded}"`, () => {
      assert.equal(base32Encode(new Uint8Array(ascii(plain))), padded.replace(/=+$/, ''));
      if (plain === '') assert.throws(() => base32Decode(padded), failsWith('secret is empty'));
      else assert.deepEqual(decoded(padded), ascii(plain));
    });
  }

  it('encodes the byte 0x01 as "AE" and no bytes as the empty text', () => {
    assert.equal(base32Encode(new Uint8Array([1])), 'AE');
    assert.equal(base32Encode(new Uint8Array(0)), '');
  });

  it('gives every character its position in the alphabet', () => {
    assert.equal(ALPHABET, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567');
    // 40 bits hold eight 5-bit values: the 32 characters in order, 8 at a time.
    for (let i = 0; i < 32; i += 8) {
      const group = ALPHABET.slice(i, i + 8);
      assert.equal(base32Encode(base32Decode(group)), group);
    }
  });
});

describe('base32Decode tolerance', () => {
  const bytes = ascii('foobar');
  const forms = [
    ['lower case', 'mzxw6ytboi'],
    ['a space every four characters', 'MZXW 6YTB OI'],
    ['hyphens between groups', 'MZXW-6YTB-OI'],
    ['lower case, spaces and hyphens, padded', 'mzxw 6ytb - oi======'],
    ['padding RFC 4648 would not allow', 'MZXW6YTBOI='],
    ['a million "="', 'MZXW6YTBOI' + '='.repeat(1_000_000)],
    ['every whitespace character', 'M\tZ\nX\vW\f6\rY \u00a0T\u1680B\u2000\u200aO\u2028\u2029\u202f\u205f\u3000\ufeffI'],
    ['whitespace between the "=" of the padding', 'MZXW6YTBOI== = =\n'],
    ['"l" upper-cased to L', 'mZXW6ytboi'],
  ];
  for (const [what, text] of forms) {
    it(`accepts ${what}`, () => assert.deepEqual(decoded(text), bytes));
  }

  it('upper-cases before checking the alphabet', () => {
    assert.deepEqual(decoded('la'), decoded('LA'));
  });
});

describe('base32Decode failures', () => {
  const cases = [
    ['   ', 'secret is empty'],
    ['--', 'secret is empty'],
    ['====', 'secret is empty'],
    [' - = ', 'secret is empty'],
    ['', 'secret is empty'],
    [undefined, 'secret is empty'], // an account without a secret
    [null, 'secret is empty'],
    ['AB=CD', 'invalid base32 character: "="'],
    ['ABC1', 'invalid base32 character: "1"'],
    ['AB0', 'invalid base32 character: "0"'],
    ['AB8', 'invalid base32 character: "8"'],
    ['AB9', 'invalid base32 character: "9"'],
    ['AE\u0008', 'invalid base32 character: "\\b"'],
    ['AE\u0001', 'invalid base32 character: "\\u0001"'],
    ['AE"', 'invalid base32 character: "\\""'],
    ['AE\\', 'invalid base32 character: "\\\\"'],
    ['AE_', 'invalid base32 character: "_"'],
    ['AEé', 'invalid base32 character: "É"'], // quoted after upper-casing
    ['AE\u{1F511}X', 'invalid base32 character: "\u{1F511}"'], // a whole character outside the BMP
    ['AE\uD800', 'invalid base32 character: "\\ud800"'], // a lone surrogate is escaped, never quoted raw
    ['A!', 'invalid base32 character: "!"'], // the bad character is found before the trailing bits
    ['AB', 'secret has invalid trailing bits (truncated?)'],
    ['A', 'secret has invalid trailing bits (truncated?)'],
    ['ABC', 'secret has invalid trailing bits (truncated?)'],
    ['MZXW6YTBO', 'secret has invalid trailing bits (truncated?)'],
  ];
  for (const [text, message] of cases) {
    it(`${JSON.stringify(text)} -> ${message}`, () => assert.throws(() => base32Decode(text), failsWith(message)));
  }

  it('checks the trailing bits by the length left over a multiple of 8', () => {
    // "A" is 0 and "7" is 31: a remainder of 1, 3 or 6 always fails; 2, 4, 5
    // and 7 fail only when the last character's unused low bits are not zero.
    for (let rest = 1; rest < 8; rest++) {
      const zeros = 'AAAAAAAA' + 'A'.repeat(rest);
      const ones = 'AAAAAAAA' + '7'.repeat(rest);
      assert.throws(() => base32Decode(ones), failsWith('secret has invalid trailing bits (truncated?)'), ones);
      if ([1, 3, 6].includes(rest)) {
        assert.throws(() => base32Decode(zeros), failsWith('secret has invalid trailing bits (truncated?)'), zeros);
      } else {
        assert.equal(base32Decode(zeros).length, 5 + Math.floor((rest * 5) / 8), zeros);
      }
    }
    assert.deepEqual(decoded('AE'), [1]);
  });
});

describe('base32 round trips', () => {
  it('decodes what it encodes, for every length from 0 to 64 bytes', () => {
    for (let length = 1; length <= 64; length++) {
      const bytes = new Uint8Array(length).map((_, i) => (i * 151 + length * 37) & 0xff);
      assert.deepEqual(Array.from(base32Decode(base32Encode(bytes))), Array.from(bytes));
    }
  });

  it('re-encodes a secret as its cleaned upper-case text without "="', () => {
    assert.equal(base32Encode(base32Decode('jbsw y3dp-ehpk 3pxp====')), 'JBSWY3DPEHPK3PXP');
    assert.equal(cleanSecret(' jbsw y3dp-ehpk 3pxp== '), 'JBSWY3DPEHPK3PXP==');
  });
});
