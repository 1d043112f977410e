// The system's file picker for one file, through a file input made for the call.

/**
 * The chosen file, or null when the person cancels.
 * @param {string} accept the input's filter text
 * @returns {Promise<File|null>}
 */
export function pickFile(accept) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.onchange = () => resolve(input.files?.[0] ?? null);
    input.oncancel = () => resolve(null);
    input.click();
  });
}
