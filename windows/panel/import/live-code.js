// A live code in a sheet: code cells kept on the current code of an
// account that may change while the sheet is open (the setup key being
// typed), until the cells leave the document.

import { generateTotp } from '../../../shared/totp/src/totp.js';
import { now, later } from '../core/index.js';
import { paintCells } from '../kit/index.js';

const LIVE_CODE_MS = 1000;

/**
 * Keeps cells on the code of the account from() gives (none: a masked
 * placeholder of zeros, as many as its digits, 6 without an account). A
 * step runs at once and then every second; it stops by itself once cells
 * left the document. Returns the step, for a sheet to run after each input.
 * Codes are made asynchronously: only the newest step paints, so a slow
 * code for an old key never overwrites the code of the key typed since.
 * @param {HTMLElement} cells
 * @param {() => object|null} from
 */
export function liveCode(cells, from) {
  let asked = 0;
  const step = async () => {
    if (!cells.isConnected) return;
    const mine = ++asked;
    const account = from();
    let code = '';
    if (account) {
      try {
        code = (await generateTotp(account, now())).code;
      } catch {
        code = '';
      }
    }
    if (mine !== asked || !cells.isConnected) return;
    if (code) paintCells(cells, code);
    else paintCells(cells, '0'.repeat(Number(account?.digits) === 8 ? 8 : 6), true);
  };
  const beat = () => {
    if (!cells.isConnected) return;
    step();
    later(beat, LIVE_CODE_MS);
  };
  beat();
  return step;
}
