// The look's pure parts: contrast and tones, accent tones, mark colours and wash bases, mark
// framing, the brand table and name lookups, initials, letter hues and website domains.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { relLum, contrastOf, readableOn, toneOn, accentTones } from '../../windows/panel/theme/contrast.js';
import { brandTones, washTones, fitFromAlpha, fallbackFit } from '../../windows/panel/theme/tones.js';
import {
  BRANDS, BRAND_INDEX, LOGOS, LOGO_INDEX, FULL_MARKS, WORDMARKS, normName, brandSlugFor, storableBrand,
} from '../../windows/panel/theme/brands.js';
import {
  HUE_HEX, hueOf, initialsOf, chipSlug, chipHue, assignChipHues, siteFor, washOf,
} from '../../windows/panel/theme/chips.js';
import { ACCENTS, isAccent } from '../../windows/panel/theme/themes.js';
import { revealCircle } from '../../windows/panel/theme/switch.js';
import { isAccount } from '../../windows/panel/core/index.js';

const contrast = (a, b) => contrastOf(relLum(a.replace('#', '')), relLum(b.replace('#', '')));
const channels = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// Names that are members of every plain object: each must be an ordinary unknown name.
const PROTOTYPE_NAMES = ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'isPrototypeOf'];

describe('contrast', () => {
  it('follows the WCAG 2.0 relative luminance', () => {
    assert.equal(relLum('000000'), 0);
    assert.equal(relLum('FFFFFF'), 1);
    assert.equal(contrast('000000', 'ffffff'), 21);
    // The grey the guideline's examples give 4.54:1 on white.
    assert.equal(contrast('767676', 'ffffff').toFixed(2), '4.54');
    // A channel at or below 0.03928 is on the linear part of the curve.
    assert.ok(Math.abs(relLum('0a0000') - (0.2126 * 10) / 255 / 12.92) < 1e-15);
  });

  it('gives the documented accent tones', () => {
    const cases = [
      ['#9ddfb4', '#1e6938', '#3bc76b'], // Mint
      ['#f2998d', '#b32c1a', '#ee988c'], // Coral
      ['#c9b8ff', '#633be3', '#b5a2f2'], // Violet
      ['#C9B8FF', '#633be3', '#b5a2f2'], // either case
    ];
    for (const [accent, fill, light] of cases) assert.deepEqual(accentTones(accent), [fill, light], accent);
  });

  it('makes every preset accent readable: white on the fill, black on its twin', () => {
    for (const [colour, name] of ACCENTS.filter(([c]) => c)) {
      const [fill, light] = accentTones(colour);
      assert.ok(contrast(fill, '#d9dbdf') >= 4.6, name);
      assert.ok(contrast(fill, '#ffffff') >= 4.5, name);
      assert.ok(contrast(light, '#3b4252') >= 4.5, name);
      assert.ok(contrast(light, '#000000') >= 7, name);
    }
  });

  it('keeps a grey grey and a hue its hue', () => {
    const grey = toneOn('808080', 'ffffff', 4.5, false);
    assert.equal(new Set(channels(grey)).size, 1, grey);
    assert.ok(contrast(grey, '#ffffff') >= 4.5);
    // Saturation above 0.08 is clamped into the range asked for: pure red at 0.55 to 0.75.
    const red = toneOn('ff0000', '000000', 1, true, [0.55, 0.75]);
    assert.equal(red, '#df2020');
  });

  it('stops moving after 40 rounds (readableOn) or at black or white (toneOn)', () => {
    // Nothing reaches 30:1: 40 rounds of 10 % towards black leave 255 × 0.9⁴⁰.
    assert.equal(readableOn('ffffff', 'ffffff', 30, false), '#040404');
    assert.equal(toneOn('3366cc', 'ffffff', 30, true), '#ffffff');
    assert.equal(readableOn('121417', 'ffffff', 3, false), '#121417', 'already readable: unchanged');
  });

  it('takes only "#" and six hexadecimal digits as an accent', () => {
    const cases = [['#9ddfb4', true], ['#9DDFB4', true], ['', false], ['#abc', false], ['red', false],
      ['9ddfb4', false], ['#9ddfb4 ', false], ['#9ddfbz', false], [null, false], [7, false]];
    for (const [value, expected] of cases) assert.equal(isAccent(value), expected, String(value));
  });

  it('lists the eight presets in order, Green first with no colour', () => {
    assert.deepEqual(ACCENTS.map(([, name]) => name), ['Green', 'Mint', 'Sky', 'Lilac', 'Coral', 'Sand', 'Teal', 'Violet']);
    assert.equal(ACCENTS[0][0], '');
  });
});

