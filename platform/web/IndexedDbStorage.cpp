#include "platform/web/IndexedDbStorage.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

extern "C" {
// From IndexedDbStorage.js: queues the packed changes for one transaction; 0 when the last
// transaction failed.
int32_t tamber_storage_commit(const uint16_t* changes, int32_t units);
// Queues a copy of the stored entries for the next transaction; 0 when this page may not write.
int32_t tamber_storage_keep_aside(const char* name, const char* reason, int32_t maxCopies);
// Why saves fail, as UTF-8 from malloc (the caller frees it), or null while they work.
char* tamber_storage_trouble();
}

namespace platform {

namespace {

// Entries read by the preload before the storage object exists.
MemoryStorage& Preloaded() {
    static MemoryStorage preloaded;
    return preloaded;
}

// Packed change list for tamber_storage_commit, in uint16 units:
//   deleteAll flag, then per change: op (0 delete, 1 int, 2 string), key length (2 units,
//   low first), key units, then an int (2 units) or a string length (2 units) and its units.
enum : char16_t { OP_DELETE = 0, OP_INT = 1, OP_STRING = 2 };

void PutWord(std::u16string& out, uint32_t word) {
    out += char16_t(word & 0xFFFF);
    out += char16_t(word >> 16);
}

void PutUnits(std::u16string& out, const std::u16string& units) {
    PutWord(out, uint32_t(units.size()));
    out += units;
}

// Writes only what differs from IndexedDB: an autosave mostly rewrites unchanged chunks.
std::u16string PackChanges(const MemoryStorage& cache) {
    const PendingWrites& pending = cache.Pending();
    std::u16string out(1, char16_t(pending.deleteAll));
    for (const auto& [key, value] : pending.writes) {
        const StoredValue* old = cache.FindCommitted(key);
        if (value && !pending.deleteAll && old && *old == *value) continue;
        out += char16_t(!value ? OP_DELETE : value->kind == ValueKind::Int ? OP_INT : OP_STRING);
        PutUnits(out, key);
        if (!value) continue;
        if (value->kind == ValueKind::Int) {
            PutWord(out, uint32_t(value->intValue));
        } else {
            PutUnits(out, value->stringValue);
        }
    }
    return out;
}

// "2026-12-24T11:22:13.123Z": names sort as their times do.
std::string KeptName() {
    using std::chrono::system_clock;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[24];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char name[32];
    std::snprintf(name, sizeof name, "%s.%03dZ", stamp, static_cast<int>(ms));
    return name;
}

}  // namespace

IndexedDbStorage::IndexedDbStorage() : cache(std::exchange(Preloaded(), MemoryStorage())) {}

std::u16string IndexedDbStorage::GetString(const std::u16string& key, const std::u16string& fallback) {
    return cache.GetString(key, fallback);
}

int32_t IndexedDbStorage::GetInt(const std::u16string& key, int32_t fallback) {
    return cache.GetInt(key, fallback);
}

void IndexedDbStorage::SetString(const std::u16string& key, const std::u16string& value) {
    cache.SetString(key, value);
}

void IndexedDbStorage::SetInt(const std::u16string& key, int32_t value) { cache.SetInt(key, value); }

bool IndexedDbStorage::HasKey(const std::u16string& key) { return cache.HasKey(key); }

void IndexedDbStorage::DeleteKey(const std::u16string& key) { cache.DeleteKey(key); }

void IndexedDbStorage::DeleteAll() { cache.DeleteAll(); }

bool IndexedDbStorage::Flush() {
    if (cache.Pending().Empty()) return true;
    const std::u16string changes = PackChanges(cache);
    const bool lastSucceeded =
        tamber_storage_commit(reinterpret_cast<const uint16_t*>(changes.data()), int32_t(changes.size())) != 0;
    // JS has copied the changes and keeps them until IndexedDB took them.
    cache.Flush();
    return lastSucceeded;
}

std::string IndexedDbStorage::LastError() const {
    char* trouble = tamber_storage_trouble();
    if (!trouble) return {};
    std::string text = trouble;
    std::free(trouble);
    return text;
}

std::string IndexedDbStorage::KeepAside(const std::string& reason) {
    const std::string name = KeptName();
    if (tamber_storage_keep_aside(name.c_str(), reason.c_str(), kMaxKeptCopies) == 0) return {};
    return "\"" + name + "\" in IndexedDB tamber/kept";
}

}  // namespace platform

namespace {

std::u16string Units(const uint16_t* data, int32_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(data), size_t(length));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint16_t* tamber_storage_scratch(int32_t units) {
    static std::vector<uint16_t> scratch;
    if (scratch.size() < size_t(units) || scratch.empty()) scratch.resize(std::max<size_t>(size_t(units), 1));
    return scratch.data();
}

EMSCRIPTEN_KEEPALIVE void tamber_storage_preload(const uint16_t* key, int32_t keyLength, int32_t kind,
                                                 int32_t intValue, const uint16_t* value, int32_t valueLength) {
    using platform::StoredValue;
    platform::MemoryStorage& preloaded = platform::Preloaded();
    if (kind == int32_t(platform::ValueKind::Int)) {
        preloaded.LoadCommitted(Units(key, keyLength), StoredValue::Int(intValue));
    } else if (kind == int32_t(platform::ValueKind::String)) {
        preloaded.LoadCommitted(Units(key, keyLength), StoredValue::String(Units(value, valueLength)));
    }
}

}
