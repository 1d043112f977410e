// The decorative floating scene around a centre piece: marks, shapes, a code pill and a lock
// badge that pop in and then bob. Each item's wrapper moves, never a bare svg.

import { h, icon } from './dom.js';
import { markOf } from './marks.js';

/** The main marks' spots: [x, y, size, beat], pixels from the centre, seconds. */
export const SCENE_SPOTS = [[-124, -82, 40, 3.4], [120, -96, 36, 4.1], [-138, 46, 38, 3.7], [130, 36, 34, 4.5]];
/** The faint far marks: [service, x, y, beat]. */
export const SCENE_FAR = [['Telegram', -166, 104, 5], ['Instagram', 2, 128, 5.6], ['Dropbox', 170, -98, 6.2]];

function floating([x, y], entry, beat, content, bob = 6, sway = 3) {
  return h(
    'div.f',
    { css: { left: `${x}px`, top: `${y}px`, '--in': `${entry}s`, '--beat': `${beat / 2}s`, '--bob': `${bob}px`, '--sway': `${sway}deg` } },
    h('div', content),
  );
}

const mark = (service, size, cls) => {
  const node = markOf(service, cls);
  node.style.setProperty('--s', `${size}px`);
  return node;
};

/** The scene around center; logos names the four main marks' services. */
export function floatScene(center, logos = ['Google', 'GitHub', 'Discord', 'Microsoft']) {
  const items = [
    floating([-54, -124], 0.3, 2.8, h('i.s-dot.acc')),
    floating([160, -26], 0.4, 3.6, h('i.s-ring')),
    floating([36, -128], 0.35, 3, h('span.s-spark', icon('f-sparkle')), 6, 14),
    floating([-162, -18], 0.45, 4, h('i.s-square')),
    floating([166, 104], 0.5, 3.2, h('span.s-plus', icon('b-plus')), 5, 24),
    floating([-96, -14], 0.55, 2.6, h('i.s-dot.sky')),
    ...SCENE_FAR.map(([service, x, y, beat], i) => floating([x, y], 0.55 + 0.06 * i, beat, mark(service, 20, 'far'), 4, 6)),
    ...logos.slice(0, 4).map((service, i) => {
      const [x, y, size, beat] = SCENE_SPOTS[i];
      return floating([x, y], 0.12 + 0.07 * i, beat, mark(service, size * 1.2), 7, 5);
    }),
    floating([94, 114], 0.45, 3.8, h('span.s-pill', '482 913'), 6, 4),
    floating([-90, 112], 0.5, 3.3, h('span.s-lock', icon('f-lock-simple')), 6, 6),
    floating([0, 0], 0.05, 3.6, center, 5, 0),
  ];
  return h('div.scene', { 'aria-hidden': 'true' }, h('div.stage', items));
}
