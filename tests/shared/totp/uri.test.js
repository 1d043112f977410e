import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { buildOtpauthUri, parseOtpauthUri } from '../../../shared/totp/src/uri.js';

const SECRET = 'JBSWY3DPEHPK3PXP';
const link = (label, query = '') => `otpauth://totp/${label}?secret=${SECRET}${query}`;
const fields = (more) => ({ issuer: 'Unknown', accountName: 'x', secret: SECRET, algorithm: 'SHA1', digits: 6, period: 30, ...more });
const totpError = (message) => ({ name: 'TotpError', message });

describe('parseOtpauthUri reads a setup link', () => {
  const cases = [
    // [what, link, expected fields]
    ['only a secret and a label', link('john'), fields({ accountName: 'john' })],
    ['an empty label and an issuer', link('', '&issuer=ACME'), fields({ issuer: 'ACME', accountName: 'ACME' })],
    ['the issuer parameter over the label', link('ACME:john', '&issuer=Other'), fields({ issuer: 'Other', accountName: 'john' })],
    ['an empty issuer parameter over the label', link('ACME:john', '&issuer='), fields({ accountName: 'john' })],
    ['the label issuer without a parameter', link('ACME:john'), fields({ issuer: 'ACME', accountName: 'john' })],
    ['%3A as the separator', link('ACME%3Ajohn'), fields({ issuer: 'ACME', accountName: 'john' })],
    ['trimmed names', link('%20ACME%20:%20%20john%E3%80%80'), fields({ issuer: 'ACME', accountName: 'john' })],
    ['names the URL parser escaped', link('ACME Co:Jörg'), fields({ issuer: 'ACME Co', accountName: 'Jörg' })],
    ['"+" in the label kept', link('a+b'), fields({ accountName: 'a+b' })],
    ['"+" in the issuer parameter as a space', link('x', '&issuer=A+B'), fields({ issuer: 'A B' })],
    ['scheme and type in any case', `OTPAUTH://TOTP/ACME:john?secret=${SECRET}`, fields({ issuer: 'ACME', accountName: 'john' })],
    ['whitespace around the link', `\u3000 ${link('x')}\n\t`, fields()],
    ['a line break inside the link', `otpauth://totp/x?sec\nret=${SECRET}`, fields()],
    ['a secret with "+", %20, "-", lower case and "="', 'otpauth://totp/x?secret=jbsw+y3dp%20ehpk-3pxp==', fields({ secret: `${SECRET}==` })],
    ['the first of two secrets', link('x', '&secret=AB'), fields()],
    ['unknown parameters ignored', link('x', '&image=https://x/y.png&Digits=7&counter=3'), fields()],
    ['algorithm sha-256', link('x', '&algorithm=sha-256'), fields({ algorithm: 'SHA256' })],
    ['algorithm Sha512', link('x', '&algorithm=Sha512'), fields({ algorithm: 'SHA512' })],
    ['digits 08', link('x', '&digits=08'), fields({ digits: 8 })],
    ['digits 8.0', link('x', '&digits=8.0'), fields({ digits: 8 })],
    ['digits 0x8', link('x', '&digits=0x8'), fields({ digits: 8 })],
    ['period 3e1', link('x', '&period=3e1'), fields({ period: 30 })],
    ['period 300', link('x', '&period=300'), fields({ period: 300 })],
    ['period 1', link('x', '&period=%201%20'), fields({ period: 1 })],
    ['a fragment', `${link('x')}#frag`, fields()],
  ];
  for (const [what, text, expected] of cases) {
    it(what, () => assert.deepEqual(parseOtpauthUri(text), expected));
  }

  it('returns the six fields in order', () => {
    assert.deepEqual(Object.keys(parseOtpauthUri(link('x'))), ['issuer', 'accountName', 'secret', 'algorithm', 'digits', 'period']);
  });
});