describe('mark colours and wash', () => {
  it('darkens pale marks to 3:1 on light themes and lightens dark ones to 4.5:1 on dark themes', () => {
    for (const [slug, [, hex]] of BRANDS) {
      const [light, dark] = brandTones(hex);
      assert.ok(contrast(light, '#e8eef6') >= 3 || light === '#000000', `${slug} light ${light}`);
      if (dark !== 'var(--ink)') assert.ok(contrast(dark, '#262c35') >= 4.5, `${slug} dark ${dark}`);
    }
  });

  it('shows near-black, white and grey marks in the ink on dark themes', () => {
    assert.deepEqual(brandTones('181717'), ['#181717', 'var(--ink)']); // GitHub
    assert.equal(brandTones('FFFFFF')[1], 'var(--ink)');
    assert.equal(brandTones('5865F2')[1] === 'var(--ink)', false); // Discord keeps its blue
    assert.equal(brandTones('FFFC00')[0] === '#fffc00', false, 'a pale yellow is darkened');
  });

  it('gives greys the grey wash and darkens bright washes for dark themes', () => {
    assert.deepEqual(washTones('181717'), ['#8a8f98', '#6e7681']);
    const [light, dark] = washTones('4285f4');
    assert.equal(light, '#4285f4');
    assert.ok(relLum(dark.slice(1)) <= 0.16);
    assert.ok(relLum('4285f4') > 0.16);
    // One step less would still be too bright: the darkening stops at the first factor that fits.
    const [r, g, b] = channels(dark).map((v, i) => v / channels('#4285f4')[i]);
    assert.ok(Math.abs(r - g) < 0.02 && Math.abs(g - b) < 0.02, 'every channel scaled alike');
    assert.deepEqual(washTones('1a693f'), ['#1a693f', '#1a693f'], 'dark enough already');
  });

  it('washes with the mark shown: full marks, brand colours, letter hues', () => {
    const cases = [
      [{ issuer: 'Google' }, '4285f4'],
      [{ issuer: 'Microsoft' }, '00a4ef'],
      [{ issuer: 'Cloudflare' }, 'f38020'],
      [{ issuer: 'GitHub' }, '181717'],
      [{ issuer: 'Zoom' }, LOGOS.get('zoom')[1]],
      [{ issuer: 'GitHub', icon: { hue: 0 } }, HUE_HEX[0]],
      [{ issuer: 'Acme', icon: { brand: 'discord' } }, LOGOS.get('discord')[1]],
      [{ issuer: 'constructor' }, HUE_HEX[chipHue('constructor')]],
    ];
    for (const [account, expected] of cases) assert.equal(washOf(account).toLowerCase(), expected.toLowerCase(), JSON.stringify(account));
  });
});

describe('framing a mark', () => {
  const square = (x0, y0, x1, y1) => {
    const alpha = new Uint8Array(96 * 96);
    for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) alpha[y * 96 + x] = 255;
    return alpha;
  };

  it('frames at 78 % when nothing can be measured', () => {
    assert.equal(fallbackFit(), '-3.384 -3.384 30.768 30.768');
    assert.equal(fitFromAlpha(new Uint8Array(96 * 96)), fallbackFit());
    assert.equal(fitFromAlpha(new Uint8Array(96 * 96).fill(24)), fallbackFit(), 'alpha 24 is not ink');
  });

  it('centres on the ink and sizes by its area, its width and its diagonal', () => {
    // A solid square half the box wide: dense, so the density factor is clamped to 0.97.
    assert.equal(fitFromAlpha(square(24, 24, 71, 71)), '4.070 4.070 15.860 15.860');
    // A wide bar: its width decides.
    assert.equal(fitFromAlpha(square(0, 36, 95, 59)), '0.000 0.000 24.000 24.000');
    // Off centre: the box follows the ink.
    assert.equal(fitFromAlpha(square(0, 0, 47, 47)), '-1.930 -1.930 15.860 15.860');
  });
});

