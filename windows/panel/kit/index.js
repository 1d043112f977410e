// The kit: the small functions every screen draws with. Loading it puts its overlays in the
// screen contract, so the core's toasts and questions reach the page.

import { setScreens } from '../core/index.js';
import { ask, closeOverlays } from './sheet.js';
import { toast } from './toast.js';
import { watchClocks } from './clocks.js';

export { $, el, h, icon, useSvg, pathSvg, sketch, drawOn } from './dom.js';
export { plural } from './words.js';
export { reduceMotion, gentleMotion, nextPaint } from './motion.js';
export { tileIcon, groupLabel, row, switchRow, segmented } from './rows.js';
export { whileBusy } from './busy.js';
export { providerButton, markOf, providerMark } from './marks.js';
export { openSheet, ask, closeOverlays } from './sheet.js';
export { openMenu } from './menu.js';
export { placeMenu } from './place.js';
export { toast, toastLife } from './toast.js';
export { floatScene, SCENE_SPOTS, SCENE_FAR } from './scene.js';
export { codeCells, paintCells } from './cells.js';
export { startClock, drainBar, waveClock, resetClocks, secondsLeft, wavePath } from './clocks.js';
export { pinPad, choosePin } from './pin-pad.js';

setScreens({ toast, ask, closeOverlays });
watchClocks();
