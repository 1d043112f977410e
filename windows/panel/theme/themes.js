// The themes and the accent: which theme is on screen (the root's data-theme and data-variant),
// the person's accent colour as two custom properties, Reduce motion as class calm, and the page
// following the system's light or dark while the theme is "system".
import { S, DARK_THEMES, applyUi, darkQuery, themeNow } from '../core/index.js';
import { accentTones } from './contrast.js';

/** Theme id → its menu icon, in menu order; "system" last. */
export const THEME_ICONS = new Map([
  ['light', 'f-sun'], ['sakura', 'f-flower'], ['github', 'f-moon'], ['oled', 'f-moon-stars'], ['system', 'f-circle-half'],
]);

/** The accent presets, [colour, name]: the empty colour is the theme's own green. */
export const ACCENTS = Object.freeze([
  ['', 'Green'], ['#9ddfb4', 'Mint'], ['#a9d7f6', 'Sky'], ['#ebc1ff', 'Lilac'],
  ['#f2998d', 'Coral'], ['#f4d58a', 'Sand'], ['#7ee0d3', 'Teal'], ['#c9b8ff', 'Violet'],
]);

/** An accent the page applies: "#" and six hexadecimal digits, either case. */
export function isAccent(value) {
  return typeof value === 'string' && /^#[0-9a-f]{6}$/i.test(value);
}

/** Sets the root's theme attributes, class calm, and the accent's class and tones from S.ui. */
export function applyTheme() {
  const root = document.documentElement;
  const theme = themeNow();
  root.setAttribute('data-theme', DARK_THEMES.includes(theme) ? 'dark' : 'light');
  root.setAttribute('data-variant', theme);
  root.classList.toggle('calm', !!S.ui.calm);
  const accented = isAccent(S.ui.accent);
  root.classList.toggle('accented', accented);
  if (accented) {
    const [pick, light] = accentTones(S.ui.accent);
    root.style.setProperty('--pick', pick);
    root.style.setProperty('--pick-light', light);
  } else {
    root.style.removeProperty('--pick');
    root.style.removeProperty('--pick-light');
  }
}

let following = false;

/**
 * Makes the page follow the system's colour scheme live: when it switches between light and
 * dark while the theme is "system", the preferences are applied again (once per page).
 */
export function followSystemScheme() {
  const query = darkQuery();
  if (following || !query) return;
  following = true;
  query.addEventListener('change', () => {
    if (S.ui.theme === 'system') applyUi();
  });
}
