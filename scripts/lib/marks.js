// The three marks the page draws in their own colours, never recoloured, as sprite symbols:
// Google's G and Microsoft's four squares drawn here, Cloudflare's cloud from the pinned
// simple-icons package (CC0). (Our logo and sketches are drawn in windows/panel/theme/art.svg.)
import { siCloudflare } from 'simple-icons';

const round = (v) => Number(v.toFixed(2));

// A filled ring segment around (c, c) between radii r and R, from angle a0 to a1 (degrees,
// clockwise from three o'clock).
function ringSegment(c, r, R, a0, a1) {
  const at = (radius, angle) => {
    const t = (angle * Math.PI) / 180;
    return `${round(c + radius * Math.cos(t))} ${round(c + radius * Math.sin(t))}`;
  };
  const large = a1 - a0 > 180 ? 1 : 0;
  return `M${at(R, a0)}A${R} ${R} 0 ${large} 1 ${at(R, a1)}L${at(r, a1)}A${r} ${r} 0 ${large} 0 ${at(r, a0)}Z`;
}

/** Google's G in its four colours, drawn as ring segments and the bar, in a 48 by 48 box. */
function googleMark() {
  const parts = [
    ['#4285f4', ringSegment(24, 12, 20, 0, 45) + 'M24 20h20v8H24Z'],
    ['#34a853', ringSegment(24, 12, 20, 45, 140)],
    ['#fbbc05', ringSegment(24, 12, 20, 140, 215)],
    ['#ea4335', ringSegment(24, 12, 20, 215, 318)],
  ];
  const paths = parts.map(([fill, d]) => `<path fill="${fill}" d="${d}"/>`).join('');
  return `<symbol id="g-google" viewBox="0 0 48 48" width="48" height="48">${paths}</symbol>`;
}

/** Microsoft's four squares in a 23 by 23 box. */
function microsoftMark() {
  const squares = [['#F25022', 1, 1], ['#7FBA00', 12, 1], ['#00A4EF', 1, 12], ['#FFB900', 12, 12]];
  const paths = squares.map(([fill, x, y]) => `<path fill="${fill}" d="M${x} ${y}h10v10H${x}Z"/>`).join('');
  return `<symbol id="g-microsoft" viewBox="0 0 23 23" width="23" height="23">${paths}</symbol>`;
}

function cloudflareMark() {
  return `<symbol id="g-cloudflare" viewBox="0 0 24 24" width="24" height="24"><path fill="#${siCloudflare.hex}" d="${siCloudflare.path}"/></symbol>`;
}

/** The full-colour marks as sprite symbols: [{id, markup}]. */
export function fullMarkSymbols() {
  return [googleMark(), microsoftMark(), cloudflareMark()].map((markup) => ({ id: /id="([^"]+)"/.exec(markup)[1], markup }));
}
