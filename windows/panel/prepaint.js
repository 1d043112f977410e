// Runs in the head before the first frame: applies the saved theme so the page never flashes
// the wrong colours. Kept tiny and dependency-free; its hash is part of the served policy.
(function () {
  var theme = 'system';
  try {
    var ui = JSON.parse(localStorage.getItem('quorvane.ui.v1') || '{}');
    if (ui && typeof ui.theme === 'string') theme = ui.theme;
  } catch { /* unreadable preferences: keep the default */ }
  if (theme === 'system') theme = matchMedia('(prefers-color-scheme: dark)').matches ? 'oled' : 'light';
  document.documentElement.dataset.theme = theme;
})();
