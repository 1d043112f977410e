// The text size: the web view zooms as a browser does, layout and text together.

import { S, saveUi, applyUi, toast, setZoom } from '../core/index.js';

export const SCALES = Object.freeze([80, 90, 100, 110, 125, 150]);

let appliedScale = 100;

function storedScale() {
  return SCALES.includes(S.ui.scale) ? S.ui.scale : 100;
}

/** Puts the stored size in effect (a size that is not a step is 100). */
export function applyScale() {
  const size = storedScale();
  if (size === appliedScale) return;
  appliedScale = size;
  const root = document.documentElement.style;
  setZoom(size / 100).then(
    () => root.removeProperty('zoom'),
    () => root.setProperty('zoom', String(size / 100)),
  );
}

/** One step up (+1) or down (-1) the sizes, or back to 100% (0); a toast unless quiet. */
export function stepScale(step, quiet = false) {
  const at = SCALES.indexOf(storedScale());
  const size = step === 0 ? 100 : SCALES[Math.min(SCALES.length - 1, Math.max(0, at + step))];
  S.ui.scale = size;
  saveUi();
  applyUi();
  if (!quiet) toast(`Size ${size}%`);
}
