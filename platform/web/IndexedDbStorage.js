// IndexedDB side of platform::IndexedDbStorage; link with --js-library.
// Each flush becomes one readwrite transaction; changes flushed while one runs are merged and
// written by the next, which starts when the running one completes. The page's way out (hidden,
// leaving) writes at once instead: no later event may run to start the merged transaction.
// IndexedDB runs readwrite transactions over the same stores in the order they were created,
// so a transaction started beside a running one still lands after it.
//
// The database is opened through Module.tamberStorageOpen (storagePreload.mjs declares its
// name, version and stores). Module.tamberStorageTrouble says why progress is not being saved,
// empty while it is; the page shows it.

mergeInto(LibraryManager.library, {
  $TamberStorage__postset: "Module['tamberStorageWriteNow'] = function() { TamberStorage.run(true); };" +
    "Module['tamberStorageSettled'] = function() { return TamberStorage.settled(); };",
  $TamberStorage: {
    db: null,
    opening: false,
    running: [],      // transactions not yet complete, oldest first: {batch, transaction}
    failure: '',      // why the last transaction failed; '' once one completes
    // Changes not yet in a transaction: {deleteAll, keepAside: null or {name, reason, max},
    // writes: Map(key -> value or null)}.
    queued: null,
    waiting: [],      // settled() promises: {resolve, reject}

    // Resolves once every change handed over so far has landed; rejects when a write fails.
    settled: function() {
      return new Promise(function(resolve, reject) {
        TamberStorage.waiting.push({resolve: resolve, reject: reject});
        TamberStorage.settle('');
      });
    },

    settle: function(error) {
      if (!error && (TamberStorage.running.length || TamberStorage.queued)) return;
      TamberStorage.waiting.splice(0).forEach(function(w) { if (error) w.reject(new Error(error)); else w.resolve(); });
    },

    // A new batch: `later`'s changes over `earlier`'s. A later delete-all drops every earlier
    // write, but not a copy to keep aside, which is made before anything is written.
    merged: function(earlier, later) {
      if (!earlier) return later;
      if (!later) return earlier;
      var writes = new Map(later.deleteAll ? [] : earlier.writes);
      later.writes.forEach(function(value, key) { writes.set(key, value); });
      return {deleteAll: earlier.deleteAll || later.deleteAll, keepAside: earlier.keepAside || later.keepAside, writes: writes};
    },

    empty: function(batch) { return !batch.deleteAll && !batch.keepAside && batch.writes.size === 0; },

    readOnly: function() { return Module['tamberStorageReadOnly'] || ''; },

    report: function() {
      var trouble = TamberStorage.readOnly() || TamberStorage.failure;
      if (Module['tamberStorageTrouble'] !== trouble) Module['tamberStorageTrouble'] = trouble;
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
      var batch = {deleteAll: HEAPU16[at++] !== 0, keepAside: null, writes: new Map()};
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
      TamberStorage.opening = true;
      Module['tamberStorageOpen']().then(function(db) {
        TamberStorage.opening = false;
        TamberStorage.adopt(db);
        TamberStorage.run();
      }, function(error) {
        TamberStorage.opening = false;
        if (error && error.name === 'VersionError') {
          // A newer build took the database over while this page ran: its data is not ours to write.
          Module['tamberStorageReadOnly'] = 'the saved game belongs to a newer version of the game';
          TamberStorage.queued = null;
          console.error('storage: ' + Module['tamberStorageReadOnly'] + '; progress is not saved');
        } else {
          TamberStorage.failure = 'cannot open the browser storage: ' + error;
          console.error('storage: ' + TamberStorage.failure);
        }
        TamberStorage.report();
      });
    },

    // Another page upgrading the database (a newer build) asks this one to let go; the next
    // flush opens it again and learns whether it may still write.
    adopt: function(db) {
      db.onversionchange = function() { db.close(); if (TamberStorage.db === db) TamberStorage.db = null; };
      db.onclose = db.onversionchange;
      TamberStorage.db = db;
    },

    connection: function() {
      if (!TamberStorage.db && Module['tamberStorageDb']) {
        TamberStorage.adopt(Module['tamberStorageDb']);
        Module['tamberStorageDb'] = null;
      }
      return TamberStorage.db;
    },

    // Starts a transaction for the queued changes, unless one is running (then they wait for
    // it and are merged with later ones). `now` starts one at once, holding every change not
    // yet complete, so it stands whatever becomes of the running ones.
    run: function(now) {
      if (TamberStorage.readOnly() || !TamberStorage.queued || TamberStorage.opening) return;
      if (TamberStorage.running.length && !now) return;
      if (!TamberStorage.connection()) return TamberStorage.open();
      var batch = null;
      if (now) TamberStorage.running.forEach(function(r) { batch = TamberStorage.merged(batch, r.batch); });
      batch = TamberStorage.merged(batch, TamberStorage.queued);
      // Chromium drops a transaction still waiting behind another when the page goes away; the
      // running ones' changes are in this one, so they make way for it.
      if (now) TamberStorage.running.splice(0).forEach(function(r) {
        r.superseded = true;
        try { r.transaction.abort(); } catch (finished) {}
      });
      TamberStorage.queued = null;
      var transaction;
      try {
        transaction = TamberStorage.write(batch);
      } catch (e) {
        // The connection is gone (closed for an upgrade, or by the browser): reopen next time.
        TamberStorage.db = null;
        return TamberStorage.fail(batch, [], e);
      }
      // Ask for the commit at once: a page being left may not live to the end of this task.
      if (now && !batch.keepAside && transaction.commit) transaction.commit();
      var entry = {batch: batch, transaction: transaction, superseded: false};
      TamberStorage.running.push(entry);
      transaction.oncomplete = function() {
        if (entry.superseded) return;
        TamberStorage.running.splice(TamberStorage.running.indexOf(entry), 1);
        TamberStorage.failure = '';
        TamberStorage.report();
        TamberStorage.run();
        TamberStorage.settle('');
      };
      transaction.onabort = function() {
        if (entry.superseded) return;
        var at = TamberStorage.running.indexOf(entry);
        var later = TamberStorage.running.slice(at + 1).map(function(r) { return r.batch; });
        TamberStorage.running.splice(at, 1);
        TamberStorage.fail(batch, later, transaction.error);
      };
    },

    write: function(batch) {
      var transaction = TamberStorage.db.transaction(['kv', 'kept'], 'readwrite', {durability: 'relaxed'});
      try {
        var store = transaction.objectStore('kv');
        if (batch.keepAside) TamberStorage.keepAside(transaction, batch.keepAside);
        if (batch.deleteAll) store.clear();
        batch.writes.forEach(function(value, key) {
          if (value === null) store.delete(key); else store.put(value, key);
        });
      } catch (e) {
        try { transaction.abort(); } catch (ignored) {}
        throw e;
      }
      return transaction;
    },

    // Copies every stored entry, as it is before this transaction's writes, into "kept" under
    // the copy's name (its time, so names sort oldest first), and drops the oldest copies
    // beyond `max`. Requests on one store run in the order they were made, so the read below
    // sees the entries before the overwrite queued after it.
    keepAside: function(transaction, copy) {
      var store = transaction.objectStore('kv');
      var kept = transaction.objectStore('kept');
      var keys = store.getAllKeys();
      var values = store.getAll();
      values.onsuccess = function() {
        kept.put({reason: copy.reason, keys: keys.result, values: values.result}, copy.name);
        var names = kept.getAllKeys();
        names.onsuccess = function() {
          for (var i = 0; i + copy.max < names.result.length; i++) kept.delete(names.result[i]);
        };
      };
      transaction.addEventListener('complete', function() {
        console.warn('storage: the stored rows that did not verify are kept in IndexedDB tamber/kept as "' + copy.name + '"');
      });
    },

    // Queues the changes of a failed transaction again under every later one (those may fail
    // too, or have been built without them), so the next flush writes the newest of each key.
    fail: function(batch, later, error) {
      TamberStorage.failure = String(error && error.name ? error.name + ': ' + error.message : error);
      console.error('storage: IndexedDB transaction failed: ' + TamberStorage.failure);
      TamberStorage.report();
      later.forEach(function(b) { batch = TamberStorage.merged(batch, b); });
      TamberStorage.queued = TamberStorage.merged(batch, TamberStorage.queued);
      TamberStorage.settle(TamberStorage.failure);
    },
  },

  tamber_storage_keep_aside__deps: ['$TamberStorage'],
  tamber_storage_keep_aside: function(name, reason, max) {
    if (TamberStorage.readOnly()) return 0;
    var copy = {name: UTF8ToString(name), reason: UTF8ToString(reason), max: max};
    TamberStorage.queued = TamberStorage.merged(TamberStorage.queued, {deleteAll: false, keepAside: copy, writes: new Map()});
    return 1;
  },

  tamber_storage_trouble__deps: ['$TamberStorage', 'malloc'],
  tamber_storage_trouble: function() {
    var trouble = TamberStorage.readOnly() || TamberStorage.failure;
    if (!trouble) return 0;
    var size = lengthBytesUTF8(trouble) + 1;
    var text = _malloc(size);
    stringToUTF8(trouble, text, size);
    return text;
  },

  tamber_storage_commit__deps: ['$TamberStorage'],
  tamber_storage_commit: function(changes, units) {
    var saving = !TamberStorage.readOnly() && !TamberStorage.failure;
    var batch = TamberStorage.unpack(changes >> 1, units);
    if (!TamberStorage.readOnly() && !TamberStorage.empty(batch)) {
      TamberStorage.queued = TamberStorage.merged(TamberStorage.queued, batch);
      TamberStorage.run();
    }
    return saving ? 1 : 0;
  },
});
