// Making elements: the builder `h` every screen draws with, and the small element functions
// around it. Nothing here writes a `style` attribute (the served policy voids it): dynamic
// styles go through the style object, custom properties through setProperty. Texts only
// ever become text nodes.

import { reduceMotion } from './motion.js';

const SVG = 'http://www.w3.org/2000/svg';

// Set as the element's own property rather than as an attribute.
const PROPERTIES = new Set(['value', 'checked', 'disabled', 'hidden', 'tabIndex', 'textContent']);

/** The element with that id. */
export const $ = (id) => document.getElementById(id);

/** A new element; className = cls when given; textContent = text unless text is undefined. */
export function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Props that are really the first child: a node, an array, a non-object (a text, a number) or null.
function isChild(props) {
  return props === null || typeof props !== 'object' || Array.isArray(props) || props instanceof Node;
}

/**
 * A new element. spec: a tag name followed by marks, "." and a class or "#" and an id
 * ('button.btn.green#go'); an empty tag is a div. props: `css` (style properties, each set
 * with setProperty), `class` (space-separated classes), "on…" handlers and the names in
 * PROPERTIES as properties, anything else as an attribute (true as the empty text); undefined,
 * null and false are skipped. Children are flattened three levels; null, undefined, false and
 * the empty text are dropped (0 stays); texts become text nodes.
 */
export function h(spec, props, ...children) {
  if (isChild(props)) {
    children.unshift(props);
    props = {};
  }
  const [tag, ...marks] = spec.split(/(?=[.#])/);
  const node = document.createElement(tag && !/^[.#]/.test(tag) ? tag : 'div');
  for (const mark of /^[.#]/.test(tag) ? [tag, ...marks] : marks) {
    if (mark[0] === '#') node.id = mark.slice(1);
    else if (mark.length > 1) node.classList.add(mark.slice(1));
  }
  if (node.localName === 'button') node.type = 'button';
  for (const [name, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'css') {
      for (const [property, v] of Object.entries(value)) node.style.setProperty(property, String(v));
    } else if (name === 'class') {
      for (const cls of String(value).split(' ')) if (cls) node.classList.add(cls);
    } else if (name.startsWith('on') || PROPERTIES.has(name)) {
      node[name] = value;
    } else {
      node.setAttribute(name, value === true ? '' : String(value));
    }
  }
  for (const child of children.flat(3)) {
    if (child === null || child === undefined || child === false || child === '') continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

function svgOf(cls, attributes) {
  const svg = document.createElementNS(SVG, 'svg');
  if (cls) svg.setAttribute('class', cls);
  for (const [name, value] of Object.entries(attributes)) svg.setAttribute(name, value);
  return svg;
}

function useOf(href) {
  const use = document.createElementNS(SVG, 'use');
  use.setAttribute('href', href);
  return use;
}

/** A decorative svg of one path `d`, with the svg's attributes (viewBox, fill, …). */
export function pathSvg(d, attributes) {
  const svg = svgOf('', { ...attributes, 'aria-hidden': 'true' });
  const path = document.createElementNS(SVG, 'path');
  path.setAttribute('d', d);
  svg.append(path);
  return svg;
}

/** A glyph of the sprite: "f-…" solid, "b-…" bold; class "i" plus cls. */
export function icon(name, cls) {
  const svg = svgOf(cls ? `i ${cls}` : 'i', { 'aria-hidden': 'true' });
  svg.append(useOf(`#i-${name}`));
  return svg;
}

/** A decorative drawing of one sprite symbol. */
export function useSvg(cls, viewBox, href) {
  const svg = svgOf(cls, { viewBox, 'aria-hidden': 'true', focusable: 'false' });
  svg.append(useOf(href));
  return svg;
}

/** A hand-drawn sketch at its own size, so its 2-pixel line keeps its width. */
export function sketch(id, w, height, cls) {
  const svg = useSvg(cls ? `sketch ${cls}` : 'sketch', `0 0 ${w} ${height}`, `#${id}`);
  svg.setAttribute('width', String(w));
  svg.setAttribute('height', String(height));
  return svg;
}

// WebKitGTK 2.50 does not reliably repaint the copies a `use` makes while a value they inherit
// from it animates (seen on this engine: a sketch left half drawn until something else
// restyled the page), so a sketch that draws itself holds its own copy of the drawing. Delete
// when a sketch drawn through its `use` shows whole 1.5 s after drawOn on every run.
function ownDrawing(svg) {
  const use = svg.querySelector(':scope > use');
  const symbol = use && document.getElementById(use.getAttribute('href').slice(1));
  if (!symbol) return;
  // The copy is drawn in the symbol's own coordinates, whatever size the sketch is shown at.
  const box = symbol.getAttribute('viewBox');
  if (box) svg.setAttribute('viewBox', box);
  use.replaceWith(...[...symbol.childNodes].map((node) => node.cloneNode(true)));
}

/** Lets a sketch draw itself (again), after delay ms; under Reduce motion it stays drawn. */
export function drawOn(node, delay = 0) {
  if (reduceMotion()) return;
  ownDrawing(node);
  node.classList.remove('drawn');
  node.classList.add('draw');
  node.style.setProperty('--draw-delay', `${delay}ms`);
  requestAnimationFrame(() => requestAnimationFrame(() => node.classList.add('drawn')));
}
