// What the information pages show: the versions shipped, the road ahead,
// quick answers, the keys, the theme previews' colours, and where mail to
// the maker goes. Page constants: edit freely.

/** The support address the Help page's mail entries write to; empty hides them. */
export const SUPPORT_EMAIL = 'hello@quorvane.dev';

/** Newest first: [version, a few words]; the first row is this version. */
export const SHIPPED = Object.freeze([
  ['2.3', 'Far less memory'],
  ['2.2', 'New installer, lighter'],
  ['2.1', 'No passphrase needed'],
  ['2.0', 'New look, updates itself'],
  ['1.4', 'Better sync'],
  ['1.1', 'Google sign-in'],
  ['0.1', 'First release'],
]);

/** [when, the colour of its dot, items of [icon, text]]; "brand:" names a service's mark. */
export const ROADMAP = Object.freeze([
  ['Building now', 'acc', [['f-devices', 'iPhone and Mac apps'], ['brand:apple', 'Sign in with Apple']]],
  ['Up next', 'blue', [['f-terminal-window', 'Linux app'], ['f-device-mobile', 'Devices list']]],
  ['Later', 'slate', [['f-users-three', 'Shared vaults'], ['f-clock-counter-clockwise', 'Activity history']]],
]);

export const FAQ = Object.freeze([
  ['New PC or phone?', 'Sign in there with the same GitHub or Google. Your codes come back.'],
  ['Who can open my codes?', 'Only someone signed in as you. With GitHub or Google, Quorvane’s server also holds the key.'],
  ['Forgot your PIN?', 'Sign out on the PIN screen, then sign in again. Your codes come back.'],
]);

export const KEYS = Object.freeze([
  ['Search', ['Ctrl', 'F']],
  ['Add account', ['Ctrl', 'N']],
  ['Copy the code', ['Enter']],
  ['Hide codes', ['Ctrl', 'E']],
  ['Sidebar', ['Ctrl', 'B']],
  ['Settings', ['Ctrl', ',']],
  ['Lock', ['Ctrl', 'L']],
  ['Bigger or smaller', ['Ctrl', '+', '−']],
]);

/** The theme previews: [background, card, ink, accent]. */
export const THEME_MINI = Object.freeze({
  light: ['#fff', '#eef0f3', '#121417', '#1a7f45'],
  sakura: ['#fff8f9', '#f8e3ea', '#3a2a2e', '#1a7f45'],
  github: ['#0d1117', '#1c232c', '#e6edf3', '#3fb950'],
  oled: ['#000', '#1c1c1c', '#fff', '#3cc66c'],
});
