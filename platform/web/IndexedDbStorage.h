#pragma once

#include <cstdint>
#include <string>

#include "platform/KeyValueStorage.h"
#include "platform/MemoryStorage.h"

namespace platform {

/// Key-value storage in the browser's IndexedDB (database "tamber", object store "kv"; copies
/// kept aside in "kept").
///
/// IndexedDB only answers asynchronously, so the whole store is read before the core starts:
/// the front end awaits `tamberStoragePreload(Module)` from platform/web/storagePreload.mjs,
/// which hands every entry to the exported `tamber_storage_preload`. The first IndexedDbStorage
/// constructed takes those entries over; reads are then served from memory. Each Flush hands
/// the changed keys to IndexedDbStorage.js (link with --js-library), which writes them as one
/// readwrite transaction; changes flushed while a transaction runs are merged into the next.
///
/// Code units cross between C++ and JS as uint16 arrays in module memory, never as UTF-8,
/// which would damage lone surrogates. In IndexedDB a key is the JS string of its code units
/// and a value is {k: 0, i: int} or {k: 1, u: Uint16Array of the code units} ({k: 1, s: string}
/// from earlier versions still reads).
class IndexedDbStorage final : public KeyValueStorage {
public:
    /// Takes over the entries preloaded so far.
    IndexedDbStorage();

    std::u16string GetString(const std::u16string& key, const std::u16string& fallback = {}) override;
    int32_t GetInt(const std::u16string& key, int32_t fallback = 0) override;
    void SetString(const std::u16string& key, const std::u16string& value) override;
    void SetInt(const std::u16string& key, int32_t value) override;
    bool HasKey(const std::u16string& key) override;
    void DeleteKey(const std::u16string& key) override;
    void DeleteAll() override;
    /// Hands the changes to IndexedDB; they are durable once their transaction completes. False
    /// when the last transaction failed: IndexedDB keeps those changes and retries them merged
    /// with these at the next flush.
    bool Flush() override;
    /// Why saves fail (a newer build's database, a refused transaction); empty while they work.
    std::string LastError() const override;
    /// Asks for a copy of every stored entry, as IndexedDB holds it, to be put into "kept" in the
    /// same transaction as the next flush and before its writes: the overwrite cannot land
    /// without the copy. Returns the copy's name (its UTC time); empty when this page may not
    /// write at all (the database belongs to a newer build).
    std::string KeepAside(const std::string& reason) override;

private:
    MemoryStorage cache;  // the store as IndexedDB holds it plus the writes not yet flushed
};

}  // namespace platform

extern "C" {
/// A buffer of at least `units` code units in module memory, for the preload to copy into.
uint16_t* tamber_storage_scratch(int32_t units);
/// Adds one stored entry read from IndexedDB; kind 0 is an int, 1 a string.
void tamber_storage_preload(const uint16_t* key, int32_t keyLength, int32_t kind, int32_t intValue,
                            const uint16_t* value, int32_t valueLength);
}