describe('the brand table', () => {
  it('holds the 165 marks and 171 names, and Microsoft right after Google among the logos', () => {
    assert.equal(BRANDS.size, 165);
    assert.equal(BRAND_INDEX.size, 171);
    assert.equal(LOGOS.size, 166);
    assert.equal(LOGO_INDEX.size, 172);
    const slugs = [...LOGOS.keys()];
    assert.equal(slugs[slugs.indexOf('google') + 1], 'microsoft');
    assert.deepEqual(LOGOS.get('microsoft'), ['Microsoft', '00a4ef', '']);
    for (const [slug, [name, hex, path]] of BRANDS) {
      assert.ok(name && /^[0-9a-f]{6}$/i.test(hex) && /^[Mm]/.test(path), slug);
    }
    assert.deepEqual(BRANDS.get('github').slice(0, 2), ['GitHub', '181717']);
    for (const slug of [...FULL_MARKS.keys(), ...WORDMARKS]) assert.ok(LOGOS.has(slug), slug);
  });

  it('finds a service by its name, an alias, its domain or its first word', () => {
    const cases = [
      ['GitHub', 'github'], ['github', 'github'], ['Twitter', 'x'], ['X', 'x'], ['bsky', 'bluesky'],
      ['Battle.net', 'battledotnet'], ['itch.io', 'itchdotio'], ['Fly.io', 'flydotio'], ['Mullvad VPN', 'mullvad'],
      ['Coinbase.com', 'coinbase'], ['npm, Inc.', 'npm'], ['Proton Mail', 'protonmail'], ['1Password', '1password'],
      ['Google Workspace', 'google'], ['GitHub (work)', 'github'], ['Dropbox: personal', 'dropbox'],
      ['discord/alt', 'discord'], ['Dïscörd', 'discord'], ['ＧitHub', null], ['Microsoft', 'microsoft'],
      ['Bank of Example', null], ['', null], [null, null], [undefined, null],
    ];
    for (const [name, slug] of cases) assert.equal(brandSlugFor(name), slug, String(name));
  });

  it('treats names of object members as unknown services', () => {
    for (const name of PROTOTYPE_NAMES) {
      assert.equal(brandSlugFor(name), null, name);
      assert.equal(brandSlugFor(`${name}.com`), null, name);
      assert.equal(chipSlug(name, null), null, name);
      assert.equal(chipSlug('Acme', { brand: name }), name, 'a picked mark is taken as given and then not found');
      assert.equal(LOGOS.has(chipSlug('Acme', { brand: name })), false, name);
    }
  });

  it('is the table the account rules check a picked mark against, without the extra logos', () => {
    const account = (icon) => ({ secret: 'JBSWY3DPEHPK3PXP', issuer: 'Acme', algorithm: 'SHA1', digits: 6, period: 30, icon });
    for (const brand of ['github', 'googlechrome']) assert.equal(isAccount(account({ brand })), true, brand);
    // Microsoft's squares are a logo, not a key of the brand table other devices and restores check.
    for (const brand of [...PROTOTYPE_NAMES, 'microsoft', 'nosuchmark', 'GitHub', '']) assert.equal(isAccount(account({ brand })), false, brand);
  });

  it('stores a picked logo only as a mark the brand table holds', () => {
    const cases = [['github', 'github'], ['x', 'x'], ['microsoft', null], ['nosuchmark', null], ['', null], [null, null], ['__proto__', null]];
    for (const [key, stored] of cases) assert.equal(storableBrand(key), stored, String(key));
    const account = (brand) => ({ secret: 'JBSWY3DPEHPK3PXP', issuer: 'Acme', algorithm: 'SHA1', digits: 6, period: 30, icon: { brand } });
    for (const key of LOGOS.keys()) {
      const stored = storableBrand(key);
      assert.ok(stored === null || isAccount(account(stored)), `every logo the search offers stores a mark the rules accept: ${key}`);
    }
  });

  it('normalises names without case, accents or punctuation', () => {
    const cases = [['Dïscörd', 'discord'], ['Crème Brûlée!', 'cremebrulee'], ['  A-B_c.9 ', 'abc9'], ['日本', '']];
    for (const [text, expected] of cases) assert.equal(normName(text), expected, text);
  });
});

