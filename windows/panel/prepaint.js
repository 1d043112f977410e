// Runs in the head before the first frame: applies the saved theme so the page never flashes
// the wrong colours. Kept tiny and dependency-free; its hash is part of the served policy.
// data-theme is "light" or "dark" (the token set), data-variant the theme's id. Ids of versions
// before 2.0 are mapped; "system" follows the system's colour scheme. Any failure (unreadable
// storage, text that does not parse) leaves the markup's defaults; the core applies the theme
// again as soon as it has loaded the preferences.
(function () {
  try {
    var theme = 'system';
    var ui = JSON.parse(localStorage.getItem('quorvane.ui.v1') || '{}');
    if (ui && typeof ui.theme === 'string') theme = ui.theme;
    if (theme === 'snow') theme = 'light';
    if (theme === 'nord' || theme === 'dark') theme = 'github';
    if (theme === 'system') theme = matchMedia('(prefers-color-scheme: dark)').matches ? 'oled' : 'light';
    var root = document.documentElement;
    root.setAttribute('data-theme', theme === 'github' || theme === 'oled' ? 'dark' : 'light');
    root.setAttribute('data-variant', theme);
  } catch {
    // The markup's defaults stay.
  }
})();
