// Reads the whole IndexedDB store into platform::IndexedDbStorage before the core starts.
// Needs the module's exported _tamber_storage_scratch, _tamber_storage_preload and HEAPU16.
//
// Database "tamber": store "kv" holds the entries; store "kept" holds copies of stored entries
// that failed verification, set aside before the game overwrote them. The database's name,
// version and layout are declared here only: IndexedDbStorage.js opens it through
// Module.tamberStorageOpen. The page's settings put a kept copy back (newestKeptCopy,
// putBackKeptCopy).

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

/** Copies kept aside at most (KeyValueStorage::kMaxKeptCopies); the oldest go first. */
const MAX_KEPT = 5;

const isUnit = (n) => Number.isInteger(n) && n >= 0 && n <= 0xffff;

/** A string value's code units: a Uint16Array as flushes write them, a plain array of them (a
 *  copy put back by hand), or a string as earlier versions of the page did; null when the
 *  value holds none of these. */
function unitsOf(value) {
  if (value.u instanceof Uint16Array) return value.u;
  if (Array.isArray(value.u) && value.u.every(isUnit)) return Uint16Array.from(value.u);
  return typeof value.s === 'string' && value.u === undefined ? value.s : null;
}

/** True when the stored value is one the core can be handed. */
function readable(value) {
  if (!value || typeof value !== 'object') return false;
  if (value.k === 0) return Number.isInteger(value.i) && value.i === (value.i | 0);
  return value.k === 1 && unitsOf(value) !== null;
}

/** Copies the whole store, as it is, into "kept" under the time, dropping the oldest copies
 *  beyond MAX_KEPT: the game would take the entries it cannot read for absent and could
 *  write over them. Entries that stay unreadable from start to start are kept once, so they
 *  never push older copies out. */
function keepAside(db, entries, unreadable) {
  const reason = `${unreadable.length} stored entries are of a shape this page cannot read`;
  let fingerprint;
  try {
    fingerprint = JSON.stringify(unreadable.map((key) => [key, entries.values[entries.keys.indexOf(key)]]));
  } catch {
    fingerprint = new Date().toISOString();  // not text: kept every time rather than never
  }
  return new Promise((resolve, reject) => {
    const name = new Date().toISOString();
    const transaction = db.transaction('kept', 'readwrite');
    const kept = transaction.objectStore('kept');
    const copies = kept.getAll();
    let keptNow = false;
    copies.onsuccess = () => {
      if (copies.result.some((copy) => copy?.fingerprint === fingerprint)) return;
      kept.put({ reason, fingerprint, keys: entries.keys, values: entries.values }, name);
      keptNow = true;
      const names = kept.getAllKeys();
      names.onsuccess = () => {
        for (let i = 0; i + MAX_KEPT < names.result.length; i++) kept.delete(names.result[i]);
      };
    };
    transaction.oncomplete = () => {
      if (keptNow) console.warn(`storage: ${reason}; the stored entries are kept in IndexedDB tamber/kept as "${name}"`);
      resolve();
    };
    transaction.onabort = () => reject(transaction.error);
  });
}

