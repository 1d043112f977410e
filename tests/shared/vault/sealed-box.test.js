import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  deriveKek,
  importVmk,
  seal,
  open,
  randomBytes,
  toBase64,
  fromBase64,
  sealJson,
  openJson,
  MAX_KDF_ITERATIONS,
} from '../../../shared/vault/src/vault.js';
import { utf8, hex, flipByte, countDerivations } from './helpers.js';

const decryptMessage = (what) => `could not decrypt ${what} (wrong passphrase, or the data was modified)`;

async function aesKey(bytes) {
  return crypto.subtle.importKey('raw', bytes, 'AES-GCM', false, ['encrypt', 'decrypt']);
}

/** True when a and b are the same AES-GCM key: what one seals, the other opens. */
async function sameKey(a, b) {
  const box = await seal(a, utf8('probe'));
  try {
    return new TextDecoder().decode(await open(b, box, 'the probe')) === 'probe';
  } catch {
    return false;
  }
}

describe('deriveKek: PBKDF2-HMAC-SHA256 known answers', () => {
  // RFC 7914 section 11, "Test Vectors for PBKDF2 with HMAC-SHA-256" (dkLen 64).
  // PBKDF2's first 32 output bytes do not depend on dkLen, so they are the AES-256 key.
  const vectors = [
    {
      P: 'passwd',
      S: 'salt',
      c: 1,
      dk: '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' +
        '49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783',
    },
    {
      P: 'Password',
      S: 'NaCl',
      c: 80000,
      dk: '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56' +
        'a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d',
    },
  ];
  for (const { P, S, c, dk } of vectors) {
    it(`P="${P}", S="${S}", c=${c}`, async () => {
      const kek = await deriveKek(P, utf8(S), c);
      assert.equal(kek.extractable, false);
      assert.ok(await sameKey(kek, await aesKey(hex(dk.slice(0, 64)))));
      assert.ok(await sameKey(await aesKey(hex(dk.slice(0, 64))), kek));
    });
  }
});

describe('open: AES-256-GCM known answers', () => {
  // "The Galois/Counter Mode of Operation (GCM)", McGrew and Viega, the test
  // cases used by NIST's GCM validation: cases 13 to 15 (256-bit keys, no AAD).
  const cases = [
    { name: 'test case 13', K: '00'.repeat(32), IV: '00'.repeat(12), P: '', C: '', T: '530f8afbc74536b9a963b4f1c4cb738b' },
    {
      name: 'test case 14',
      K: '00'.repeat(32),
      IV: '00'.repeat(12),
      P: '00'.repeat(16),
      C: 'cea7403d4d606b6e074ec5d3baf39d18',
      T: 'd0d1c8a799996bf0265b98b5d48ab919',
    },
    {
      name: 'test case 15',
      K: 'feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308',
      IV: 'cafebabefacedbaddecaf888',
      P: 'd9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72' +
        '1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255',
      C: '522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa' +
        '8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad',
      T: 'b094dac5d93471bdec1a502270e3cc6c',
    },
  ];
  for (const { name, K, IV, P, C, T } of cases) {
    it(name, async () => {
      const key = await importVmk(hex(K));
      const box = { nonce: toBase64(hex(IV)), ct: toBase64(hex(C + T)) };
      assert.deepEqual(await open(key, box, 'the vector'), hex(P));
      await assert.rejects(open(key, flipByte(box, 'ct', -1), 'the vector'), { message: decryptMessage('the vector') });
    });
  }
});

describe('deriveKek: what it accepts', () => {
  it('reads iterations as a number: 1000, "1000", 1000.9, " 1e3 " and "0x3E8" all give the same key', async () => {
    const salt = utf8('salt');
    const reference = await deriveKek('secret', salt, 1000);
    for (const iterations of ['1000', 1000.9, ' 1e3 ', '0x3E8']) {
      assert.ok(await sameKey(reference, await deriveKek('secret', salt, iterations)), String(iterations));
    }
    assert.ok(!(await sameKey(reference, await deriveKek('secret', salt, 1001))));
  });

  it('derives 600000, "600000" and 600000.9 alike', async () => {
    const salt = utf8('salt');
    const reference = await deriveKek('secret', salt, 600000);
    assert.ok(await sameKey(reference, await deriveKek('secret', salt, '600000')));
    assert.ok(await sameKey(reference, await deriveKek('secret', salt, 600000.9)));
  });

  const unusable = [0, -5, 0.5, MAX_KDF_ITERATIONS + 1, 'abc', '', NaN, Infinity, '-0x10', undefined, null, true, [1000]];
  for (const iterations of unusable) {
    it(`refuses iterations ${JSON.stringify(iterations) ?? String(iterations)} before deriving`, async () => {
      const { count, error } = await countDerivations(() => deriveKek('secret', utf8('salt'), iterations));
      assert.equal(error?.name, 'VaultError');
      assert.equal(error.message, 'unsupported key settings');
      assert.equal(count, 0);
    });
  }

  for (const passphrase of ['', undefined, null, 123]) {
    it(`refuses the passphrase ${JSON.stringify(passphrase) ?? 'undefined'} before deriving`, async () => {
      const { count, error } = await countDerivations(() => deriveKek(passphrase, utf8('salt'), 1));
      assert.equal(error?.message, 'passphrase is required');
      assert.equal(count, 0);
    });
  }

  it('refuses an empty salt before deriving (the web view\'s PBKDF2 cannot use one), and takes any other length', async () => {
    const { count, error } = await countDerivations(() => deriveKek('secret', new Uint8Array(0), 1));
    assert.equal(error?.message, 'unsupported key settings');
    assert.equal(count, 0);
    const one = await deriveKek('secret', new Uint8Array(1), 1);
    const long = await deriveKek('secret', randomBytes(1000), 1);
    assert.ok(!(await sameKey(one, long)));
  });

  it('encodes an unpaired surrogate as U+FFFD, like every UTF-8 writer', async () => {
    const salt = utf8('salt');
    assert.ok(await sameKey(await deriveKek('a\uD800b', salt, 1), await deriveKek('a\uFFFDb', salt, 1)));
  });
});

