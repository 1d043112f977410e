// What the page build takes from the panel's folders, in one place, in order.

/**
 * The style sheets, joined in this order into the page's one `style` element: the kit's
 * first (tokens, base, pieces, the motion rules last), then the look's, then each screen's.
 * A later sheet wins over an earlier one of the same specificity.
 */
export const STYLE_SHEETS = [
  'windows/panel/kit/tokens.css',
  'windows/panel/kit/base.css',
  'windows/panel/kit/buttons.css',
  'windows/panel/kit/rows.css',
  'windows/panel/kit/sheet.css',
  'windows/panel/kit/menu.css',
  'windows/panel/kit/toast.css',
  'windows/panel/kit/marks.css',
  'windows/panel/kit/scene.css',
  'windows/panel/kit/sketch.css',
  'windows/panel/kit/cells.css',
  'windows/panel/kit/clocks.css',
  'windows/panel/kit/pin-pad.css',
  'windows/panel/kit/motion.css',
  'windows/panel/theme/theme.css',
  'windows/panel/theme/logos.css',
  'windows/panel/app/shell.css',
  'windows/panel/app/door.css',
  'windows/panel/app/accounts.css',
  'windows/panel/app/edit-sheet.css',
  'windows/panel/app/side.css',
  'windows/panel/app/pages.css',
  'windows/panel/app/profile.css',
  'windows/panel/import/import.css',
  'windows/panel/import/add.css',
  'windows/panel/backup/backup.css',
];

/**
 * The SVG files whose symbols make the sprite, in priority order (the first holder of an id
 * wins). Symbols made from packages are added beside these in scripts/build-panel.
 */
export const SPRITE_FILES = [
  'windows/panel/theme/art.svg',
  'windows/panel/kit/stand-in-glyphs.svg',
];

/** The folder whose JavaScript sources name the glyphs the sprite keeps. */
export const PANEL_SOURCES = 'windows/panel';
