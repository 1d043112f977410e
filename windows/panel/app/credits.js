// What this build ships and links, with each licence, for the Licenses page: the page's own
// typefaces, icon sets, brand marks and avatar designs ("Design"), and the libraries the program is built on
// ("Libraries": the host's GTK, WebKitGTK and the other system libraries it links, the JSON
// reader compiled into it, the QR decoder bundled into the page). Each group is [name, rows];
// each row [what, licence].

export const CREDITS = Object.freeze([
  ['Design', [
    ['Gabarito typeface', 'SIL OFL 1.1'],
    ['Excalifont', 'SIL OFL 1.1'],
    ['Phosphor Icons', 'MIT'],
    ['Simple Icons', 'CC0'],
    ['Notionists avatars, Zoish', 'CC0'],
    ['Lorelei avatars, Lisa Wischofsky', 'CC0'],
  ]],
  ['Libraries', [
    ['GTK', 'LGPL 2.1 or later'],
    ['GLib', 'LGPL 2.1 or later'],
    ['WebKitGTK', 'LGPL 2.1 / BSD'],
    ['libsoup', 'LGPL 2 or later'],
    ['libsecret', 'LGPL 2.1 or later'],
    ['libcurl', 'curl (MIT style)'],
    ['libsodium', 'ISC'],
    ['OpenSSL libcrypto', 'Apache 2.0'],
    ['Brotli', 'MIT'],
    ['JSON for Modern C++ (nlohmann/json)', 'MIT'],
    ['jsQR', 'Apache 2.0'],
  ]],
]);
