// Backups and files that arrive without a dialog. Loading this module hands
// the shell the export and restore dialogs and the taking of dropped and
// pasted files.

import { setParts } from '../app/parts.js';
import { exportSheet } from './export.js';
import { restoreSheet } from './restore.js';
import { takeFile } from './take-file.js';

setParts({ exportSheet, restoreSheet, takeFile });