describe('parseOtpauthUri failures', () => {
  const cases = [
    // [link, message]; each link also breaks the later checks, to show the order
    ['ACME john', 'not a valid URI'],
    ['ACME:john', 'expected an otpauth:// URI, got "acme://"'],
    ['', 'not a valid URI'],
    ['otpauth://to tp/x', 'not a valid URI'],
    ['otpauth://totp:port/x', 'not a valid URI'],
    ['https://totp/%ZZ?digits=7', 'expected an otpauth:// URI, got "https://"'],
    ['otpauth-migration://offline?data=CjEKCkhlbGxvId', 'expected an otpauth:// URI, got "otpauth-migration://"'],
    ['otpauth://hotp/%ZZ?counter=1', 'counter-based HOTP is not supported; Quorvane is time-based (TOTP)'],
    ['otpauth://TOTP:99/x?secret=A', 'unsupported otpauth type "totp:99"'],
    ['otpauth://steam/x', 'unsupported otpauth type "steam"'],
    ['otpauth:totp/x', 'unsupported otpauth type ""'],
    ['otpauth:///x', 'unsupported otpauth type ""'],
    ['otpauth://totp/%ZZ?digits=7', 'label is not valid percent-encoding'],
    ['otpauth://totp/ACME%3', 'label is not valid percent-encoding'],
    ['otpauth://totp/%C3%28', 'label is not valid percent-encoding'],
    ['otpauth://totp/%ED%A0%80', 'label is not valid percent-encoding'], // an encoded surrogate
    ['otpauth://totp/x?issuer=A&algorithm=MD5', 'missing required "secret" parameter'],
    ['otpauth://totp/x?secret=&algorithm=MD5', 'missing required "secret" parameter'],
    [link('x', '&algorithm=md5'), 'unsupported algorithm "MD5" (expected SHA1, SHA256 or SHA512)'],
    [link('x', '&algorithm=SHA--256&digits=7'), 'unsupported algorithm "SHA-256" (expected SHA1, SHA256 or SHA512)'],
    [link('x', '&algorithm='), 'unsupported algorithm "" (expected SHA1, SHA256 or SHA512)'],
    [link('x', '&algorithm=__proto__'), 'unsupported algorithm "__PROTO__" (expected SHA1, SHA256 or SHA512)'],
    [link('x', '&digits=7&period=0'), 'unsupported digits "7" (Quorvane supports 6 or 8)'],
    [link('x', '&digits='), 'unsupported digits "" (Quorvane supports 6 or 8)'],
    [link('x', '&digits=eight'), 'unsupported digits "eight" (Quorvane supports 6 or 8)'],
    [link('x', '&period=301'), 'invalid period "301" (expected 1-300 seconds)'],
    [link('x', '&period='), 'invalid period "" (expected 1-300 seconds)'],
    [link('x', '&period=0'), 'invalid period "0" (expected 1-300 seconds)'],
    [link('x', '&period=30.5'), 'invalid period "30.5" (expected 1-300 seconds)'],
    [link('', '&period=-30'), 'invalid period "-30" (expected 1-300 seconds)'],
    [link(''), 'URI has neither an account name nor an issuer'],
    [link('%20:%20', '&issuer=%20'), 'URI has neither an account name nor an issuer'],
  ];
  for (const [text, message] of cases) {
    it(`${JSON.stringify(text)} -> ${message}`, () => assert.throws(() => parseOtpauthUri(text), totpError(message)));
  }

  it('passes base32 failures through unchanged, after the label and before the algorithm', () => {
    const base32 = [
      ['ABC1', 'invalid base32 character: "1"'],
      ['AB', 'secret has invalid trailing bits (truncated?)'],
      ['%3D%3D', 'secret is empty'],
      ['+-+', 'secret is empty'],
    ];
    for (const [secret, message] of base32) {
      const text = `otpauth://totp/x?secret=${secret}&algorithm=MD5`;
      assert.throws(() => parseOtpauthUri(text), { name: 'Base32Error', message }, text);
    }
  });

  it('answers input of any shape with a clear error', () => {
    for (const value of [undefined, null, 42, {}, [], new URL('otpauth://totp/x')]) {
      assert.throws(() => parseOtpauthUri(value), totpError('not a valid URI'), String(value));
    }
  });

  it('handles huge links without a crash', () => {
    const huge = [
      [link('x', '&secret=AB') + '='.repeat(1_000_000), null],
      ['otpauth://totp/x?secret=' + SECRET + '='.repeat(1_000_000), null],
      ['otpauth://totp/' + 'a'.repeat(2_000_000) + '?secret=' + SECRET, null],
      ['otpauth://totp/x?' + 'a=b&'.repeat(200_000) + 'secret=' + SECRET, null],
      ['otpauth://totp/' + '%'.repeat(1_000_000), 'label is not valid percent-encoding'],
      ['otpauth://totp/x?secret=' + '%'.repeat(1_000_000), 'invalid base32 character: "%"'],
      [' '.repeat(1_000_000), 'not a valid URI'],
      ['otpauth://' + 'x'.repeat(1_000_000), `unsupported otpauth type "${'x'.repeat(1_000_000)}"`],
    ];
    for (const [text, message] of huge) {
      if (message === null) assert.equal(parseOtpauthUri(text).accountName.length > 0, true);
      else assert.throws(() => parseOtpauthUri(text), { message });
    }
  });
});

