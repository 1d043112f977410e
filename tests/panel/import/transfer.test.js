// Transfer links read by the panel's own protocol-buffer reader: payloads
// built here with a small writer, good ones and ones cut short or damaged.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { protoFields, migrationAccounts, DAMAGED } from '../../../windows/panel/import/transfer.js';
import { varint, field, entry, payload, transferLink } from './proto.js';

const SECRET = [0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x21, 0xde, 0xad, 0xbe, 0xef]; // base32 JBSWY3DPEHPK3PXP
const good = (changes = {}) => entry({ secret: SECRET, name: 'ACME:me@example.com', issuer: 'ACME', algorithm: 1, digits: 1, type: 2, ...changes });
const accountsOf = (...entries) => migrationAccounts(transferLink(payload(...entries)));

describe('protoFields', () => {
  it('reads varints exactly up to 2^53, walks over fixed fields and keeps fields in order', () => {
    const bytes = Uint8Array.from([...field(1, 2 ** 53 - 1), 0x0d, 1, 2, 3, 4, 0x11, 1, 2, 3, 4, 5, 6, 7, 8, ...field(7, 'hi')]);
    const fields = protoFields(bytes);
    assert.deepEqual(fields.map((f) => [f.field, f.wire]), [[1, 0], [7, 2]]);
    assert.equal(fields[0].value, 2 ** 53 - 1);
    assert.deepEqual([...fields[1].value], [104, 105]);
  });

  it('walks over a ten-byte varint in a field nobody reads', () => {
    const ten = [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01];
    const fields = protoFields(Uint8Array.from([...varint(9 * 8), ...ten, ...field(1, 5)]));
    assert.deepEqual(fields.map((f) => f.field), [9, 1]);
    assert.equal(fields[1].value, 5);
  });

  const broken = [
    ['a group start (wire type 3)', [0x0b]],
    ['a group end (wire type 4)', [0x0c]],
    ['wire type 6', [0x0e, 0]],
    ['wire type 7', [0x0f, 0]],
    ['a varint cut short', [0x08, 0x96]],
    ['a key cut short', [0x88]],
    ['a length past the end', [0x0a, 5, 1, 2]],
    ['a length cut short', [0x0a, 0x80]],
    ['a 64-bit field past the end', [0x09, 1, 2, 3]],
    ['a 32-bit field past the end', [0x0d, 1, 2, 3]],
  ];
  for (const [what, bytes] of broken) {
    it(`fails on ${what}`, () => {
      assert.throws(() => protoFields(Uint8Array.from(bytes)), { message: DAMAGED });
    });
  }
});

describe('migrationAccounts', () => {
  it('reads a payload of good entries into setup fields, in order', () => {
    const list = accountsOf(
      good(),
      good({ name: 'GitHub:octo', issuer: undefined, algorithm: 2, digits: 2 }),
      good({ name: undefined, issuer: undefined, algorithm: 3, digits: undefined, type: undefined }),
      good({ name: 'Ünïcode', issuer: 'Bänk', algorithm: undefined }),
    );
    assert.deepEqual([...list], [
      { issuer: 'ACME', accountName: 'me@example.com', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 },
      { issuer: 'GitHub', accountName: 'GitHub:octo', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA256', digits: 8, period: 30 },
      { issuer: 'Unknown', accountName: '—', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA512', digits: 6, period: 30 },
      { issuer: 'Bänk', accountName: 'Ünïcode', secret: 'JBSWY3DPEHPK3PXP', algorithm: 'SHA1', digits: 6, period: 30 },
    ]);
    assert.deepEqual([list.unsupported, list.counterBased], [0, 0]);
  });

  it('counts MD5 entries as unsupported and counter-based entries on their own, skipping both', () => {
    const list = accountsOf(good({ algorithm: 4 }), good({ type: 1 }), good(), good({ issuer: 'Other', name: 'x' }));
    assert.deepEqual(list.map((a) => a.issuer), ['ACME', 'Other']);
    assert.deepEqual([list.unsupported, list.counterBased], [1, 1]);
  });

  it('takes the last of a repeated field and decodes broken UTF-8 as replacement characters', () => {
    const twice = [...good(), ...field(3, 'Later'), ...field(2, [0x61, 0xff])];
    const [account] = accountsOf(twice);
    assert.deepEqual([account.issuer, account.accountName], ['Later', 'a\ufffd']);
  });

  it('reads base64 without its padding, with whitespace, and a link without data as empty', () => {
    const bytes = payload(good({ name: 'ab' })); // a length that needs padding
    const b64 = btoa(String.fromCharCode(...bytes));
    assert.match(b64, /=$/);
    const unpadded = 'otpauth-migration://offline?x=1&data=' + encodeURIComponent(b64.replace(/=+$/, '').replace(/(.{8})/g, '$1 ')) + '&y=2';
    assert.equal(migrationAccounts(unpadded).length, 1);
    assert.equal(migrationAccounts('otpauth-migration://offline?Data=abcd').length, 0);
  });

  const good64 = btoa(String.fromCharCode(...payload(good())));
  const damaged = [
    ['a payload cut short in an entry', transferLink(payload(good()).slice(0, 20))],
    ['an entry without a secret', transferLink(payload(good({ secret: undefined })))],
    ['an entry with an empty secret', transferLink(payload(good({ secret: [] })))],
    ['a secret written as a varint', transferLink(payload([...field(1, 7), ...field(3, 'X')]))],
    ['a name written as a varint', transferLink(payload([...good(), ...field(2, 9)]))],
    ['an algorithm written as bytes', transferLink(payload([...good(), ...field(4, 'x')]))],
    ['an entry written as a varint', transferLink([...field(1, 3)])],
    ['a broken percent escape', 'otpauth-migration://offline?data=%E0%A4' + encodeURIComponent(good64)],
    ['a bad percent escape', 'otpauth-migration://offline?data=%zz' + encodeURIComponent(good64)],
    ['base64 in the URL-safe alphabet', 'otpauth-migration://offline?data=' + good64.replace(/\+/g, '-').replace(/\//g, '_').padEnd(good64.length + 4, '-_')],
    ['characters outside base64', 'otpauth-migration://offline?data=' + encodeURIComponent(good64 + '!')],
  ];
  for (const [what, link] of damaged) {
    it(`fails as damaged on ${what}, never importing part of it`, () => {
      assert.throws(() => migrationAccounts(link), { message: DAMAGED });
    });
  }
});
