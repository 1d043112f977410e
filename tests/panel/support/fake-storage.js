// Stand-ins for the storage Node lacks: a local storage that can be made to
// refuse reads or writes, and a small in-memory indexed database with the
// parts the panel uses (open with an upgrade, one object store without a key
// path, get/put/add/delete in transactions that complete or abort).

export function fakeLocalStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  const fail = (what) => {
    throw new DOMException(`The ${what} was refused`, 'QuotaExceededError');
  };
  return {
    map,
    refuseReads: false,
    refuseWrites: false,
    getItem(key) {
      if (this.refuseReads) fail('read');
      return map.has(key) ? map.get(key) : null;
    },
    setItem(key, value) {
      if (this.refuseWrites) fail('write');
      map.set(key, String(value));
    },
    removeItem(key) {
      if (this.refuseWrites) fail('write');
      map.delete(key);
    },
  };
}

// Events fire on a later task, as they do in a browser.
const soon = (fn) => setTimeout(fn, 0);

function request() {
  return { result: undefined, error: null, onsuccess: null, onerror: null };
}

/**
 * An in-memory IDBFactory. `databases` maps a name to {version, stores:
 * Map(storeName → Map(key → value))}; values are stored as structured
 * clones, as a browser does. Set `refuseOpen` to make every open fail,
 * `broken` to make opens and transactions on open connections fail, and
 * `refuseWrites` to make every put, add and delete fail.
 */
export function fakeIndexedDB() {
  const databases = new Map();
  const factory = {
    databases,
    refuseOpen: false,
    broken: false,
    refuseWrites: false,
    opened: 0,
    open(name, version) {
      const req = { ...request(), onupgradeneeded: null, onblocked: null };
      soon(() => {
        if (factory.refuseOpen || factory.broken) {
          req.error = new DOMException('open refused', 'UnknownError');
          req.onerror?.({ target: req });
          return;
        }
        factory.opened += 1;
        let entry = databases.get(name);
        const upgrade = !entry || entry.version < version;
        if (!entry) {
          entry = { version: 0, stores: new Map() };
          databases.set(name, entry);
        }
        req.result = connection(entry);
        if (upgrade) {
          entry.version = version;
          req.onupgradeneeded?.({ target: req });
        }
        req.onsuccess?.({ target: req });
      });
      return req;
    },
    /** The stored value of one entry, for assertions. */
    peek(name, store, key) {
      return databases.get(name)?.stores.get(store)?.get(key);
    },
  };

  function connection(entry) {
    const db = {
      closed: false,
      onversionchange: null,
      onclose: null,
      objectStoreNames: { contains: (n) => entry.stores.has(n) },
      createObjectStore(n) {
        entry.stores.set(n, new Map());
      },
      close() {
        db.closed = true;
      },
      transaction(storeName, mode) {
        if (db.closed || factory.broken) throw new DOMException('connection closed', 'InvalidStateError');
        if (!entry.stores.has(storeName)) throw new DOMException('no such store', 'NotFoundError');
        return transaction(entry.stores.get(storeName), mode);
      },
    };
    return db;
  }

  function transaction(data, mode) {
    const pending = [];
    const tx = { oncomplete: null, onerror: null, onabort: null, objectStore: () => store };
    const work = data; // transactions run one after another; an abort restores the snapshot
    let failed = false;
    const op = (run) => {
      const req = request();
      pending.push(() => {
        try {
          req.result = run();
          req.onsuccess?.({ target: req });
        } catch (error) {
          failed = true;
          req.error = error;
          req.onerror?.({ target: req });
        }
      });
      return req;
    };
    const write = () => {
      if (mode !== 'readwrite') throw new DOMException('read-only transaction', 'ReadOnlyError');
      if (factory.refuseWrites) throw new DOMException('write refused', 'UnknownError');
    };
    const store = {
      get: (key) => op(() => structuredClone(work.get(key))),
      put: (value, key) => op(() => (write(), work.set(key, structuredClone(value)), key)),
      add: (value, key) =>
        op(() => {
          write();
          if (work.has(key)) throw new DOMException('key exists', 'ConstraintError');
          work.set(key, structuredClone(value));
          return key;
        }),
      delete: (key) => op(() => (write(), work.delete(key), undefined)),
    };
    soon(() => {
      const snapshot = new Map(data);
      for (const step of pending) {
        if (failed) break;
        step();
      }
      if (failed) {
        data.clear();
        for (const [k, v] of snapshot) data.set(k, v);
        tx.onerror?.({ target: tx });
        tx.onabort?.({ target: tx });
        return;
      }
      tx.oncomplete?.({ target: tx });
    });
    return tx;
  }

  return factory;
}
