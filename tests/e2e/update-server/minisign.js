// Signs test installers with Debian's minisign and throw-away key pairs, in the form the update
// feed carries: the base64 of the whole signature file.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A new key pair without a password; `publicKey` is the base64 of the public-key file, as the
// updater settings hold it.
export function makeKeyPair() {
  const dir = mkdtempSync(join(tmpdir(), 'quorvane-update-key-'));
  const pub = join(dir, 'key.pub');
  const sec = join(dir, 'key.sec');
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return { dir, sec, publicKey: readFileSync(pub).toString('base64') };
}

// The feed's `signature` for `bytes`: pre-hashed ("ED"), or legacy ("Ed") with `legacy`.
export function sign(key, bytes, trustedComment, { legacy = false } = {}) {
  const file = join(key.dir, `payload-${Math.random().toString(36).slice(2)}`);
  writeFileSync(file, bytes);
  const args = ['-S', '-W', '-s', key.sec, '-m', file, '-x', `${file}.minisig`, '-t', trustedComment];
  if (legacy) args.push('-l');
  execFileSync('minisign', args, { stdio: 'ignore' });
  return readFileSync(`${file}.minisig`).toString('base64');
}

// The trusted comment minisign writes, with the version the release is signed for.
export function versionComment(version) {
  return `timestamp:${Math.floor(Date.now() / 1000)}\tfile:quorvane-installer\tversion:${version}`;
}
