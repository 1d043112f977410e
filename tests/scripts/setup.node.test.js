// scripts/setup as the README's commands run it on a fresh Debian 12 machine: as root, where no
// sudo is installed, it calls apt-get itself; as a user, through sudo, whose reset environment
// must still carry the non-interactive front end. Debian's tools are stand-ins here that record
// what they are asked, and report every package missing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SETUP = fileURLToPath(new URL('../../scripts/setup', import.meta.url));

function stubs(dir, log, { sudo }) {
  const tools = {
    id: `[ "$1" = -u ] && echo "$FAKE_UID" || exec /usr/bin/id "$@"`,
    'dpkg-query': 'exit 1',
    'apt-get': `echo "apt-get $1 frontend=\${DEBIAN_FRONTEND-}" >> '${log}'`,
    npm: `echo "npm $1" >> '${log}'`,
    // Real sudo resets the environment (env_reset); without sudo the shell cannot find it.
    sudo: sudo ? `echo sudo >> '${log}'; exec env -i PATH="$PATH" "$@"` : 'echo "sudo: command not found" >&2; exit 127',
  };
  for (const [name, body] of Object.entries(tools)) {
    writeFileSync(join(dir, name), `#!/bin/sh\n${body}\n`);
    chmodSync(join(dir, name), 0o755);
  }
}

test('setup installs through apt-get directly as root without sudo, and through sudo, non-interactively, as a user', () => {
  const cases = [
    { name: 'root, no sudo installed', uid: '0', sudo: false, expected: ['apt-get update frontend=', 'apt-get install frontend=noninteractive'] },
    { name: 'a user with sudo', uid: '1000', sudo: true, expected: ['sudo', 'apt-get update frontend=', 'sudo', 'apt-get install frontend=noninteractive'] },
  ];
  for (const c of cases) {
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-setup-'));
    try {
      const log = join(dir, 'log');
      writeFileSync(log, '');
      stubs(dir, log, c);
      const run = spawnSync(SETUP, {
        env: { PATH: `${dir}:/usr/bin:/bin`, HOME: dir, FAKE_UID: c.uid },
        encoding: 'utf8',
      });
      assert.equal(run.status, 0, `${c.name}: ${run.stderr}`);
      const calls = readFileSync(log, 'utf8').split('\n').filter((line) => line && !line.startsWith('npm'));
      assert.deepEqual(calls, c.expected, c.name);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
