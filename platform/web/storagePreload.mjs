// Reads the whole IndexedDB store into platform::IndexedDbStorage before the core starts.
// Needs the module's exported _tamber_storage_scratch, _tamber_storage_preload and HEAPU16.

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('tamber', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function readAll(db) {
  return new Promise((resolve, reject) => {
    const transaction = db.transaction('kv', 'readonly');
    const store = transaction.objectStore('kv');
    const keys = store.getAllKeys();
    const values = store.getAll();
    transaction.oncomplete = () => resolve({keys: keys.result, values: values.result});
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

/// Resolves with the number of entries handed over. When IndexedDB cannot be used the store
/// starts empty (and its flushes fail) rather than keeping the game from starting.
export async function tamberStoragePreload(Module) {
  let db;
  let entries;
  try {
    db = await openDatabase();
    entries = await readAll(db);
  } catch (error) {
    console.error('storage: cannot read IndexedDB: ' + error);
    return 0;
  }
  let count = 0;
  entries.keys.forEach((key, n) => {
    const value = entries.values[n];
    if (typeof key !== 'string' || !value || (value.k !== 0 && value.k !== 1)) return;
    hand(Module, key, value);
    ++count;
  });
  db.onversionchange = () => { db.close(); Module.tamberStorageDb = null; };
  Module.tamberStorageDb = db;  // reused by IndexedDbStorage.js for the flushes
  return count;
}
