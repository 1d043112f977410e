// Properties of the page-side readers of outside text, checked with fast-check over many
// generated inputs: what is written reads back the same, and anything else fails with the
// module's own error (its own class or text), never a TypeError, a hang or a wrong value.
// FUZZ_RUNS sets how many inputs each property gets (default 150; the test command's runs are
// brief, `FUZZ_RUNS=100000 node --test tests/fuzz/properties.test.js` runs long).
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';

import { base32Decode, base32Encode, cleanSecret, trimSpace } from '../../shared/totp/src/base32.js';
import { parseOtpauthUri, buildOtpauthUri } from '../../shared/totp/src/uri.js';
import { TotpError, Base32Error } from '../../shared/totp/src/types.js';
import { protoFields, migrationAccounts, DAMAGED } from '../../windows/panel/import/transfer.js';
import {
  VaultError, restoreBackup, unlockWithKey, saveVault, sealJson, openJson, vaultKeyFromBytes, fromBase64,
} from '../../shared/vault/src/vault.js';
import { isAccount, fits, tidyAccount } from '../../windows/panel/core/accounts.js';
import { field, entry, payload, transferLink } from '../panel/import/proto.js';
import { FIXTURES, KEYS, BACKUP_DATA, VAULT_BODY } from '../fixtures/vault/index.js';

const RUNS = Number(process.env.FUZZ_RUNS) || 150;
const run = (property, options = {}) => fc.assert(property, { numRuns: RUNS, ...options });
// The slow ones (a key derivation each) get a tenth.
const runFew = (property, options = {}) => fc.assert(property, { numRuns: Math.max(10, Math.ceil(RUNS / 10)), ...options });

/** Runs `work`; a throw must be one of `classes`, else the property fails with what was thrown. */
function failsOnlyWith(work, classes) {
  try {
    return { value: work() };
  } catch (error) {
    assert.ok(classes.some((c) => error instanceof c) && !(error instanceof TypeError), `unexpected ${error?.name}: ${error?.message}`);
    return { error };
  }
}

async function rejectsOnlyWith(work, classes) {
  try {
    return { value: await work() };
  } catch (error) {
    assert.ok(classes.some((c) => error instanceof c), `unexpected ${error?.name}: ${error?.message}`);
    return { error };
  }
}

// A name as the program shows it: no surrounding white space, at least one other character.
const nameText = fc.string({ unit: 'grapheme', minLength: 1, maxLength: 40 }).map(trimSpace).filter((t) => t.length > 0);
const secretBytes = fc.uint8Array({ minLength: 1, maxLength: 64 });

describe('base32', () => {
  it('any bytes read back from their encoding', () => {
    run(fc.property(secretBytes, (bytes) => {
      assert.deepEqual(base32Decode(base32Encode(bytes)), bytes);
    }));
  });

  it('any text decodes to the bytes its canonical form encodes, or fails with a Base32Error', () => {
    const texts = fc.oneof(fc.string({ unit: 'binary' }), fc.stringMatching(/^[A-Za-z2-7 =-]{0,40}$/));
    run(fc.property(texts, (text) => {
      const { value } = failsOnlyWith(() => base32Decode(text), [Base32Error]);
      if (value) assert.equal(base32Encode(value), cleanSecret(text).replace(/=+$/, ''));
    }));
  });
});

describe('setup links', () => {
  const account = fc.record({
    issuer: nameText,
    accountName: nameText,
    secret: secretBytes.map(base32Encode),
    algorithm: fc.constantFrom('SHA1', 'SHA256', 'SHA512'),
    digits: fc.constantFrom(6, 8),
    period: fc.integer({ min: 1, max: 300 }),
  });

  it('an account written as a link reads back the same', () => {
    run(fc.property(account, (a) => {
      assert.deepEqual(parseOtpauthUri(buildOtpauthUri(a)), { ...a });
    }));
  });

  it('any text is an account the program can keep, or fails with the reader’s own error', () => {
    const links = fc.oneof(
      fc.string({ unit: 'binary' }),
      fc.string({ unit: 'binary' }).map((rest) => 'otpauth://totp/' + rest),
      fc.tuple(account, fc.string(), fc.nat()).map(([a, junk, at]) => {
        const link = buildOtpauthUri(a);
        const cut = at % (link.length + 1);
        return link.slice(0, cut) + junk + link.slice(cut);
      }),
    );
    run(fc.property(links, (text) => {
      const { value } = failsOnlyWith(() => parseOtpauthUri(text), [TotpError, Base32Error]);
      if (value) assert.ok(isAccount(value), `read an account the program cannot keep: ${JSON.stringify(value)}`);
    }));
  });
});

