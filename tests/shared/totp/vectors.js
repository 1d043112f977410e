// Published test values for the codes engine.

/** RFC 4648 section 10 (base32 column): ASCII input -> padded encoding. */
export const RFC4648_BASE32 = [
  ['', ''],
  ['f', 'MY======'],
  ['fo', 'MZXQ===='],
  ['foo', 'MZXW6==='],
  ['foob', 'MZXW6YQ='],
  ['fooba', 'MZXW6YTB'],
  ['foobar', 'MZXW6YTBOI======'],
];

/** RFC 4226 Appendix D: the secret "12345678901234567890" (ASCII), SHA-1, 6 digits. */
export const RFC4226_SECRET = '12345678901234567890';
export const RFC4226_HOTP = [
  [0, '755224'],
  [1, '287082'],
  [2, '359152'],
  [3, '969429'],
  [4, '338314'],
  [5, '254676'],
  [6, '287922'],
  [7, '162583'],
  [8, '399871'],
  [9, '520489'],
];

/**
 * RFC 6238 Appendix B seeds (ASCII in the RFC's reference code) with their
 * base32 text as written by Python's base64.b32encode.
 */
export const RFC6238_SEEDS = {
  SHA1: {
    ascii: '12345678901234567890',
    base32: 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ',
  },
  SHA256: {
    ascii: '12345678901234567890123456789012',
    base32: 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====',
  },
  SHA512: {
    ascii: '1234567890123456789012345678901234567890123456789012345678901234',
    base32:
      'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=',
  },
};

/** RFC 6238 Appendix B table: time (seconds), T (time step), TOTP, mode; 8 digits, period 30. */
export const RFC6238_TOTP = [
  [59, 0x1, '94287082', 'SHA1'],
  [59, 0x1, '46119246', 'SHA256'],
  [59, 0x1, '90693936', 'SHA512'],
  [1111111109, 0x23523ec, '07081804', 'SHA1'],
  [1111111109, 0x23523ec, '68084774', 'SHA256'],
  [1111111109, 0x23523ec, '25091201', 'SHA512'],
  [1111111111, 0x23523ed, '14050471', 'SHA1'],
  [1111111111, 0x23523ed, '67062674', 'SHA256'],
  [1111111111, 0x23523ed, '99943326', 'SHA512'],
  [1234567890, 0x273ef07, '89005924', 'SHA1'],
  [1234567890, 0x273ef07, '91819424', 'SHA256'],
  [1234567890, 0x273ef07, '93441116', 'SHA512'],
  [2000000000, 0x3f940aa, '69279037', 'SHA1'],
  [2000000000, 0x3f940aa, '90698825', 'SHA256'],
  [2000000000, 0x3f940aa, '38618901', 'SHA512'],
  [20000000000, 0x27bc86aa, '65353130', 'SHA1'],
  [20000000000, 0x27bc86aa, '77737706', 'SHA256'],
  [20000000000, 0x27bc86aa, '47863826', 'SHA512'],
];
