// The page's entry: the kit and the look first, then the core's hooks and the
// screens register themselves by being imported, then the page starts.
import './kit/index.js';
import './theme/brands.js'; // hands the brand table to the account rules before any vault opens
import './core/index.js';
import './cloud/transport.js';
import './cloud/vault-key.js';
import './cloud/sign-in.js';
import './app/door.js';
import './app/window.js';
import './app/side.js';
import './app/pages.js';
import './app/accounts.js';
import './import/index.js';
import { init } from './app/start.js';

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init, { once: true });
else init();
