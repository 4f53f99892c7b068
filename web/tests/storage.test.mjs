// The browser storage outside the browser: the preload hands every stored entry it can read
// to the core, in each value form, and keeps the store aside when it holds entries it cannot
// read; the flushes' writes are merged, retried and, on the way out, started at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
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

/** platform/web/IndexedDbStorage.js loaded as emscripten links it, over a database double whose
 *  transactions the test completes or aborts; `flush` hands it a change list as the core packs
 *  one (IndexedDbStorage.cpp PackChanges). */
function linkedStorage() {
  const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../platform/web/IndexedDbStorage.js'), 'utf8');
  const stored = new Map();
  const transactions = [];
  const db = {
    transaction: () => {
      const ops = [];
      const t = { ops, committed: false, aborted: false, commit() { t.committed = true; }, abort() { t.aborted = true; queueMicrotask(() => t.onabort?.()); } };
      t.objectStore = () => ({ put: (v, k) => ops.push([k, v]), delete: (k) => ops.push([k, null]), clear: () => ops.push(['*clear', null]) });
      t.complete = () => {
        for (const [k, v] of ops) if (v === null) stored.delete(k); else stored.set(k, v.k === 0 ? v.i : String.fromCharCode(...v.u));
        t.oncomplete?.();
      };
      t.fail = () => { t.error = { name: 'QuotaExceededError', message: 'full' }; t.onabort?.(); };
      transactions.push(t);
      return t;
    },
  };
  const ctx = { mergeInto: (lib, entries) => Object.assign(lib, entries), LibraryManager: { library: {} }, console: { error() {}, warn() {} },
    Module: { tamberStorageDb: db }, HEAPU16: new Uint16Array(4096) };
  vm.runInNewContext(source, ctx);
  const lib = ctx.LibraryManager.library;
  ctx.TamberStorage = lib.$TamberStorage;
  vm.runInNewContext(lib.$TamberStorage__postset, ctx);
  const flush = (writes) => {
    const out = [0];
    const word = (w) => out.push(w & 0xffff, w >>> 16);
    for (const [key, value] of Object.entries(writes)) {
      out.push(typeof value === 'number' ? 1 : 2);
      word(key.length);
      out.push(...[...key].map((c) => c.charCodeAt(0)));
      if (typeof value === 'number') word(value);
      else { word(value.length); out.push(...[...value].map((c) => c.charCodeAt(0))); }
    }
    ctx.HEAPU16.set(out, 0);
    return lib.tamber_storage_commit(0, out.length);
  };
  const keys = (t) => Object.fromEntries(t.ops.map(([k, v]) => [k, v.k === 0 ? v.i : String.fromCharCode(...v.u)]));
  return { flush, stored, transactions, keys, writeNow: () => ctx.Module.tamberStorageWriteNow(), trouble: () => ctx.Module.tamberStorageTrouble ?? '' };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('flushes while a write runs are merged into the next; a refused write is shown and written again under the newer values', async () => {
  const s = linkedStorage();
  assert.equal(s.flush({ a: 1 }), 1);
  s.flush({ a: 2, b: 'x' });
  s.flush({ a: 3 });
  assert.equal(s.transactions.length, 1);
  s.transactions[0].fail();
  assert.match(s.trouble(), /QuotaExceeded/);
  assert.equal(s.flush({ c: 4 }), 0, 'the flush after a refused one reports it');
  assert.deepEqual(s.keys(s.transactions[1]), { a: 3, b: 'x', c: 4 });
  s.transactions[1].complete();
  assert.equal(s.trouble(), '');
  assert.deepEqual(Object.fromEntries(s.stored), { a: 3, b: 'x', c: 4 });
});

test('writing now does not wait: the running write makes way for one that holds its changes too, and its end is no failure', async () => {
  const s = linkedStorage();
  s.flush({ level: 1, time: 'old' });
  s.flush({ time: 'quit' });
  s.writeNow();
  const [running, now] = s.transactions;
  assert.ok(running.aborted && now.committed);
  assert.deepEqual(s.keys(now), { level: 1, time: 'quit' });
  await settle();  // the running one's abort arrives
  now.complete();
  assert.equal(s.trouble(), '');
  assert.deepEqual(Object.fromEntries(s.stored), { level: 1, time: 'quit' });
  assert.equal(s.transactions.length, 2, 'nothing is written again');
});
