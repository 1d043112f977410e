// A scripted host behind a fake window.__QUORVANE__, as the desktop program
// injects it. Its keep_seal / keep_open seal with AES-GCM under a master key
// of the fake "user", like the real host over the Secret Service, and answer
// with the real host's failure texts. A test can replace any command or make
// one fail.

import { webcrypto } from 'node:crypto';

const b64 = (bytes) => Buffer.from(bytes).toString('base64');
// Strict standard base64, as the host reads it.
const STRICT = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const unb64 = (text) => (typeof text === 'string' && STRICT.test(text) ? new Uint8Array(Buffer.from(text, 'base64')) : null);

/** A fake user's sealing: blobs sealed for one user never open for another. */
export async function fakeKeyring() {
  const master = await webcrypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  return {
    available: true,
    async seal(bytes) {
      if (!this.available) throw 'sealed key unavailable';
      const nonce = webcrypto.getRandomValues(new Uint8Array(12));
      const ct = new Uint8Array(await webcrypto.subtle.encrypt({ name: 'AES-GCM', iv: nonce }, master, bytes));
      return Uint8Array.from([...nonce, ...ct]);
    },
    async open(blob) {
      if (!this.available || blob.length < 28) throw 'sealed key unavailable';
      try {
        const plain = await webcrypto.subtle.decrypt({ name: 'AES-GCM', iv: blob.slice(0, 12) }, master, blob.slice(12));
        return new Uint8Array(plain);
      } catch {
        throw 'sealed key unavailable';
      }
    },
  };
}

/**
 * Installs a fake host as globalThis.window.__QUORVANE__ and answers it.
 * `calls` records every invoke as [name, args]; `commands` maps a command
 * name to its handler (replace one to script it); `opened` lists URLs given
 * to the opener.
 */
export async function installHost({ keyring } = {}) {
  const ring = keyring ?? (await fakeKeyring());
  const fake = {
    keyring: ring,
    calls: [],
    opened: [],
    openerFails: false,
    commands: {
      async keep_seal({ key }) {
        const bytes = unb64(key);
        if (!bytes) throw 'bad key';
        return b64(await ring.seal(bytes));
      },
      async storage_room() {
        return null;
      },
      async keep_open({ sealed }) {
        const blob = unb64(sealed);
        if (!blob) throw 'bad sealed key';
        return b64(await ring.open(blob));
      },
    },
  };
  const bridge = {
    invoke(name, args = {}) {
      fake.calls.push([name, args]);
      const handler = fake.commands[name];
      if (!handler) return Promise.reject(`unknown command: ${name}`);
      return Promise.resolve().then(() => handler(args));
    },
    opener: {
      openUrl(url) {
        fake.opened.push(url);
        return fake.openerFails ? Promise.reject('not allowed') : Promise.resolve();
      },
    },
    clipboard: { clear: () => Promise.resolve() },
  };
  fake.bridge = bridge;
  globalThis.window = { __QUORVANE__: bridge };
  fake.count = (name) => fake.calls.filter(([n]) => n === name).length;
  return fake;
}

/** Removes the fake host: the page runs as if outside the desktop program. */
export function removeHost() {
  delete globalThis.window;
}
