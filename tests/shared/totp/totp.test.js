import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { counterToBytes, generateHotp, generateTotp, generateTotpBatch, generateTotpSteps, importCodeKey, truncate } from '../../../shared/totp/src/totp.js';
import { RFC4226_HOTP, RFC4226_SECRET, RFC6238_SEEDS, RFC6238_TOTP } from './vectors.js';

const account = (fields) => ({ secret: RFC6238_SEEDS.SHA1.base32, algorithm: 'SHA1', digits: 6, period: 30, ...fields });
const totpError = (message) => ({ name: 'TotpError', message });

describe('published test values', () => {
  it('RFC 4226 Appendix D: HOTP, SHA-1, 6 digits, counters 0 to 9', async () => {
    const secret = new TextEncoder().encode(RFC4226_SECRET);
    for (const [counter, code] of RFC4226_HOTP) assert.equal(await generateHotp(secret, counter), code, `counter ${counter}`);
  });

  it('RFC 6238 Appendix B: TOTP, SHA-1/256/512, 8 digits, period 30', async () => {
    for (const [seconds, step, code, algorithm] of RFC6238_TOTP) {
      const entry = await generateTotp(
        { secret: RFC6238_SEEDS[algorithm].base32, algorithm, digits: 8, period: 30 },
        seconds * 1000,
      );
      assert.deepEqual(
        entry,
        { code, counter: step, expiresAt: (step + 1) * 30, secondsRemaining: (step + 1) * 30 - seconds },
        `${algorithm} at ${seconds}`,
      );
    }
  });
});

describe('time steps', () => {
  const cases = [
    // [nowMs, period, counter, expiresAt, secondsRemaining]
    [0, 30, 0, 30, 30],
    [59000, 30, 1, 60, 1],
    [59999, 30, 1, 60, 1], // milliseconds are cut off before dividing
    [60000, 30, 2, 90, 30],
    [1000, 1, 1, 2, 1],
    [1999, 1, 1, 2, 1],
    [2000, 1, 2, 3, 1],
    [69999, 7, 9, 70, 1],
    [70000, 7, 10, 77, 7],
    [1_700_000_000_000, 60, 28_333_333, 1_700_000_040, 40],
    [1_700_000_000_000, 45, 37_777_777, 1_700_000_010, 10],
    // The last millisecond a JavaScript clock can show: counters far past 32 bits.
    [8_640_000_000_000_000, 1, 8_640_000_000_000, 8_640_000_000_001, 1],
    [8_640_000_000_000_000, 30, 288_000_000_000, 8_640_000_000_030, 30],
  ];
  for (const [nowMs, period, counter, expiresAt, secondsRemaining] of cases) {
    it(`at ${nowMs} ms with period ${period}`, async () => {
      const entry = await generateTotp(account({ period }), nowMs);
      assert.deepEqual({ ...entry, code: undefined }, { code: undefined, counter, expiresAt, secondsRemaining });
      assert.match(entry.code, /^\d{6}$/);
    });
  }

  it('counts secondsRemaining down from the period to 1 across every second of two steps', async () => {
    for (const period of [1, 7, 30, 60]) {
      for (let second = 10 * period; second < 12 * period; second++) {
        const entry = await generateTotp(account({ period }), second * 1000 + 999);
        assert.equal(entry.counter, Math.floor(second / period));
        assert.equal(entry.expiresAt, (entry.counter + 1) * period);
        assert.equal(entry.secondsRemaining, period - (second % period), `period ${period}, second ${second}`);
      }
    }
  });

  it('gives the code of the counter, so one step gives one code', async () => {
    const secret = new TextEncoder().encode(RFC6238_SEEDS.SHA1.ascii);
    const entry = await generateTotp(account({ digits: 8 }), 1_700_000_000_000);
    assert.equal(entry.code, await generateHotp(secret, entry.counter, 'SHA1', 8));
    assert.equal((await generateTotp(account({ digits: 8 }), 1_700_000_009_000)).code, entry.code);
  });

  it('accepts digits and period held as decimal texts, as stored accounts may hold them', async () => {
    assert.deepEqual(
      await generateTotp(account({ digits: '8', period: '30' }), 59000),
      await generateTotp(account({ digits: 8, period: 30 }), 59000),
    );
  });
});

