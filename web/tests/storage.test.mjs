// The storage preload hands every stored entry it can read to the core, in each value form,
// and keeps the store aside when it holds entries it cannot read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tamberStoragePreload } from '../../platform/web/storagePreload.mjs';

/** A stand-in for the browser's IndexedDB: one database at version 2 with stores "kv" and
 *  "kept" (Maps key -> value). Requests answer in order on later microtasks; a transaction
 *  completes once its requests, and those made in their callbacks, have answered. */
function fakeIndexedDb(stores) {
  const later = (fn) => queueMicrotask(fn);
  const db = {
    version: 2,
    objectStoreNames: { contains: (name) => name in stores },
    close: () => {},
    transaction: () => {
      let pending = 0;
      const t = {};
      const request = (work) => {
        const r = {};
        pending++;
        later(() => {
          r.result = work();
          r.onsuccess?.();
          if (--pending === 0) later(() => t.oncomplete?.());
        });
        return r;
      };
      t.objectStore = (name) => ({
        getAllKeys: () => request(() => [...stores[name].keys()].sort()),
        getAll: () => request(() => [...stores[name].keys()].sort().map((k) => stores[name].get(k))),
        put: (value, key) => request(() => stores[name].set(key, value)),
        delete: (key) => request(() => stores[name].delete(key)),
      });
      return t;
    },
  };
  return {
    open: () => {
      const r = { result: db };
      later(() => r.onsuccess?.());
      return r;
    },
  };
}

/** A module double recording what reaches the core's preload entry point. */
function fakeModule() {
  const module = { HEAPU16: new Uint16Array(1024), handed: [] };
  module._tamber_storage_scratch = () => 64;
  module._tamber_storage_preload = (keyPtr, keyLength, kind, int, valuePtr, valueLength) => {
    const units = (ptr, n) => Array.from(module.HEAPU16.subarray(ptr >> 1, (ptr >> 1) + n));
    module.handed.push({ key: String.fromCharCode(...units(keyPtr, keyLength)), kind, int, value: units(valuePtr, valueLength) });
  };
  return module;
}

test('every readable value form reaches the core intact; the others are kept aside once and never handed', async () => {
  const kv = new Map([
    ['a-units', { k: 1, u: new Uint16Array([0xd800, 0x41, 0xffff]) }],  // a lone surrogate survives
    ['b-array', { k: 1, u: [0x61, 0xdc00] }],  // a copy put back by hand
    ['c-text', { k: 1, s: 'ab' }],              // earlier pages
    ['d-count', { k: 0, i: -5 }],
    ['e-kind', { k: 7 }],
    ['f-units', { k: 1, u: 'not units' }],
    ['g-unit', { k: 1, u: [0x10000] }],
    ['h-int', { k: 0, i: 1.5 }],
  ]);
  const kept = new Map([['2000-01-01T00:00:00.000Z', { reason: 'earlier' }]]);
  globalThis.indexedDB = fakeIndexedDb({ kv, kept });
  try {
    const module = fakeModule();
    assert.equal(await tamberStoragePreload(module), 4);
    assert.deepEqual(module.handed, [
      { key: 'a-units', kind: 1, int: 0, value: [0xd800, 0x41, 0xffff] },
      { key: 'b-array', kind: 1, int: 0, value: [0x61, 0xdc00] },
      { key: 'c-text', kind: 1, int: 0, value: [0x61, 0x62] },
      { key: 'd-count', kind: 0, int: -5, value: [] },
    ]);
    assert.equal(kept.size, 2);
    const copy = [...kept.values()][1];
    assert.match(copy.reason, /^4 stored entries/);
    assert.deepEqual(copy.keys, [...kv.keys()]);
    assert.equal(module.tamberStorageTrouble, '');
    // The same unreadable entries at the next start: no second copy to push older ones out.
    await tamberStoragePreload(fakeModule());
    assert.equal(kept.size, 2);
  } finally {
    delete globalThis.indexedDB;
  }
});
