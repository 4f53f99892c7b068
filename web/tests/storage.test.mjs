// The storage preload hands every stored entry to the core, in either value form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tamberStoragePreload } from '../../platform/web/storagePreload.mjs';

/** A stand-in for the browser's IndexedDB holding `entries` (key -> value) in store "kv". */
function fakeIndexedDb(entries) {
  const request = (result) => {
    const r = { result };
    queueMicrotask(() => r.onsuccess?.());
    return r;
  };
  const db = {
    version: 2,
    objectStoreNames: { contains: (name) => name === 'kv' || name === 'kept' },
    close: () => {},
    transaction: () => {
      const t = {
        objectStore: () => ({ getAllKeys: () => ({ result: [...entries.keys()] }), getAll: () => ({ result: [...entries.values()] }) }),
      };
      queueMicrotask(() => t.oncomplete?.());
      return t;
    },
  };
  return { open: () => request(db) };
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

test('string values stored as code units or, from earlier pages, as strings both reach the core intact', async () => {
  globalThis.indexedDB = fakeIndexedDb(new Map([
    ['units', { k: 1, u: new Uint16Array([0xd800, 0x41, 0xffff]) }],  // a lone surrogate survives
    ['text', { k: 1, s: 'ab' }],
    ['count', { k: 0, i: 5 }],
    ['odd', { k: 7 }],  // not an entry this store writes
  ]));
  const module = fakeModule();
  assert.equal(await tamberStoragePreload(module), 3);
  assert.deepEqual(module.handed, [
    { key: 'units', kind: 1, int: 0, value: [0xd800, 0x41, 0xffff] },
    { key: 'text', kind: 1, int: 0, value: [0x61, 0x62] },
    { key: 'count', kind: 0, int: 5, value: [] },
  ]);
  delete globalThis.indexedDB;
});
