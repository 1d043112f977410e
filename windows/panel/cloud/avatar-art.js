// The twelve avatar pictures, made from pinned packages at build time. The build puts a module
// with the same export, holding the pictures themselves, in the place of this one
// (scripts/lib/build-data.js); run as it stands (the page-side tests in Node), it makes the same
// pictures from the same sources.
import { avatarSvgs } from '../../../scripts/lib/avatars.js';

/** The SVG texts of avatars 1 to 12, in their fixed order. */
export const AVATAR_SVGS = Object.freeze(avatarSvgs());
