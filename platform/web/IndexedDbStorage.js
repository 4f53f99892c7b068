// IndexedDB side of platform::IndexedDbStorage; link with --js-library.
// Each flush becomes one readwrite transaction; changes flushed while one runs are merged and
// written by the next, which starts when the running one completes.

mergeInto(LibraryManager.library, {
  $TamberStorage: {
    db: null,
    busy: false,      // a transaction (or the opening of the database) is running
    failed: false,    // the last transaction was aborted; its changes are queued again
    queued: null,     // {deleteAll, writes: Map(key -> value or null)} not yet in a transaction

    // Folds `later` over `earlier`: a later delete-all drops every earlier change.
    merge: function(earlier, later) {
      if (!earlier || later.deleteAll) return later;
      later.writes.forEach(function(value, key) { earlier.writes.set(key, value); });
      return earlier;
    },

    text: function(start, length) {
      var parts = [];
      for (var i = 0; i < length; i += 8192) {
        var end = start + Math.min(length, i + 8192);
        parts.push(String.fromCharCode.apply(null, HEAPU16.subarray(start + i, end)));
      }
      return parts.join('');
    },

    // Reads the packed change list written by PackChanges in IndexedDbStorage.cpp.
    unpack: function(at, units) {
      var end = at + units;
      var word = function() { var w = HEAPU16[at] | (HEAPU16[at + 1] << 16); at += 2; return w; };
      var batch = {deleteAll: HEAPU16[at++] !== 0, writes: new Map()};
      while (at < end) {
        var op = HEAPU16[at++];
        var keyLength = word() >>> 0;
        var key = TamberStorage.text(at, keyLength);
        at += keyLength;
        if (op === 0) {
          batch.writes.set(key, null);
        } else if (op === 1) {
          batch.writes.set(key, {k: 0, i: word()});
        } else {
          var length = word() >>> 0;
          // A copy of the code units: far cheaper than building a JS string of the record's
          // tens of thousands of units at every autosave, and lossless for lone surrogates.
          batch.writes.set(key, {k: 1, u: HEAPU16.slice(at, at + length)});
          at += length;
        }
      }
      return batch;
    },

    open: function() {
      TamberStorage.busy = true;
      var request = indexedDB.open('tamber', 1);
      request.onupgradeneeded = function() { request.result.createObjectStore('kv'); };
      request.onsuccess = function() {
        TamberStorage.db = request.result;
        TamberStorage.db.onversionchange = function() { TamberStorage.db.close(); TamberStorage.db = null; };
        TamberStorage.busy = false;
        TamberStorage.run();
      };
      request.onerror = function() {
        console.error('storage: cannot open IndexedDB: ' + request.error);
        TamberStorage.busy = false;
        TamberStorage.failed = true;
      };
    },

    run: function() {
      if (TamberStorage.busy || !TamberStorage.queued) return;
      if (!TamberStorage.db && Module['tamberStorageDb']) TamberStorage.db = Module['tamberStorageDb'];
      if (!TamberStorage.db) return TamberStorage.open();
      var batch = TamberStorage.queued;
      TamberStorage.queued = null;
      var transaction;
      try {
        transaction = TamberStorage.db.transaction('kv', 'readwrite', {durability: 'relaxed'});
        var store = transaction.objectStore('kv');
        if (batch.deleteAll) store.clear();
        batch.writes.forEach(function(value, key) {
          if (value === null) store.delete(key); else store.put(value, key);
        });
      } catch (e) {
        // The connection is gone (closed for an upgrade, or by the browser): reopen next time.
        if (transaction) try { transaction.abort(); } catch (ignored) {}
        TamberStorage.db = null;
        Module['tamberStorageDb'] = null;
        return TamberStorage.fail(batch, e);
      }
      TamberStorage.busy = true;
      transaction.oncomplete = function() {
        TamberStorage.busy = false;
        TamberStorage.failed = false;
        TamberStorage.run();
      };
      transaction.onabort = function() {
        TamberStorage.busy = false;
        TamberStorage.fail(batch, transaction.error);
      };
    },

    // Keeps the changes of a failed transaction under the newer ones; the next flush retries.
    fail: function(batch, error) {
      console.error('storage: IndexedDB transaction failed: ' + error);
      TamberStorage.failed = true;
      TamberStorage.queued = TamberStorage.merge(batch, TamberStorage.queued || {deleteAll: false, writes: new Map()});
    },
  },

  tamber_storage_commit__deps: ['$TamberStorage'],
  tamber_storage_commit: function(changes, units) {
    var lastSucceeded = !TamberStorage.failed;
    var batch = TamberStorage.unpack(changes >> 1, units);
    TamberStorage.queued = TamberStorage.merge(TamberStorage.queued, batch);
    TamberStorage.run();
    return lastSucceeded ? 1 : 0;
  },
});