describe('letter chips', () => {
  it('hashes UTF-16 units modulo 2³²', () => {
    assert.equal(hueOf(''), 0);
    assert.equal(hueOf('a'), 97);
    assert.equal(hueOf('ab'), 97 * 31 + 98);
    const long = 'A rather long service name, well past the point of wrapping 😀';
    let reference = 0n;
    for (let i = 0; i < long.length; i++) reference = (reference * 31n + BigInt(long.charCodeAt(i))) % 2n ** 32n;
    assert.equal(hueOf(long), Number(reference));
  });

  it('takes initials from the lettered words', () => {
    const cases = [
      ['Bank of Example', 'BE'], ['RFC 6238 demo', 'RD'], ['github', 'G'], ['my-bank_app.io', 'MI'],
      ['123 456', '14'], ['émile zola', 'ÉZ'], ['Банк Пример', 'БП'], ['  ', '?'], ['', '?'], ['...', '?'],
      ['😀 smile', '😀S'], ['😀', '😀'],
    ];
    for (const [name, expected] of cases) assert.equal(initialsOf(name), expected, name);
  });

  it('uses a picked colour, hue 0 included, and then shows no mark', () => {
    const notZero = ['Acme', 'Beta', 'Gamma', 'Delta'].find((name) => hueOf(name) % 5 !== 0);
    assert.equal(chipHue(notZero, { hue: 0 }), 0);
    assert.equal(chipSlug('GitHub', { hue: 0 }), null);
    assert.equal(chipSlug('GitHub', { hue: 3 }), null);
    assert.equal(chipSlug('GitHub', { brand: 'discord', hue: 3 }), 'discord');
    assert.equal(chipSlug('GitHub', {}), 'github');
    assert.equal(chipHue('', null), hueOf('?') % 5);
    for (const bad of [5, -1, 1.5, '2', null]) assert.equal(chipHue(notZero, { hue: bad }), hueOf(notZero) % 5, String(bad));
  });

  it('gives names with the same initial different hues while five allow', () => {
    const names = ['Alpha', 'Apex', 'Aqua', 'Atlas', 'Azure'];
    assignChipHues(names.map((issuer) => ({ issuer })));
    assert.equal(new Set(names.map((name) => chipHue(name))).size, 5);
    // Other initials do not take hues from the A names.
    assignChipHues([...names, 'Beta', 'Bravo'].map((issuer) => ({ issuer })));
    assert.equal(new Set(names.map((name) => chipHue(name))).size, 5);
    assert.notEqual(chipHue('Beta'), chipHue('Bravo'));
    // A sixth must share, but every name still has a hue.
    assignChipHues([...names, 'Arc'].map((issuer) => ({ issuer })));
    assert.equal(new Set([...names, 'Arc'].map((name) => chipHue(name))).size, 5);
    assignChipHues([]);
  });

  it('gives names of object members a hue like any other name', () => {
    assignChipHues(PROTOTYPE_NAMES.map((issuer) => ({ issuer })).concat({ issuer: '' }));
    for (const name of [...PROTOTYPE_NAMES, '']) {
      const hue = chipHue(name);
      assert.ok(Number.isInteger(hue) && hue >= 0 && hue < 5, name);
    }
    assignChipHues([]);
  });
});

describe('website domains', () => {
  it('reduces the site to its host name, else takes the first word of the name', () => {
    const cases = [
      ['Acme Bank', '', 'acme.com'],
      ['Acme Bank', 'https://Login.Example.co.uk/path?q=1#f', 'login.example.co.uk'],
      ['Acme Bank', 'http://example.org', 'example.org'],
      ['Acme Bank', '  example.org/  ', 'example.org'],
      ['Acme Bank', 'example.org?next=/', 'example.org'],
      ['Acme Bank', 'user:secret@evil.example', 'acme.com'],
      ['Acme Bank', 'example.org:8443', 'acme.com'],
      ['Acme Bank', 'javascript:alert(1)', 'acme.com'],
      ['Acme Bank', 'localhost', 'acme.com'],
      ['Crème', 'ftp://example.org', 'creme.com'],
      ['X', '', ''],
      ['', '', ''],
      ['constructor', undefined, 'constructor.com'],
    ];
    for (const [issuer, site, expected] of cases) assert.equal(siteFor(issuer, site), expected, `${issuer} ${site}`);
  });
});

describe('the circle reveal', () => {
  it('grows from the button, or from the top right for a pointer, far enough to cover the window', () => {
    assert.deepEqual(revealCircle(null, 1120, 700), { x: 1080, y: 25, radius: Math.hypot(1080, 675) });
    assert.deepEqual(revealCircle({ left: 100, top: 50, width: 40, height: 40 }, 1120, 700), { x: 120, y: 70, radius: Math.hypot(1000, 630) });
    // From the middle the nearest corner is as far as the farthest.
    assert.equal(revealCircle({ left: 560, top: 350, width: 0, height: 0 }, 1120, 700).radius, Math.hypot(560, 350));
  });
});
