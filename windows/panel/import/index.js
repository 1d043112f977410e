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
export { addSheet, foundSheet, keySheet };
export { qrPicture, pickQrPicture, PICTURE_MAX_BYTES, UNREADABLE_PICTURE } from './add-sheet.js';
export { foundLine } from './found.js';
export { cleanKey, keyIsGood, typedAccount, NOT_BASE32 } from './key-sheet.js';
export { liveCode } from './live-code.js';

setParts({ importSheet, qrAccounts, cameraUp, startCamera, stopCamera, addSheet, foundSheet, keySheet });
