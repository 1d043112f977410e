// A file that arrives without a dialog: dropped on the window, or a
// picture pasted into it. A picture is read for a QR code, a backup opens
// the restore dialog, a text file of links the import dialog.

import { closeOverlays, toast } from '../core/index.js';
import { importSheet } from '../app/parts.js';
import { qrPicture } from '../import/add-sheet.js';
import { stillHere } from '../import/qr-text.js';
import { restoreSheet } from './restore.js';

export const DROPPED_TEXT_MAX_BYTES = 2000000;
export const CANT_READ = 'Quorvane can’t read that file.';

const BACKUP_NAME = /\.quorvane$/i;
const LINK = /otpauth(-migration)?:\/\//i;

/**
 * What to do with a dropped or pasted file, while a vault is open and no
 * PIN screen is up. A text file of 2,000,000 bytes or more is not read.
 * @param {File} file
 */
export async function takeFile(file) {
  const here = stillHere();
  if (!here()) return;
  if (String(file.type).startsWith('image/')) {
    await qrPicture(file, { close: closeOverlays });
    return;
  }
  if (BACKUP_NAME.test(String(file.name))) {
    closeOverlays();
    await restoreSheet(file);
    return;
  }
  const text = file.size < DROPPED_TEXT_MAX_BYTES ? await file.text() : '';
  if (!here()) return;
  if (LINK.test(text)) {
    closeOverlays();
    importSheet(text);
    return;
  }
  toast(CANT_READ, 'err');
}
