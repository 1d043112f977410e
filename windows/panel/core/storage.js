// The page's storage: local storage for the vault, preferences, PIN and
// photo, and the indexed database that keeps the device key. Only this
// module touches them, so tests can put storage of their own in place
// (useStorage) that fails on purpose.

import { KEEP_DB, KEEP_DB_VERSION, KEEP_STORE } from './state.js';

let backend = {
  localStorage: () => globalThis.localStorage,
  indexedDB: () => globalThis.indexedDB,
};
let connection = null; // promise of the open database, made on first use

/**
 * Replaces local storage and the indexed database (tests). Either may be
 * left out to keep the current one.
 * @param {{localStorage?: Storage, indexedDB?: IDBFactory}} parts
 */
export function useStorage(parts) {
  if ('localStorage' in parts) backend = { ...backend, localStorage: () => parts.localStorage };
  if ('indexedDB' in parts) backend = { ...backend, indexedDB: () => parts.indexedDB };
  dropConnection();
}

function local() {
  const store = backend.localStorage();
  if (!store) throw new Error('local storage is unavailable');
  return store;
}

/** The text stored under key, or null. Throws when storage refuses the read. */
export function readLocal(key) {
  return local().getItem(key);
}

/** Stores text under key. Throws when storage refuses the write (quota, privacy settings). */
export function writeLocal(key, text) {
  local().setItem(key, text);
}

/** Removes key. Throws when storage refuses. */
export function removeLocal(key) {
  local().removeItem(key);
}

function dropConnection() {
  const old = connection;
  connection = null;
  old?.then((db) => db.close(), () => {});
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    const factory = backend.indexedDB();
    if (!factory) throw new Error('indexed database is unavailable');
    const request = factory.open(KEEP_DB, KEEP_DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(KEEP_STORE)) db.createObjectStore(KEEP_STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      // Another document upgrading or deleting the database, or the engine
      // closing the connection, makes this connection useless: open anew
      // next time.
      db.onversionchange = () => {
        db.close();
        connection = null;
      };
      db.onclose = () => {
        connection = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('indexed database is blocked'));
  });
}

function database() {
  if (!connection) {
    connection = openDatabase();
    connection.catch(() => {
      connection = null;
    });
  }
  return connection;
}

/**
 * Runs one request on the keep store in a transaction of the given mode and
 * answers its result once the transaction has completed (so a write has
 * landed). Never rejects: a database that does not open, a transaction that
 * cannot start or aborts, a failed request and an absent entry all give null.
 * @param {'readonly'|'readwrite'} mode
 * @param {(store: IDBObjectStore) => IDBRequest} request
 * @returns {Promise<any>}
 */
export async function keepStore(mode, request) {
  let db;
  try {
    db = await database();
  } catch {
    return null;
  }
  return new Promise((resolve) => {
    let result = null;
    let tx;
    try {
      tx = db.transaction(KEEP_STORE, mode);
      const req = request(tx.objectStore(KEEP_STORE));
      req.onsuccess = () => {
        result = req.result ?? null;
      };
    } catch {
      // A closed connection throws here: open anew next time.
      connection = null;
      resolve(null);
      return;
    }
    tx.oncomplete = () => resolve(result);
    tx.onerror = () => resolve(null);
    tx.onabort = () => resolve(null);
  });
}