describe('seal and open', () => {
  it('draws a fresh nonce for every seal', async () => {
    const key = await importVmk(randomBytes(32));
    const a = await seal(key, utf8('same'));
    const b = await seal(key, utf8('same'));
    assert.notEqual(a.nonce, b.nonce);
    assert.notEqual(a.ct, b.ct);
    assert.deepEqual(Object.keys(a), ['nonce', 'ct']);
  });

  it('seals a 32-byte key into a 16-character nonce and a 64-character ct of 48 bytes', async () => {
    const box = await seal(await importVmk(randomBytes(32)), randomBytes(32));
    assert.match(box.nonce, /^[A-Za-z0-9+/]{16}$/);
    assert.equal(box.ct.length, 64);
    assert.equal(fromBase64(box.ct).length, 48);
  });

  it('opens what it sealed, also an empty plaintext', async () => {
    const key = await importVmk(randomBytes(32));
    assert.deepEqual(await open(key, await seal(key, utf8('hello')), 'x'), utf8('hello'));
    assert.deepEqual(await open(key, await seal(key, new Uint8Array(0)), 'x'), new Uint8Array(0));
  });

  it('fails with the one "could not decrypt" message for every kind of bad box', async () => {
    const key = await importVmk(randomBytes(32));
    const other = await importVmk(randomBytes(32));
    const box = await seal(key, utf8('hello'));
    const cases = [
      ['another key', other, box],
      ['a changed nonce byte', key, flipByte(box, 'nonce', 0)],
      ['a changed ciphertext byte', key, flipByte(box, 'ct', 0)],
      ['a changed tag byte', key, flipByte(box, 'ct', -1)],
      ['no box', key, undefined],
      ['no nonce', key, { ct: box.ct }],
      ['no ct', key, { nonce: box.nonce }],
      ['ct that is not base64', key, { nonce: box.nonce, ct: '@@@@' }],
      ['an empty nonce', key, { nonce: '', ct: box.ct }],
      ['a ct shorter than the tag', key, { nonce: box.nonce, ct: 'AAAA' }],
      ['no key', undefined, box],
    ];
    for (const [why, k, b] of cases) {
      await assert.rejects(open(k, b, 'the thing'), { name: 'VaultError', message: decryptMessage('the thing') }, why);
    }
  });
});

describe('importVmk', () => {
  it('gives an extractable AES-GCM key for 32 bytes', async () => {
    const key = await importVmk(randomBytes(32));
    assert.equal(key.extractable, true);
    assert.equal(key.algorithm.name, 'AES-GCM');
    assert.equal(key.algorithm.length, 256);
  });

  it('refuses every other length, also the 16 and 24 bytes AES would take', async () => {
    for (const n of [0, 16, 24, 31, 33]) {
      await assert.rejects(importVmk(randomBytes(n)), { name: 'VaultError', message: 'the vault key is damaged' }, `${n}`);
    }
  });
});

describe('sealed JSON values', () => {
  const vault = async () => ({ vmk: await importVmk(randomBytes(32)) });

  it('reads a plaintext as UTF-8: invalid sequences become U+FFFD, a leading BOM is dropped', async () => {
    const v = await vault();
    assert.equal(await openJson(v, await seal(v.vmk, new Uint8Array([0x22, 0xff, 0x22]))), '\uFFFD');
    assert.deepEqual(await openJson(v, await seal(v.vmk, new Uint8Array([0xef, 0xbb, 0xbf, 0x5b, 0x31, 0x5d]))), [1]);
  });

  it('writes compact JSON', async () => {
    const v = await vault();
    const box = await sealJson(v, { a: [1, { b: 'c' }] });
    assert.equal(new TextDecoder().decode(await open(v.vmk, box, 'x')), '{"a":[1,{"b":"c"}]}');
  });

  it('fails with the JSON reader\'s error for a plaintext that opens but is not JSON', async () => {
    const v = await vault();
    await assert.rejects(openJson(v, await seal(v.vmk, utf8('not json'))), { name: 'SyntaxError' });
  });

  it('refuses to seal a value that has no JSON text', async () => {
    const v = await vault();
    await assert.rejects(sealJson(v, undefined), TypeError);
    await assert.rejects(sealJson(v, () => 1), TypeError);
  });
});
