// Opening a backup file with node:crypto alone, as docs/vault-format.md describes it: an
// implementation independent of the vault engine, for the tests of what the program writes.
import { pbkdf2Sync, createDecipheriv } from 'node:crypto';

/** The data a backup file's text holds, opened with its passphrase. */
export function openWithNodeCrypto(text, passphrase) {
  const backup = JSON.parse(text);
  const key = pbkdf2Sync(passphrase, Buffer.from(backup.kdf.salt, 'base64'), backup.kdf.iterations, 32, 'sha256');
  const sealed = Buffer.from(backup.payload.ct, 'base64');
  const decipher = createDecipheriv('aes-256-gcm', key, Buffer.from(backup.payload.nonce, 'base64'));
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return JSON.parse(Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]).toString('utf8'));
}
