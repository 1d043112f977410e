// Where a menu goes against its anchor: the arithmetic alone, so it can be checked anywhere.

const EDGE = 10;
const ROOM = 14;
const GAP = 8;

/**
 * anchor {left, top, right, bottom} (a point for a pointer), menu {width, height}, view
 * {width, height}; answers {left, top, up, ox}. The menu opens upwards when the room below is
 * short and the room above is enough; it keeps 10 px from every window edge.
 */
export function placeMenu(anchor, menu, view, pointer = false) {
  const up = anchor.bottom + menu.height + ROOM > view.height && anchor.top > menu.height + ROOM;
  let left = anchor.left;
  if (left + menu.width > view.width - EDGE) left = anchor.right - menu.width;
  left = Math.max(EDGE, Math.min(left, view.width - menu.width - EDGE));
  const top = up
    ? anchor.top - menu.height - GAP
    : Math.min(anchor.bottom + GAP + (pointer ? 2 : 0), view.height - menu.height - EDGE);
  return { left, top: Math.max(EDGE, top), up, ox: anchor.left - left };
}