describe('consecutive steps under one key', () => {
  it('gives the same codes and timings as one call per step (RFC 6238 Appendix B seeds)', async () => {
    for (const [seconds, , , algorithm] of RFC6238_TOTP) {
      const shape = { secret: RFC6238_SEEDS[algorithm].base32, algorithm, digits: 8, period: 30 };
      const steps = await generateTotpSteps(shape, seconds * 1000, 3);
      const one = [];
      for (let i = 0; i < 3; i++) one.push(await generateTotp(shape, (seconds + 30 * i) * 1000));
      assert.deepEqual(steps.map((e) => [e.code, e.counter, e.expiresAt]), one.map((e) => [e.code, e.counter, e.expiresAt]), `${algorithm} at ${seconds}`);
      assert.equal(steps[1].secondsRemaining, steps[0].secondsRemaining + 30);
    }
  });

  it('fails as a single call does: a bad secret or algorithm fails every step', async () => {
    await assert.rejects(generateTotpSteps(account({ secret: 'ABC1' }), 0, 2), { name: 'Base32Error' });
    await assert.rejects(generateTotpSteps(account({ algorithm: 'MD5' }), 0, 2));
  });
});

describe('many accounts in one batch', () => {
  /** What a single call gives: its entries, or its error's name and message. */
  const single = (account, nowMs, count) =>
    generateTotpSteps(account, nowMs, count).then(
      (entries) => ({ entries }),
      (error) => ({ error: { name: error.name, message: error.message } }),
    );
  const comparable = (result) => ('error' in result ? { error: { name: result.error.name, message: result.error.message } } : result);

  const accounts = [
    account({}),
    account({ secret: RFC6238_SEEDS.SHA256.base32, algorithm: 'SHA256', digits: 8 }),
    account({ period: 0 }),
    account({ secret: RFC6238_SEEDS.SHA512.base32, algorithm: 'SHA512', digits: '8', period: '60' }),
    account({ digits: 7 }),
    account({ secret: 'ABC1' }),
    account({ algorithm: 'MD5' }),
    account({ secret: '' }),
    account({ period: 45 }),
  ];

  for (const nowMs of [59000, 1111111111000, -1]) {
    it(`gives each account, in order, what a call of its own gives, failures included (at ${nowMs})`, async () => {
      for (const count of [1, 2]) {
        const batch = await generateTotpBatch(accounts, nowMs, count);
        const alone = await Promise.all(accounts.map((a) => single(a, nowMs, count)));
        assert.deepEqual(batch.map(comparable), alone, `${count} step(s)`);
      }
    });
  }

  it('uses the keys it is given, and a key that failed fails only its own account', async () => {
    const good = account({});
    const other = account({ secret: RFC6238_SEEDS.SHA256.base32, algorithm: 'SHA256' });
    const refused = Promise.reject(new TypeError('no key'));
    refused.catch(() => {});
    const [kept, failed, imported] = await generateTotpBatch([good, good, other], 59000, 1, [await importCodeKey(good), refused]);
    assert.deepEqual(kept, { entries: [await generateTotp(good, 59000)] });
    assert.deepEqual(failed, { error: new TypeError('no key') });
    assert.deepEqual(imported, { entries: [await generateTotp(other, 59000)] });
  });
});

