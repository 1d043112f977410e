// Painting service logos: a known service's mark in its colour, a full-colour mark, a word
// mark's initial, or a letter on a disc of its hue that a website's icon may replace. Also the
// framing of marks on a small canvas and the wash colours of the code panel.
import { S } from '../core/index.js';
import { h, useSvg, pathSvg } from '../kit/dom.js';
import { FAVICON_HOST } from './build-data.js';
import { FULL_MARKS, LOGOS, WORDMARKS } from './brands.js';
import { chipHue, chipSlug, initialOf, pickedHue, siteFor, washOf } from './chips.js';
import { brandTones, fallbackFit, fitFromAlpha, washTones } from './tones.js';

const LOGO_FIT = new Map(); // mark → fitted view box
const HUE_CLASS = /^hue-/;
// The website icon each logo element waits for: a late answer for a name the element no
// longer shows is dropped.
const pendingIcon = new WeakMap();

let canvas = null; // made on first use and kept; null once it proved unusable

// The 96 by 96 drawing surface: a software one, asked for frequent reading (a canvas on the
// graphics processor stalls on every read-back).
function drawingContext() {
  if (canvas === false) return null;
  try {
    canvas ??= h('canvas', { width: 96, height: 96 });
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (context && typeof Path2D === 'function') return context;
  } catch {
    // No canvas here: every mark keeps the fallback frame.
  }
  canvas = false;
  return null;
}

/** The view box that frames a mark's paths (drawn in a box of size), cached per key. */
export function logoFit(key, paths, size = 24) {
  if (LOGO_FIT.has(key)) return LOGO_FIT.get(key);
  let box = fallbackFit(size);
  const context = drawingContext();
  if (context) {
    try {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, 96, 96);
      context.scale(96 / size, 96 / size);
      for (const d of paths) context.fill(new Path2D(d), 'nonzero');
      const pixels = context.getImageData(0, 0, 96, 96).data;
      const alpha = new Uint8Array(96 * 96);
      for (let i = 0; i < alpha.length; i++) alpha[i] = pixels[i * 4 + 3];
      box = fitFromAlpha(alpha, size);
    } catch {
      // A path the canvas cannot draw: the fallback frame.
    }
  }
  LOGO_FIT.set(key, box);
  return box;
}

/** An svg of one mark, framed, filled with the current colour. */
export function brandSvg(path) {
  return pathSvg(path, { viewBox: logoFit(path, [path]), fill: 'currentColor' });
}

/** An svg of a full-colour sprite mark, framed to all its paths, at the symbol's own size. */
export function fullMark(id) {
  const symbol = document.getElementById(id);
  const width = symbol?.getAttribute('width') ?? '24';
  const height = symbol?.getAttribute('height') ?? '24';
  const paths = symbol ? [...symbol.querySelectorAll('path')].map((path) => path.getAttribute('d')) : [];
  const svg = useSvg('', logoFit(`#${id}`, paths, Number(width)), `#${id}`);
  svg.firstChild.setAttribute('width', width);
  svg.firstChild.setAttribute('height', height);
  return svg;
}

/** A new logo element for an account (class "logo" plus cls), hidden from assistive technology. */
export function logo(account, cls) {
  const node = h('span.logo', { class: cls, 'aria-hidden': 'true' });
  paintLogo(node, account.issuer, account.icon, account.site);
  return node;
}

/**
 * Paints a logo element: the picked or the name's mark (a full-colour mark, a word mark's
 * initial, or the mark in its colours), else the name's initial on a disc of its hue, which a
 * website icon replaces when website logos are on and no colour was picked.
 */
export function paintLogo(node, issuer, choice, site) {
  node.classList.remove('web', 'full', 'mono', ...[...node.classList].filter((cls) => HUE_CLASS.test(cls)));
  node.replaceChildren();
  node.style.removeProperty('--c');
  node.style.removeProperty('--cd');
  pendingIcon.delete(node);

  const slug = chipSlug(issuer, choice);
  if (LOGOS.has(slug)) {
    const [name, hex, path] = LOGOS.get(slug);
    if (FULL_MARKS.has(slug)) {
      node.classList.add('full');
      node.append(fullMark(FULL_MARKS.get(slug)));
      return;
    }
    const [light, dark] = brandTones(hex);
    node.style.setProperty('--c', light);
    node.style.setProperty('--cd', dark);
    if (WORDMARKS.has(slug)) {
      node.classList.add('mono');
      node.append(Array.from(name)[0].toUpperCase());
    } else {
      node.append(brandSvg(path));
    }
    return;
  }
  node.classList.add(`hue-${chipHue(issuer, choice)}`);
  node.append(initialOf(issuer || '?'));
  if (S.ui.webIcons === true && pickedHue(choice) === null) showWebsiteIcon(node, siteFor(issuer, site));
}

// Asks the favicon service for the domain's icon, without a referrer; an icon at least 8 pixels
// wide (narrower is the service's blank stand-in) replaces the letter, unless the element was
// painted again meanwhile.
function showWebsiteIcon(node, domain) {
  if (!domain || !FAVICON_HOST) return;
  const image = h('img', { alt: '', referrerpolicy: 'no-referrer', decoding: 'async' });
  pendingIcon.set(node, image);
  image.onload = () => {
    if (pendingIcon.get(node) !== image) return;
    pendingIcon.delete(node);
    if (image.naturalWidth < 8) return;
    node.classList.remove(...[...node.classList].filter((cls) => HUE_CLASS.test(cls)));
    node.classList.add('web');
    node.replaceChildren(image);
  };
  image.onerror = () => {
    if (pendingIcon.get(node) === image) pendingIcon.delete(node);
  };
  image.src = `https://${FAVICON_HOST}/ip3/${encodeURIComponent(domain)}.ico`;
}

/** Sets the wash bases of an account on the given elements, or clears them without one. */
export function setWash(nodes, account) {
  const [light, dark] = account ? washTones(washOf(account)) : [];
  for (const node of nodes) {
    if (!node) continue;
    if (account) {
      node.style.setProperty('--brand-l', light);
      node.style.setProperty('--brand-d', dark);
    } else {
      node.style.removeProperty('--brand-l');
      node.style.removeProperty('--brand-d');
    }
  }
}