describe('transfer links', () => {
  const algorithms = ['SHA1', 'SHA256', 'SHA512'];
  const item = fc.record({
    secret: secretBytes,
    name: nameText,
    issuer: nameText.filter((t) => !t.includes(':')),
    algorithm: fc.constantFrom(1, 2, 3),
    digits: fc.constantFrom(1, 2),
  });

  it('accounts written as a transfer payload read back the same, in order', () => {
    run(fc.property(fc.array(item, { minLength: 1, maxLength: 8 }), (items) => {
      const link = transferLink(payload(...items.map((i) => entry({ ...i, type: 2 }))));
      const read = migrationAccounts(link);
      assert.deepEqual([...read], items.map((i) => ({
        issuer: i.issuer,
        accountName: i.name,
        secret: base32Encode(i.secret),
        algorithm: algorithms[i.algorithm - 1],
        digits: i.digits === 2 ? 8 : 6,
        period: 30,
      })));
    }));
  });

  const damagedOrList = (link) => {
    const { value, error } = failsOnlyWith(() => migrationAccounts(link), [Error]);
    if (error) assert.equal(error.message, DAMAGED);
    else for (const a of value) assert.ok(isAccount({ ...a }), `a found account the program cannot keep: ${JSON.stringify(a)}`);
  };

  it('any payload reads as accounts the program can keep, or fails as damaged', () => {
    const bytes = fc.oneof(
      fc.uint8Array({ maxLength: 200 }),
      // Well-formed entries with fields of any number and value, then junk.
      fc.tuple(fc.array(fc.tuple(fc.integer({ min: 1, max: 8 }), fc.oneof(fc.nat(), fc.string(), fc.uint8Array()))), fc.uint8Array({ maxLength: 8 }))
        .map(([fields, junk]) => Uint8Array.from([...field(1, fields.flatMap(([n, v]) => field(n, v))), ...junk])),
    );
    run(fc.property(bytes, (b) => damagedOrList(transferLink(b))));
  });

  it('a varint past ten bytes is damaged, not a number', () => {
    assert.throws(() => protoFields(Uint8Array.from([0x08, ...Array(150).fill(0x80), 0])), { message: DAMAGED });
    assert.throws(() => protoFields(Uint8Array.from([0x0a, ...Array(150).fill(0x80), 0, 1])), { message: DAMAGED });
    // Past about 150 bytes a product of scales is Infinity, and 0 × Infinity a NaN position that
    // once ended the reading there: this entry read as an account, its name and the rest dropped.
    const name = [0x12, ...Array(150).fill(0x80), 0, 0x41, 0x42];
    const link = transferLink([...field(1, [...field(1, [0x41]), ...name]), ...field(2, 1)]);
    assert.throws(() => migrationAccounts(link), { message: DAMAGED });
  });

  it('any link text reads or fails as damaged', () => {
    run(fc.property(fc.string({ unit: 'binary' }), (rest) => damagedOrList('otpauth-migration://offline?data=' + rest)));
  });
});

// One field of a stored object replaced by any JSON value (or removed), at any depth.
function mutated(object) {
  const paths = [];
  (function walk(value, path) {
    paths.push(path);
    if (value && typeof value === 'object') for (const key of Object.keys(value)) walk(value[key], [...path, key]);
  })(object, []);
  return fc.tuple(fc.constantFrom(...paths.slice(1)), fc.oneof(fc.jsonValue({ maxDepth: 2 }), fc.constant(undefined))).map(([path, value]) => {
    const copy = structuredClone(object);
    let at = copy;
    for (const key of path.slice(0, -1)) at = at[key];
    if (value === undefined) delete at[path.at(-1)];
    else at[path.at(-1)] = value;
    return copy;
  });
}

// A stored salt that is not base64 is refused by the base64 reader itself (an
// InvalidCharacterError, as docs/vault-format.md and the vault tests say), before any work.
class SaltRefusal {
  static [Symbol.hasInstance](error) {
    return error?.name === 'InvalidCharacterError';
  }
}

