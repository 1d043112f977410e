// The real program with a vault of one account open on its own private display (an empty
// vault shows no search box), and what its toasts say: for tests of the main screen's input.
import { execFileSync } from 'node:child_process';
import { startApp } from './harness.js';
import { startDisplay } from './private-session.js';
import { until } from './input.js';
import { seedVault, rfcAccounts } from './seed-vault.js';

const NO_KEYRING = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };

/** The texts of the toasts on screen. */
export const toasts = (app) => app.evaluate(async () => [...document.querySelectorAll('#toasts .toast')].map((n) => n.textContent));

/**
 * Runs run({ app, display, xdotool }) on the program with a vault of one account open, xdotool
 * aimed at its window; env: more of the program's environment.
 */
export async function withOpenVault(run, { env = {} } = {}) {
  const display = await startDisplay();
  const app = await startApp({ env: { ...display.env, ...NO_KEYRING, ...env } });
  const xenv = { ...process.env, ...display.env };
  const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: xenv, encoding: 'utf8' }).trim();
  try {
    await until(() => app.evaluate(async () => !!document.getElementById('lock-local')), Boolean, 'the door');
    await seedVault(app, rfcAccounts(1));
    const [id] = xdotool('search', '--onlyvisible', '--name', '^Quorvane$').split('\n');
    xdotool('windowfocus', '--sync', id);
    await run({ app, display, xdotool });
  } finally {
    await app.close();
    display.stop();
  }
}
