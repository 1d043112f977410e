// In-view check (the web view only, not Node): the device key that keeps the
// vault key is a non-extractable AES-GCM CryptoKey stored in IndexedDB.
// This shows the web view stores such a key by structured clone, gives it
// back still non-extractable, and that it then seals and opens the vault key.
// The in-view runner calls the default export; any failure throws.

import { seal, open, randomBytes, importVmk, keepVaultKey, openKeptKey, vaultKeyBytes } from '../../../shared/vault/src/vault.js';

const DB_NAME = 'quorvane.test.keys';
const STORE = 'keys';

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function openDb(idb) {
  const req = idb.open(DB_NAME, 1);
  req.onupgradeneeded = () => req.result.createObjectStore(STORE);
  req.onblocked = () => {};
  return request(req);
}

function transactionDone(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
  });
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

export default async function checkNonExtractableKeyInIndexedDb() {
  const idb = globalThis.indexedDB;
  check(idb, 'IndexedDB is not available');
  await request(idb.deleteDatabase(DB_NAME));
  const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  check(key.extractable === false, 'generateKey gave an extractable key');

  let db = await openDb(idb);
  try {
    const put = db.transaction(STORE, 'readwrite');
    put.objectStore(STORE).put(key, 'device');
    await transactionDone(put);
    db.close();

    // Open again so the key really comes back from storage, not from memory.
    db = await openDb(idb);
    const get = db.transaction(STORE, 'readonly');
    const stored = await request(get.objectStore(STORE).get('device'));
    await transactionDone(get);

    check(stored instanceof CryptoKey, 'the stored value is not a CryptoKey');
    check(stored.extractable === false, 'the stored key came back extractable');
    check(stored.algorithm.name === 'AES-GCM' && stored.algorithm.length === 256, 'the stored key changed its algorithm');
    let exported = false;
    try {
      await crypto.subtle.exportKey('raw', stored);
      exported = true;
    } catch {
      // expected: the key cannot be read back
    }
    check(!exported, 'the stored key could be exported');

    const plain = randomBytes(100);
    const box = await seal(stored, plain);
    check(sameBytes(await open(key, box, 'the probe'), plain), 'the stored key does not match the generated one');
    check(sameBytes(await open(stored, await seal(key, plain), 'the probe'), plain), 'the generated key does not open what the stored one sealed');

    const vmk = await importVmk(randomBytes(32));
    const kept = await keepVaultKey(stored, vmk);
    const back = await openKeptKey(stored, kept);
    check(sameBytes(await vaultKeyBytes(back), await vaultKeyBytes(vmk)), 'the kept vault key came back different');
  } finally {
    db.close();
    await request(idb.deleteDatabase(DB_NAME));
  }
}
