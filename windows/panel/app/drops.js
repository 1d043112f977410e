// Files dragged onto the window: the drop overlay while they hover over the
// main screen, and the first dropped file handed to the importers. A drop
// never opens anything in the web view itself.

import { S, droppedFile, toast } from '../core/index.js';
import { h, icon } from '../kit/index.js';
import { takeFile } from './parts.js';

let overlay = null;

function carriesFiles(event) {
  const types = event.dataTransfer ? [...event.dataTransfer.types] : [];
  // WebKitGTK lists a dragged file as a URI list, not as "Files".
  return types.includes('Files') || types.includes('text/uri-list');
}

function mainShows() {
  return S.screen === 'main' && !S.pinLocked;
}

function showOverlay() {
  if (overlay) return;
  overlay = h(
    'div.drop',
    { 'aria-hidden': 'true' },
    icon('f-tray-arrow-down'),
    h('h2', 'Drop it here'),
    h('p', 'A QR picture, a backup or a list of links'),
  );
  document.body.append(overlay);
}

function hideOverlay() {
  overlay?.remove();
  overlay = null;
}

/** The page's own first file where the engine hands one over, else the one the host kept. */
async function firstFile(event) {
  return event.dataTransfer?.files?.[0] ?? droppedFile();
}

/** Wires the window's drag-and-drop. */
export function wireDrops() {
  const over = (event) => {
    event.preventDefault();
    if (carriesFiles(event) && mainShows()) showOverlay();
  };
  document.addEventListener('dragenter', over);
  document.addEventListener('dragover', over);
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) hideOverlay(); // left the window
  });
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    hideOverlay();
    if (!mainShows()) return;
    try {
      const file = await firstFile(event);
      if (file && mainShows()) takeFile(file);
    } catch (refused) {
      toast(String(refused), 'err');
    }
  });
}