describe('backup files', () => {
  const file = JSON.parse(FIXTURES['backup.quorvane']);

  it('the fixture restores (the base the changes start from)', async () => {
    assert.deepEqual(await restoreBackup(KEYS.backupPassphrase, file), BACKUP_DATA);
  });

  it('any changed field restores the same data or fails with a VaultError', async () => {
    await runFew(fc.asyncProperty(mutated(file), async (changed) => {
      const { value } = await rejectsOnlyWith(() => restoreBackup(KEYS.backupPassphrase, changed), [VaultError, SaltRefusal]);
      if (value) assert.deepEqual(value, BACKUP_DATA);
    }));
  });

  it('any JSON value as a backup file fails with a VaultError', async () => {
    await run(fc.asyncProperty(fc.jsonValue({ maxDepth: 3 }), async (value) => {
      const { value: data } = await rejectsOnlyWith(() => restoreBackup(KEYS.backupPassphrase, value), [VaultError, SaltRefusal]);
      assert.equal(data, undefined);
    }));
  });
});

describe('sealed boxes and envelopes', () => {
  const envelope = JSON.parse(FIXTURES['envelope.json']);
  const vmk = () => vaultKeyFromBytes(fromBase64(KEYS.vmk));

  it('any JSON value sealed under the vault key opens to the same value', async () => {
    const unlocked = { vmk: await vmk(), envelope, data: null };
    await run(fc.asyncProperty(fc.jsonValue(), async (value) => {
      const expected = JSON.parse(JSON.stringify(value));
      assert.deepEqual(await openJson(unlocked, await sealJson(unlocked, value)), expected);
      const saved = await saveVault(unlocked, value);
      assert.deepEqual((await unlockWithKey(unlocked.vmk, saved.envelope)).data, expected);
    }));
  });

  it('any changed envelope field opens to the same data or fails with a VaultError', async () => {
    const key = await vmk();
    await run(fc.asyncProperty(mutated(envelope), async (changed) => {
      const { value } = await rejectsOnlyWith(() => unlockWithKey(key, changed), [VaultError]);
      if (value) assert.deepEqual(value.data, VAULT_BODY);
    }));
  });

  it('any JSON value as a sealed record fails with a VaultError', async () => {
    const unlocked = { vmk: await vmk() };
    await run(fc.asyncProperty(fc.jsonValue({ maxDepth: 3 }), async (box) => {
      await rejectsOnlyWith(() => openJson(unlocked, box), [VaultError]);
    }));
  });
});

describe('the account rules', () => {
  const accountLike = fc.record({
    secret: fc.oneof(fc.string({ maxLength: 600 }), fc.anything()),
    issuer: fc.oneof(nameText, fc.constant(null), fc.anything()),
    accountName: fc.oneof(nameText, fc.constant(undefined), fc.anything()),
    algorithm: fc.oneof(fc.constantFrom('SHA1', 'SHA256', 'SHA512', 'MD5', 'sha1'), fc.anything()),
    digits: fc.oneof(fc.constantFrom(6, 8, '6', ' 8 ', '8e0', 7), fc.anything()),
    period: fc.oneof(fc.integer({ min: -5, max: 305 }), fc.string(), fc.double(), fc.anything()),
    note: fc.oneof(fc.string(), fc.anything()),
    icon: fc.oneof(fc.record({ hue: fc.integer({ min: -1, max: 5 }) }), fc.anything()),
  }, { requiredKeys: ['secret', 'algorithm'] });

  it('any value is judged without throwing; an accepted one is kept with the types every reader expects', () => {
    run(fc.property(fc.oneof(accountLike, fc.anything()), (value) => {
      if (!isAccount(value)) return;
      const record = tidyAccount(value);
      assert.ok(isAccount(record), 'a tidied account is no longer an account');
      assert.equal(typeof record.issuer, 'string');
      assert.equal(typeof record.accountName, 'string');
      assert.ok(record.digits === 6 || record.digits === 8);
      assert.ok(Number.isInteger(record.period) && record.period >= 1 && record.period <= 300);
      assert.equal(typeof fits(record), 'boolean');
    }));
  });
});