function hand(Module, key, value) {
  const units = value.k === 1 ? unitsOf(value) : '';
  const pointer = Module._tamber_storage_scratch(key.length + units.length);
  const heap = Module.HEAPU16;  // fetched after the call, which may have grown the memory
  const at = pointer >> 1;
  for (let i = 0; i < key.length; ++i) heap[at + i] = key.charCodeAt(i);
  if (typeof units === 'string') {
    for (let i = 0; i < units.length; ++i) heap[at + key.length + i] = units.charCodeAt(i);
  } else {
    heap.set(units, at + key.length);
  }
  Module._tamber_storage_preload(pointer, key.length, value.k, value.k === 0 ? value.i : 0, pointer + 2 * key.length, units.length);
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

/// Opens the database and reads every entry: started as early as the page may (once its tab
/// holds the game), before the module is there to take them. Resolves with the opened database
/// and the entries, or with the error that kept them from being read.
export async function readStoredEntries() {
  let opened;
  try {
    opened = await openForPreload();
    return { opened, entries: await readAll(opened.db) };
  } catch (error) {
    opened?.db.close();
    return { error };
  }
}

/// Resolves with the number of entries handed over (`read`, from readStoredEntries, when the
/// page started reading earlier). When IndexedDB cannot be read the store starts empty and
/// saves nothing, which the page shows, rather than keeping the game from starting or writing
/// over what it could not read.
export async function tamberStoragePreload(Module, read = readStoredEntries()) {
  Module.tamberStorageOpen = openDatabase;
  Module.tamberStorageTrouble = '';
  const result = await read;
  if ('error' in result) {
    Module.tamberStorageReadOnly = Module.tamberStorageTrouble = 'the saved game cannot be read (' + result.error + ')';
    console.error('storage: ' + Module.tamberStorageReadOnly + '; progress is not saved');
    return 0;
  }
  const { opened, entries } = result;
  let count = 0;
  const unreadable = [];
  entries.keys.forEach((key, n) => {
    const value = entries.values[n];
    if (typeof key !== 'string') return;  // never one of the game's keys, so never written over
    if (!readable(value)) {
      unreadable.push(key);
      return;
    }
    hand(Module, key, value);
    ++count;
  });
  if (unreadable.length && !opened.readOnly) {
    try {
      await keepAside(opened.db, entries, unreadable);
    } catch (error) {
      // Without a copy the game must not write over them.
      opened.readOnly = 'stored entries this page cannot read could not be kept aside (' + error + ')';
    }
  }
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

/** Runs `work(transaction)` in one transaction over `stores` of the database and resolves with
 *  what it left in `result.value`. */
async function inTransaction(stores, mode, work) {
  const db = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(stores, mode);
      const result = { value: null };
      work(transaction, result);
      transaction.oncomplete = () => resolve(result.value);
      transaction.onabort = () => reject(transaction.error ?? result.error);
    });
  } finally {
    db.close();
  }
}

/** The newest copy in "kept" as {name, reason}; null when none is kept. */
export function newestKeptCopy() {
  return inTransaction(['kept'], 'readonly', (transaction, result) => {
    const kept = transaction.objectStore('kept');
    const names = kept.getAllKeys();
    names.onsuccess = () => {
      const name = names.result[names.result.length - 1];
      if (name === undefined) return;
      const copy = kept.get(name);
      copy.onsuccess = () => { result.value = { name, reason: String(copy.result?.reason ?? '') }; };
    };
  });
}

/** Puts the kept copy `name` back as the stored entries. In the same transaction the entries it
 *  replaces become a copy of their own first (so putting back can be undone too) and the copy put
 *  back leaves "kept". The game must no longer save: its next write would undo this. */
export function putBackKeptCopy(name) {
  return inTransaction(['kv', 'kept'], 'readwrite', (transaction, result) => {
    const kv = transaction.objectStore('kv');
    const kept = transaction.objectStore('kept');
    const copy = kept.get(name);
    const keys = kv.getAllKeys();
    const values = kv.getAll();
    copy.onsuccess = () => {
      const c = copy.result;
      if (!c || !Array.isArray(c.keys) || !Array.isArray(c.values) || c.keys.length !== c.values.length) {
        result.error = new Error(`the kept copy "${name}" holds no entries`);
        transaction.abort();
        return;
      }
      values.onsuccess = () => {
        kept.put({ reason: `replaced by putting back "${name}"`, keys: keys.result, values: values.result }, new Date().toISOString());
        kept.delete(name);
        kv.clear();
        c.keys.forEach((key, i) => kv.put(c.values[i], key));
        const names = kept.getAllKeys();
        names.onsuccess = () => {
          for (let i = 0; i + MAX_KEPT < names.result.length; i++) kept.delete(names.result[i]);
        };
      };
    };
  });
}
