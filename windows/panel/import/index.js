// Adding and importing: transfer codes, link import and QR reading. Loading
// this module hands the shell the import dialog, the reading of QR texts and
// the camera's start and stop.

import { setParts } from '../app/parts.js';
import { importSheet } from './sheet.js';
import { qrAccounts } from './qr-text.js';
import { cameraUp, startCamera, stopCamera } from './camera.js';

export { protoFields, migrationAccounts, MIGRATION_ALGORITHMS, DAMAGED } from './transfer.js';
export { importLinks, importSummary, emptyResult, NO_LINKS } from './links.js';
export { readQr, jsQR, jsQRReady } from './qr.js';
export { qrAccounts, addQrText, unsupportedNote, counterNote, stillHere, NO_CODE, NOT_SETUP } from './qr-text.js';
export { pickFile } from './pick-file.js';
export { cameraSheet, cameraMessage, scanFrame, scan, CAMERA_FRAME_GAP_MS, CAMERA_MAX_WIDTH } from './camera.js';
export { cameraUp, startCamera, stopCamera };
export { canShareScreen, scanScreen, NOT_SHARED, NOTHING_IN_SIGHT } from './screen.js';
export { importSheet };
export { linkCount } from './sheet.js';

setParts({ importSheet, qrAccounts, cameraUp, startCamera, stopCamera });
