// The page's build data as module text: what windows/panel/theme/build-data.js exports, with the
// data written out, so that the bundle holds the table and none of the packages it came from.
import { brandTable } from './brands.js';
import { avatarSvgs } from './avatars.js';

export const BUILD_DATA_MODULE = /[\\/]windows[\\/]panel[\\/]theme[\\/]build-data\.js$/;
/** The avatar pictures' module (windows/panel/cloud/avatar-art.js), likewise replaced by its data. */
const AVATAR_ART_MODULE = /[\\/]windows[\\/]panel[\\/]cloud[\\/]avatar-art\.js$/;

export function buildDataSource(config) {
  const { brands, index } = brandTable();
  return (
    `export const BRANDS = new Map(${JSON.stringify(brands)});\n` +
    `export const BRAND_INDEX = new Map(${JSON.stringify(index)});\n` +
    `export const FAVICON_HOST = ${JSON.stringify(config.faviconHost)};\n`
  );
}

export function avatarArtSource() {
  return `export const AVATAR_SVGS = Object.freeze(${JSON.stringify(avatarSvgs())});\n`;
}

/** An esbuild plugin that loads the build data in place of the modules that read their sources. */
export function buildDataPlugin(config) {
  return {
    name: 'quorvane-build-data',
    setup(build) {
      build.onLoad({ filter: BUILD_DATA_MODULE }, () => ({ contents: buildDataSource(config), loader: 'js' }));
      build.onLoad({ filter: AVATAR_ART_MODULE }, () => ({ contents: avatarArtSource(), loader: 'js' }));
    },
  };
}
