// Backups and files that arrive without a dialog. Loading this module hands
// the shell the export and restore dialogs and the taking of dropped and
// pasted files.

import { setParts } from '../app/parts.js';
import { exportSheet } from './export.js';
import { restoreSheet } from './restore.js';
import { takeFile } from './take-file.js';

export { exportSheet, exportBackup, backupName, backupSaved, exportLine, NOT_SAVED } from './export.js';
export { restoreSheet, importBackup, restoredWords, restoreLine, restoreFailure, BACKUP_MAX_BYTES } from './restore.js';
export { takeFile, DROPPED_TEXT_MAX_BYTES, CANT_READ } from './take-file.js';

setParts({ exportSheet, restoreSheet, takeFile });
