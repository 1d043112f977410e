// Another program's part in end-to-end tests on a private X display: offering something on
// the clipboard (xclip), and dragging files in from a window of its own (a small GTK drag
// source, helpers/drag-source.py, dragged with xdotool).
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { eventually } from './desktop.js';

const HELPER = new URL('./helpers/drag-source.py', import.meta.url).pathname;

function invoke(app, name, args = {}) {
  return app.evaluate(
    async (name, args) => window.__QUORVANE__.invoke(name, args).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );
}

/** Another program offers `bytes` on the clipboard as `type` until stopped. */
export async function offer(display, type, bytes) {
  const env = { ...process.env, ...display.env };
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
  xclip.stdin.end(bytes);
  const offered = () => spawnSync('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], { env, encoding: 'utf8', timeout: 5000 }).stdout ?? '';
  await eventually(async () => offered(), (targets) => targets.includes(type), 5000);
  return { stop: () => xclip.kill('SIGTERM') };
}

/** Drags `files` from another program's window into the middle of the program's window. */
export async function dragIn(app, display, files) {
  const env = { ...process.env, ...display.env };
  const source = spawn('/usr/bin/python3', [HELPER, '20', '20', ...files], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise((resolve, reject) => {
      source.stdout.once('data', resolve);
      source.once('exit', () => reject(new Error('the drag source ended')));
    });
    const { x, y } = (await invoke(app, 'window|inner_position')).ok;
    const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env });
    xdotool('mousemove', 100, 100);
    await sleep(100);
    xdotool('mousedown', 1);
    const to = { x: x + 500, y: y + 300 };
    for (let step = 1; step <= 15; step++) {
      xdotool('mousemove', Math.round(100 + ((to.x - 100) * step) / 15), Math.round(100 + ((to.y - 100) * step) / 15));
      await sleep(40);
    }
    await sleep(300);
    xdotool('mouseup', 1);
  } finally {
    await sleep(300);
    source.kill('SIGTERM');
  }
}
