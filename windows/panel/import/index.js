// Adding and importing: the add sheet, the found dialog, the setup key,
// transfer codes, link import and QR reading. Loading this module hands the
// shell those dialogs, the reading of QR texts and the camera's start and
// stop.

import { setParts } from '../app/parts.js';
import { importSheet } from './sheet.js';
import { qrAccounts } from './qr-text.js';
import { cameraUp, startCamera, stopCamera } from './camera.js';
import { addSheet } from './add-sheet.js';
import { foundSheet } from './found.js';
import { keySheet } from './key-sheet.js';

setParts({ importSheet, qrAccounts, cameraUp, startCamera, stopCamera, addSheet, foundSheet, keySheet });
