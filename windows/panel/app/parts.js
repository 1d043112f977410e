// The pieces of the page that the shell and the door call but other modules
// draw: the sidebar and window controls, the pages, the accounts page's
// menus and timers, adding, importing, backups, the camera. Each module fills its
// names in with setParts when it loads; until then a stand-in answers, so
// the shell runs whole (a file or link handed over says it cannot be taken
// in yet).

import { makeRegistry } from '../core/registry.js';
import { toast } from '../core/index.js';

const NOT_YET = 'Adding accounts isn’t available in this version.';
const notYet = () => toast(NOT_YET, 'err');

const standIns = {
  wireWindow: () => {},
  paintUpdate: () => {},
  showPage: (_page) => {},
  foldSide: () => {},
  /** Closes the sidebar that lies over the page; true when there was one. */
  closeOver: () => false,
  viewMenu: (_at) => {},
  dockState: () => {},
  paintTimers: () => {},
  addSheet: notYet,
  keySheet: notYet,
  paintSide: () => {},
  paintPage: () => {},
  takeFile: async (_file) => notYet(),
  foundSheet: (_text, _list) => notYet(),
  importSheet: (_text) => notYet(),
  exportSheet: notYet,
  restoreSheet: (_file) => notYet(),
  qrAccounts: (_text) => {
    throw new Error(NOT_YET);
  },
  cameraUp: () => false,
  startCamera: () => {},
  stopCamera: () => {},
};

const registry = makeRegistry('page part', standIns);
const part = (name) => registry.get(name);

/** Puts a module's own functions in place of the stand-ins; a name outside the set throws. */
export const setParts = (parts) => registry.set(parts);
/** Puts every stand-in back (tests). */
export const resetParts = () => registry.reset();

export const wireWindow = () => part('wireWindow')();
export const paintUpdate = () => part('paintUpdate')();
export const showPage = (page) => part('showPage')(page);
export const foldSide = () => part('foldSide')();
export const closeOver = () => part('closeOver')();
export const viewMenu = (at) => part('viewMenu')(at);
export const dockState = () => part('dockState')();
export const paintTimers = () => part('paintTimers')();
export const addSheet = () => part('addSheet')();
export const keySheet = () => part('keySheet')();
export const paintSide = () => part('paintSide')();
export const paintPage = () => part('paintPage')();
export const takeFile = (file) => part('takeFile')(file);
export const foundSheet = (text, list) => part('foundSheet')(text, list);
export const importSheet = (text) => part('importSheet')(text);
export const exportSheet = () => part('exportSheet')();
export const restoreSheet = (file) => part('restoreSheet')(file);
export const qrAccounts = (text) => part('qrAccounts')(text);
export const cameraUp = () => part('cameraUp')();
export const startCamera = () => part('startCamera')();
export const stopCamera = () => part('stopCamera')();
