// The page-side bridge, injected before the page's own scripts. Every call resolves with the
// host's JSON answer or rejects with the host's error text (a string).
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.quorvane;
  const listeners = new Map(); // event name → Set of handlers

  function invoke(name, args = {}) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const message = bytes ? { name, bytes: true } : { name, args };
    return channel.postMessage(JSON.stringify(message)).then((reply) => {
      const answer = JSON.parse(reply);
      if (Object.hasOwn(answer, 'err')) throw answer.err;
      return answer.ok;
    });
  }

  async function listen(event, handler) {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    set.add(handler);
    await invoke('event|listen', { event });
    return async () => {
      set.delete(handler);
      if (set.size === 0) {
        listeners.delete(event);
        await invoke('event|unlisten', { event });
      }
    };
  }

  function deliver(text) {
    const { event, payload } = JSON.parse(text);
    for (const handler of listeners.get(event) || []) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }
  Object.defineProperty(window, '__QUORVANE_DELIVER__', { value: deliver });

  // One listener for every close handler: the window goes once, after the last of them ended
  // (a handler still saving must not lose its work to another that finished first).
  const closeHandlers = new Set();
  let closeListening = null;
  async function closeRequested() {
    let prevented = false;
    const event = { preventDefault: () => { prevented = true; } };
    await Promise.allSettled([...closeHandlers].map(async (handler) => handler(event)));
    if (!prevented) await invoke('window|destroy');
  }

  const window_ = Object.freeze({
    minimize: () => invoke('window|minimize'),
    maximize: () => invoke('window|maximize'),
    unmaximize: () => invoke('window|unmaximize'),
    toggleMaximize: () => invoke('window|toggle_maximize'),
    close: () => invoke('window|close'),
    destroy: () => invoke('window|destroy'),
    isMaximized: () => invoke('window|is_maximized'),
    setAlwaysOnTop: (value) => invoke('window|set_always_on_top', { value }),
    startDragging: () => invoke('window|start_dragging'),
    onResized: (handler) => listen('window-resized', ({ payload }) => handler(payload)),
    // The close is held while the handlers run; then the window goes unless one prevented it.
    onCloseRequested: async (handler) => {
      closeHandlers.add(handler);
      closeListening ??= listen('close-requested', closeRequested).catch((error) => {
        closeListening = null;
        throw error;
      });
      await closeListening;
      return async () => {
        closeHandlers.delete(handler);
      };
    },
  });

  // Drag regions: a press starts a window move, a double-click toggles maximise; controls
  // inside a region keep their own clicks.
  const NO_DRAG = 'button, a, input, select, textarea, [contenteditable], [data-no-drag]';
  document.addEventListener(
    'mousedown',
    (event) => {
      if (event.button !== 0 || !(event.target instanceof Element)) return;
      if (!event.target.closest('[data-drag-region]') || event.target.closest(NO_DRAG)) return;
      event.preventDefault();
      invoke(event.detail === 2 ? 'window|internal_toggle_maximize' : 'window|start_dragging').catch(() => {});
    },
    true,
  );

  Object.defineProperty(window, '__QUORVANE__', {
    value: Object.freeze({
      invoke,
      window: window_,
      webview: Object.freeze({ setZoom: (value) => invoke('webview|set_webview_zoom', { value }) }),
      app: Object.freeze({
        getVersion: () => invoke('app|version'),
        getName: () => invoke('app|name'),
        getIdentifier: () => invoke('app|identifier'),
      }),
      event: Object.freeze({ listen }),
      clipboard: Object.freeze({
        writeText: (text) => invoke('clipboard|write_text', { text }),
        clear: () => invoke('clipboard|clear'),
      }),
      opener: Object.freeze({ openUrl: (url) => invoke('opener|open_url', { url }) }),
    }),
  });
})();
