// The brand table the panel names services with: the marks (SVG path data in a 24 by 24 box),
// display names and colours of the Simple Icons set (CC0, the pinned simple-icons package) for
// the services below, and the index of normalised names that find them. Used by
// scripts/build-panel, which writes the table into the page, and by the page-side tests, which
// read the same table from the package.
import * as simpleIcons from 'simple-icons';

/** The services with a mark, in the order the edit sheet's mark search lists them. */
export const BRAND_SLUGS = Object.freeze([
  'github', 'gitlab', 'bitbucket', 'gitea', 'codeberg', 'sourcehut', 'google', 'gmail', 'googlecloud', 'youtube',
  'apple', 'icloud', 'facebook', 'instagram', 'meta', 'whatsapp', 'threads', 'x', 'mastodon', 'bluesky', 'reddit',
  'tumblr', 'pinterest', 'snapchat', 'tiktok', 'discord', 'telegram', 'signal', 'twitch', 'kick', 'steam',
  'epicgames', 'playstation', 'ubisoft', 'ea', 'battledotnet', 'riotgames', 'roblox', 'rockstargames',
  'humblebundle', 'itchdotio', 'unity', 'unrealengine', 'paypal', 'stripe', 'wise', 'revolut', 'monzo', 'n26',
  'robinhood', 'coinbase', 'binance', 'okx', 'kucoin', 'trezor', 'proton', 'protonmail', 'protonvpn',
  'protondrive', 'bitwarden', '1password', 'lastpass', 'dashlane', 'keeper', 'nordvpn', 'expressvpn', 'mullvad',
  'surfshark', 'tailscale', 'zerotier', 'cloudflare', 'digitalocean', 'vultr', 'hetzner', 'ovh', 'scaleway',
  'akamai', 'fastly', 'vercel', 'netlify', 'render', 'railway', 'flydotio', 'supabase', 'firebase', 'mongodb',
  'backblaze', 'mega', 'dropbox', 'box', 'nextcloud', 'synology', 'ubiquiti', 'npm', 'pypi', 'rubygems', 'docker',
  'jetbrains', 'atlassian', 'jira', 'confluence', 'trello', 'notion', 'figma', 'miro', 'asana', 'clickup',
  'airtable', 'evernote', 'zoom', 'zapier', 'shopify', 'wordpress', 'squarespace', 'wix', 'godaddy', 'namecheap',
  'porkbun', 'ionos', 'hostinger', 'okta', 'auth0', 'hubspot', 'zendesk', 'mailchimp', 'datadog', 'sentry',
  'grafana', 'hashicorp', 'terraform', 'pagerduty', 'spotify', 'netflix', 'patreon', 'kickstarter', 'etsy', 'ebay',
  'aliexpress', 'duolingo', 'teamviewer', 'anydesk', 'bitdefender', 'kaspersky', 'malwarebytes', 'plex',
  'jellyfin', 'openstreetmap', 'wikipedia', 'mozilla', 'firefox', 'brave', 'opera', 'uber', 'airbnb',
  'tripadvisor', 'adp', 'lyft', 'zoho', 'samsung', 'kofi', 'mercadopago', 'venmo', 'cashapp', 'anthropic',
  'googlechrome',
]);

/** Other names people write for a service → its slug. */
export const BRAND_ALIASES = Object.freeze([
  ['twitter', 'x'], ['bsky', 'bluesky'], ['battlenet', 'battledotnet'], ['itchio', 'itchdotio'],
  ['mullvadvpn', 'mullvad'], ['flyio', 'flydotio'],
]);

/**
 * The table from the package: brands as [slug, [display name, colour, path]] in the table's
 * order, and the index as [name, slug]. A slug the package lacks is an error: the build must
 * not ship a table with a hole.
 */
export function brandTable() {
  const bySlug = new Map();
  for (const icon of Object.values(simpleIcons)) if (icon && typeof icon.slug === 'string') bySlug.set(icon.slug, icon);
  const brands = BRAND_SLUGS.map((slug) => {
    const icon = bySlug.get(slug);
    if (!icon) throw new Error(`simple-icons has no icon "${slug}"`);
    return [slug, [icon.title, icon.hex, icon.path]];
  });
  const index = [...BRAND_SLUGS.map((slug) => [slug, slug]), ...BRAND_ALIASES];
  return { brands, index };
}