describe('buildOtpauthUri', () => {
  const account = (more) => ({ issuer: 'ACME', accountName: 'john', secret: SECRET, algorithm: 'SHA1', digits: 6, period: 30, ...more });
  const cases = [
    [account(), `otpauth://totp/ACME:john?secret=${SECRET}&issuer=ACME&algorithm=SHA1&digits=6&period=30`],
    [
      account({ issuer: 'AT&T', accountName: 'a b' }),
      `otpauth://totp/AT%26T:a%20b?secret=${SECRET}&issuer=AT%26T&algorithm=SHA1&digits=6&period=30`,
    ],
    [account({ issuer: '' }), `otpauth://totp/john?secret=${SECRET}&issuer=&algorithm=SHA1&digits=6&period=30`],
    [
      account({ issuer: 'A:B c', accountName: "~!*()'-_.", algorithm: 'SHA512', digits: 8, period: 60 }),
      `otpauth://totp/A%3AB%20c:~!*()'-_.?secret=${SECRET}&issuer=A%3AB+c&algorithm=SHA512&digits=8&period=60`,
    ],
    [
      account({ issuer: 'Ünï ~*', accountName: '🔑' }),
      `otpauth://totp/%C3%9Cn%C3%AF%20~*:%F0%9F%94%91?secret=${SECRET}&issuer=%C3%9Cn%C3%AF+%7E*&algorithm=SHA1&digits=6&period=30`,
    ],
    [account({ issuer: '', accountName: 'a:b' }), `otpauth://totp/:a%3Ab?secret=${SECRET}&issuer=&algorithm=SHA1&digits=6&period=30`],
    [account({ issuer: '\uD800', accountName: 'x\uDC00' }), `otpauth://totp/%EF%BF%BD:x%EF%BF%BD?secret=${SECRET}&issuer=%EF%BF%BD&algorithm=SHA1&digits=6&period=30`],
    [account({ digits: '8', period: '45' }), `otpauth://totp/ACME:john?secret=${SECRET}&issuer=ACME&algorithm=SHA1&digits=8&period=45`],
  ];
  for (const [fields, expected] of cases) {
    it(`writes ${JSON.stringify(fields.issuer)} / ${JSON.stringify(fields.accountName)}`, () => assert.equal(buildOtpauthUri(fields), expected));
  }

  it('never fails, whatever the fields hold', () => {
    const odd = [null, {}, { issuer: null, accountName: undefined, secret: 7 }, { issuer: Object.create(null), accountName: Symbol('x') }];
    for (const value of odd) assert.match(buildOtpauthUri(value), /^otpauth:\/\/totp\/.*\?secret=.*&issuer=.*&algorithm=.*&digits=.*&period=.*$/);
  });
});

describe('setup links round trip', () => {
  const names = [
    ['ACME', 'john@example.com'],
    ['AT&T', 'a b'],
    ['Ünïcødé Co', 'Jörg 🔑'],
    ['A:B', 'john'], // an issuer holding ":" comes back whole
    ['ACME', 'a:b:c'],
    ['', 'a:b'], // an empty issuer with ":" in the name
    ['', '.'],
    ['', '..'],
    ['ACME', '..'],
    ['100% #1 ?/\\', "q=1&r=2+3 ~!*()'"],
    ['A', 'A:'],
    ['tab\there', 'new\nline'],
  ];
  for (const [issuer, accountName] of names) {
    it(`${JSON.stringify(issuer)} / ${JSON.stringify(accountName)}`, () => {
      const account = { issuer, accountName, secret: SECRET, algorithm: 'SHA256', digits: 8, period: 45 };
      assert.deepEqual(parseOtpauthUri(buildOtpauthUri(account)), { ...account, issuer: issuer || 'Unknown' });
    });
  }

  it('writes lone surrogates as U+FFFD, and the link still parses', () => {
    const account = { issuer: 'x\uD83Dy', accountName: '\uDD11', secret: SECRET, algorithm: 'SHA1', digits: 6, period: 30 };
    assert.deepEqual(parseOtpauthUri(buildOtpauthUri(account)), { ...account, issuer: 'x\uFFFDy', accountName: '\uFFFD' });
  });
});
