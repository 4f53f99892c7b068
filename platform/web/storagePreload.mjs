// Reads the whole IndexedDB store into platform::IndexedDbStorage before the core starts.
// Needs the module's exported _tamber_storage_scratch, _tamber_storage_preload and HEAPU16.
//
// Database "tamber": store "kv" holds the entries; store "kept" holds copies of stored entries
// that failed verification, set aside before the game overwrote them. The database's name,
// version and layout are declared here only: IndexedDbStorage.js opens it through
// Module.tamberStorageOpen.

export const DATABASE = 'tamber';
/** Version 2 added "kept". A higher version was written by a newer build of the game. */
export const VERSION = 2;

function upgrade(db) {
  if (!db.objectStoreNames.contains('kv')) db.createObjectStore('kv');
  if (!db.objectStoreNames.contains('kept')) db.createObjectStore('kept');
}

/** Opens the database at `version` (the one this page knows when left out, creating or
 *  upgrading its stores); rejects with the request's error, a VersionError among them. */
export function openDatabase(version = VERSION) {
  return new Promise((resolve, reject) => {
    const request = version === null ? indexedDB.open(DATABASE) : indexedDB.open(DATABASE, version);
    request.onupgradeneeded = () => upgrade(request.result);
    request.onblocked = () => console.warn('storage: waiting for another page of the game to close the database');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function readAll(db) {
  if (!db.objectStoreNames.contains('kv')) return Promise.resolve({ keys: [], values: [] });
  return new Promise((resolve, reject) => {
    const transaction = db.transaction('kv', 'readonly');
    const store = transaction.objectStore('kv');
    const keys = store.getAllKeys();
    const values = store.getAll();
    transaction.oncomplete = () => resolve({ keys: keys.result, values: values.result });
    transaction.onabort = () => reject(transaction.error);
  });
}

/** A string value's code units: a Uint16Array as flushes write them, or a string as earlier
 *  versions of the page did. */
function unitsOf(value) {
  if (value.k !== 1) return '';
  if (value.u instanceof Uint16Array) return value.u;
  return typeof value.s === 'string' ? value.s : '';
}

function hand(Module, key, value) {
  const units = unitsOf(value);
  const pointer = Module._tamber_storage_scratch(key.length + units.length);
  const heap = Module.HEAPU16;  // fetched after the call, which may have grown the memory
  const at = pointer >> 1;
  for (let i = 0; i < key.length; ++i) heap[at + i] = key.charCodeAt(i);
  if (typeof units === 'string') {
    for (let i = 0; i < units.length; ++i) heap[at + key.length + i] = units.charCodeAt(i);
  } else {
    heap.set(units, at + key.length);
  }
  Module._tamber_storage_preload(pointer, key.length, value.k, value.i | 0, pointer + 2 * key.length, units.length);
}

/** The database at the version this page knows; when a newer build has moved it on, the
 *  newer database read as it is, with `readOnly` saying why this page must not write to it. */
async function openForPreload() {
  try {
    return { db: await openDatabase(), readOnly: '' };
  } catch (error) {
    if (error?.name !== 'VersionError') throw error;
    const db = await openDatabase(null);
    return { db, readOnly: `the saved game belongs to a newer version of the game (storage version ${db.version})` };
  }
}

/// Resolves with the number of entries handed over. When IndexedDB cannot be used the store
/// starts empty (and its flushes fail, which the page shows) rather than keeping the game
/// from starting.
export async function tamberStoragePreload(Module) {
  Module.tamberStorageOpen = openDatabase;
  Module.tamberStorageTrouble = '';
  let opened;
  let entries;
  try {
    opened = await openForPreload();
    entries = await readAll(opened.db);
  } catch (error) {
    console.error('storage: cannot read IndexedDB: ' + error);
    opened?.db.close();
    return 0;
  }
  let count = 0;
  entries.keys.forEach((key, n) => {
    const value = entries.values[n];
    if (typeof key !== 'string' || !value || (value.k !== 0 && value.k !== 1)) return;
    hand(Module, key, value);
    ++count;
  });
  if (opened.readOnly) {
    // Another build's data stays exactly as it is; this page plays from it and saves nothing.
    console.error('storage: ' + opened.readOnly + '; progress is not saved');
    opened.db.close();
    Module.tamberStorageReadOnly = opened.readOnly;
    Module.tamberStorageTrouble = opened.readOnly;
    return count;
  }
  const db = opened.db;
  db.onversionchange = () => { db.close(); if (Module.tamberStorageDb === db) Module.tamberStorageDb = null; };
  Module.tamberStorageDb = db;  // reused by IndexedDbStorage.js for the flushes
  return count;
}
