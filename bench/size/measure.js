// The size of the page the program serves: the page the build embeds
// (build/generated/index.html), plain and compressed with brotli as the build
// compresses it. Targets: the page as reported for the whole program, once
// every screen is in.
import { readFileSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { row } from '../lib/stats.js';

const PAGE = fileURLToPath(new URL('../../build/generated/index.html', import.meta.url));
const PLAIN_LIMIT = 943365;
const BROTLI_LIMIT = 366015;

export function measureSize() {
  const page = readFileSync(PAGE);
  const compressed = brotliCompressSync(page, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: page.length },
  });
  return {
    rows: [
      row('page, plain', [page.length], 'B', { limit: PLAIN_LIMIT }),
      row('page, brotli', [compressed.length], 'B', { limit: BROTLI_LIMIT }),
    ],
    problems: [],
  };
}