describe('counters and truncation', () => {
  it('writes the counter as 8 big-endian bytes, also past 32 and 53 bits', () => {
    const cases = [
      [0, [0, 0, 0, 0, 0, 0, 0, 0]],
      [1, [0, 0, 0, 0, 0, 0, 0, 1]],
      [0x23523ec, [0, 0, 0, 0, 0x02, 0x35, 0x23, 0xec]],
      [2 ** 32 - 1, [0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff]],
      [2 ** 32, [0, 0, 0, 1, 0, 0, 0, 0]],
      [2 ** 32 + 0x1234, [0, 0, 0, 1, 0, 0, 0x12, 0x34]],
      [Number.MAX_SAFE_INTEGER, [0x00, 0x1f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff]],
      [2 ** 63, [0x80, 0, 0, 0, 0, 0, 0, 0]],
      [2n ** 64n - 1n, [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff]],
    ];
    for (const [counter, bytes] of cases) assert.deepEqual(Array.from(counterToBytes(counter)), bytes, String(counter));
  });

  it('makes different codes for counters that agree in their low 32 bits', async () => {
    const secret = new TextEncoder().encode(RFC4226_SECRET);
    assert.equal(await generateHotp(secret, 2 ** 32 + 1), await generateHotp(secret, 2n ** 32n + 1n));
    assert.notEqual(await generateHotp(secret, 2 ** 32 + 1), await generateHotp(secret, 1));
  });

  it('truncates from the offset in the last byte and keeps leading zeros', () => {
    const digest = (length, offset, word) => {
      const bytes = new Uint8Array(length).fill(0xee);
      bytes[length - 1] = 0xf0 | offset;
      bytes.set(word, offset);
      return bytes;
    };
    const cases = [
      // [digest, digits, code]
      [digest(20, 0, [0, 0, 0, 5]), 6, '000005'],
      [digest(20, 0, [0, 0, 0, 5]), 8, '00000005'],
      [digest(20, 15, [0x80, 0, 0x30, 0x39]), 6, '012345'], // the top bit is cleared
      [digest(32, 10, [0x7f, 0xff, 0xff, 0xff]), 8, '47483647'], // 2^31 - 1 = 2147483647
      [digest(64, 15, [0x12, 0x34, 0x56, 0x78]), 6, '419896'], // 0x12345678 = 305419896
    ];
    for (const [bytes, digits, code] of cases) assert.equal(truncate(bytes, digits), code);
  });
});

describe('failures, in the order they are checked', () => {
  const cases = [
    // [fields, nowMs, expected error]
    [{ period: 0, secret: '1' }, 0, totpError('period must be a positive integer, got 0')],
    [{ period: 1.5 }, 0, totpError('period must be a positive integer, got 1.5')],
    [{ period: -30 }, 0, totpError('period must be a positive integer, got -30')],
    [{ period: 'abc' }, 0, totpError('period must be a positive integer, got abc')],
    [{ period: undefined }, 0, totpError('period must be a positive integer, got undefined')],
    [{ digits: 7, secret: '1' }, 0, totpError('digits must be 6 or 8, got 7')],
    [{ digits: undefined }, 0, totpError('digits must be 6 or 8, got undefined')],
    [{ period: 0, digits: 7 }, 0, totpError('period must be a positive integer, got 0')],
    [{ secret: 'ABC1' }, -1000, { name: 'Base32Error', message: 'invalid base32 character: "1"' }],
    [{ secret: '' }, 0, { name: 'Base32Error', message: 'secret is empty' }],
    [{ secret: 'AB' }, 0, { name: 'Base32Error', message: 'secret has invalid trailing bits (truncated?)' }],
    [{}, -1, totpError('counter must be a non-negative integer')], // a clock before 1970
    [{}, NaN, totpError('counter must be a non-negative integer')],
  ];
  for (const [fields, nowMs, error] of cases) {
    it(`${JSON.stringify(fields)} at ${nowMs} -> ${error.message}`, async () => {
      await assert.rejects(generateTotp(account(fields), nowMs), error);
    });
  }

  it('refuses counters that are not integers from 0 to 2^64 - 1', async () => {
    const secret = new Uint8Array(20);
    for (const counter of [-1, 1.5, NaN, Infinity, 2 ** 64, -1n, 2n ** 64n, '5', null]) {
      await assert.rejects(generateHotp(secret, counter), totpError('counter must be a non-negative integer'), String(counter));
    }
  });

  it('lets the platform refuse an algorithm outside the table', async () => {
    for (const algorithm of ['MD5', 'SHA-1', 'sha1', 'toString']) {
      let error = null;
      try {
        await generateTotp(account({ algorithm }), 0);
      } catch (caught) {
        error = caught;
      }
      assert.ok(error instanceof Error, algorithm);
      assert.notEqual(error.name, 'TotpError', algorithm);
    }
  });
});
