// What the benchmark measures inside the real web view: loaded into the
// program's page (bundled with its imports) by run.js.
export { measureCodes } from './codes/measure.js';
export { measureTick } from './tick/measure.js';
export { measureVault } from './vault/measure.js';
export { measureQr } from './qr/measure.js';
