// Changing the theme: the circle reveal from the control that asked (a view transition whose
// new snapshot grows as a circle, or fades in under gentle motion), and the theme menu.
import { S, DEVICE, THEME_NAMES, applyUi, saveUi } from '../core/index.js';
import { openMenu } from '../kit/menu.js';
import { gentleMotion, reduceMotion } from '../kit/motion.js';
import { THEME_ICONS } from './themes.js';

/** How long a view transition may take before it is abandoned (see abandonAfter). */
export const REVEAL_LIMIT_MS = 1000;
const EASING = 'cubic-bezier(0.2, 0.8, 0.2, 1)';

let switches = 0; // the newest switch; an older one's late callback changes nothing

/** Where the circle grows from and how far it must grow to cover the window. */
export function revealCircle(rect, width, height) {
  const x = rect ? rect.left + rect.width / 2 : width - 40;
  const y = rect ? rect.top + rect.height / 2 : 25;
  return { x, y, radius: Math.hypot(Math.max(x, width - x), Math.max(y, height - y)) };
}

// Workaround for WebKitGTK view transitions that never settle (their update callback or their
// promises hang, https://github.com/block/buzz/pull/4276) or leave black frames: after `ms` the
// transition is skipped and `finish` runs (it applies the change if the update never ran).
// Delete once the WebKitGTK of the supported distributions settles every transition.
function abandonAfter(transition, ms, finish) {
  return setTimeout(() => {
    try {
      transition.skipTransition();
    } catch {
      // Already over.
    }
    finish();
  }, ms);
}

/** Changes the theme to `to`, revealed as a circle growing from `from` (a button) when given. */
export function switchTheme(to, from) {
  const mine = ++switches;
  let changed = false;
  const change = () => {
    if (changed || mine !== switches) return;
    changed = true;
    S.ui.theme = to;
    saveUi();
    applyUi();
  };
  const root = document.documentElement;
  if (typeof document.startViewTransition !== 'function' || reduceMotion()) {
    root.classList.remove('theme-swap');
    change();
    return;
  }
  const { x, y, radius } = revealCircle(from?.getBoundingClientRect?.(), innerWidth, innerHeight);
  root.classList.add('theme-swap');
  let limit = 0;
  const done = () => {
    clearTimeout(limit);
    if (mine === switches) root.classList.remove('theme-swap');
  };
  let transition;
  try {
    transition = document.startViewTransition(change);
  } catch {
    change();
    done();
    return;
  }
  limit = abandonAfter(transition, REVEAL_LIMIT_MS, () => {
    change();
    done();
  });
  transition.ready
    .then(() => {
      const keyframes = gentleMotion()
        ? { opacity: [0, 1] }
        : { clipPath: [`circle(0px at ${x}px ${y}px)`, `circle(${radius}px at ${x}px ${y}px)`] };
      root.animate(keyframes, {
        duration: gentleMotion() ? 260 : 480,
        easing: EASING,
        pseudoElement: '::view-transition-new(root)',
      });
    })
    .catch(() => {});
  transition.finished.catch(() => {}).finally(done);
}

/** The theme menu at a button, or at the pointer of a right-click. */
export function themeMenu(at) {
  const button = at instanceof Event ? undefined : at;
  const pick = (id) => () => switchTheme(id, button);
  const items = Object.entries(THEME_NAMES).map(([id, label]) => ({
    label, icon: THEME_ICONS.get(id), on: S.ui.theme === id, go: pick(id),
  }));
  return openMenu(at, [...items, '-', { label: `Match ${DEVICE}`, icon: THEME_ICONS.get('system'), on: S.ui.theme === 'system', go: pick('system') }], 'Theme');
}
