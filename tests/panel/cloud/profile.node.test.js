// The profile's rules that need no cloud: avatar numbers (with the older names), the username
// rule and how a typed name is read, a name saved with nobody signed in, and the twelve avatar
// pictures the build embeds. Its cloud behaviour is tested against the stand-in in
// tests/e2e/profile.e2e.js.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { S, UI_KEY } from '../../../windows/panel/core/index.js';
import { avatarNumber, saveUsername, setAvatar, setPhoto, photo } from '../../../windows/panel/cloud/profile.js';
import { AVATAR_SVGS } from '../../../windows/panel/cloud/avatar-art.js';
import { avatarArtSource } from '../../../scripts/lib/build-data.js';
import { newPage } from '../support/page.js';

describe('avatarNumber', () => {
  it('reads digits from 1 to 12, the older names, and else the default', () => {
    const cases = [
      ['7', 7], ['12', 12], ['012', 12], ['1', 1], [3, 3],
      ['0', 7], ['13', 7], ['', 7], [undefined, 7], ['-1', 7], ['2.5', 7], ['unicorn', 7], ['constructor', 7],
      ['cat', 7], ['dog', 3], ['bird', 9], ['rabbit', 8], ['fish', 11], ['Dog', 7],
    ];
    for (const [id, n] of cases) assert.equal(avatarNumber(id), n, JSON.stringify(id));
  });
});

describe('saveUsername with nobody signed in', () => {
  it('reads the typed name, refuses one that breaks the rule, and keeps a good one as pending without a word', async () => {
    const page = await newPage({ host: false });
    const cases = [
      ['ab', 'Use at least 3 characters.'],
      ['  @ab ', 'Use at least 3 characters.'],
      ['a'.repeat(21), 'Use 20 characters or fewer.'],
      ['ann-b', 'Use letters, numbers and _ only.'],
      ['ann b', 'Use letters, numbers and _ only.'],
      ['@@ann', 'Use letters, numbers and _ only.'],
      ['änn', 'Use letters, numbers and _ only.'],
    ];
    for (const [typed, sentence] of cases) assert.equal(await saveUsername(typed), sentence, typed);
    assert.equal(S.ui.username, '');
    assert.equal(S.ui.profileStamp, 0, 'a refused name changes nothing');

    assert.equal(await saveUsername(' @Alice_1 '), null);
    assert.equal(S.ui.username, 'alice_1');
    assert.equal(S.ui.usernamePending, true);
    assert.ok(S.ui.profileStamp > 0);
    assert.equal(JSON.parse(page.local.map.get(UI_KEY)).username, 'alice_1', 'saved with the preferences');
    assert.equal(await saveUsername('a'.repeat(20)), null);
    assert.deepEqual(page.seen.toasts, []);
  });

  it('a photo replaces the avatar until an avatar is chosen; storage that refuses it says so', async () => {
    const page = await newPage({ host: false });
    setPhoto('AAAA');
    assert.equal(photo(), 'AAAA');
    setAvatar(5);
    assert.equal(photo(), '');
    assert.equal(S.ui.avatar, '5');
    const before = S.ui.profileStamp;
    page.local.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    setPhoto('BBBB');
    assert.equal(photo(), '');
    assert.equal(S.ui.profileStamp, before, 'a photo not kept is no change');
    assert.deepEqual(page.seen.toasts, [['There’s no room to keep that photo.', 'err']]);
  });
});

describe('the avatar pictures', () => {
  it('are twelve distinct, compact SVG pictures, the same in the page build as here', () => {
    assert.equal(AVATAR_SVGS.length, 12);
    assert.equal(new Set(AVATAR_SVGS).size, 12);
    for (const svg of AVATAR_SVGS) {
      assert.match(svg, /^<svg [^>]*viewBox="0 0 \d+ \d+"[^>]*width="192" height="192"/);
      assert.doesNotMatch(svg, /<metadata|<script|href="(?!#)/);
    }
    const built = avatarArtSource();
    assert.equal(built, `export const AVATAR_SVGS = Object.freeze(${JSON.stringify([...AVATAR_SVGS])});\n`);
  });
});
