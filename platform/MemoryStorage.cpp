/*
 * Reads look through two layers: the writes pending since the last flush, then the committed rows.
 * Setters and deletes touch only the pending layer; Flush folds it into the committed one,
 * clearing that first when a DeleteAll is pending. KeepAside copies committed rows only, and
 * SimulateCrash drops the pending layer.
 */
#include "platform/MemoryStorage.h"

#include <algorithm>

namespace platform {

const StoredValue* MemoryStorage::Find(const std::u16string& key) const {
    // A pending entry decides alone, even when it is a nullopt delete, so a deleted key does not
    // fall through to its committed value.
    if (auto write = pending.writes.find(key); write != pending.writes.end()) {
        return write->second ? &*write->second : nullptr;
    }
    return pending.deleteAll ? nullptr : FindCommitted(key);
}

const StoredValue* MemoryStorage::FindCommitted(const std::u16string& key) const {
    auto found = committed.find(key);
    return found == committed.end() ? nullptr : &found->second;
}

std::u16string MemoryStorage::GetString(const std::u16string& key, const std::u16string& fallback) {
    const StoredValue* value = Find(key);
    return value && value->kind == ValueKind::String ? value->stringValue : fallback;
}

int32_t MemoryStorage::GetInt(const std::u16string& key, int32_t fallback) {
    const StoredValue* value = Find(key);
    return value && value->kind == ValueKind::Int ? value->intValue : fallback;
}

void MemoryStorage::SetString(const std::u16string& key, const std::u16string& value) {
    pending.writes[key] = StoredValue::String(value);
}

void MemoryStorage::SetInt(const std::u16string& key, int32_t value) {
    pending.writes[key] = StoredValue::Int(value);
}

bool MemoryStorage::HasKey(const std::u16string& key) { return Find(key) != nullptr; }

void MemoryStorage::DeleteKey(const std::u16string& key) {
    // Once everything is to be cleared, a delete of a key never written since adds nothing.
    if (pending.deleteAll) {
        pending.writes.erase(key);
    } else {
        // The delete marker must stay until the flush: erasing the entry instead would let the
        // committed value show again.
        pending.writes[key] = std::nullopt;
    }
}

void MemoryStorage::DeleteAll() {
    // Earlier writes go now because a flush clears first and applies writes afterwards; left here,
    // they would survive the clear.
    pending.writes.clear();
    pending.deleteAll = true;
}

bool MemoryStorage::Flush() {
    if (flushFailing) {
        ++failedFlushCount;
        return false;
    }
    if (pending.deleteAll) committed.clear();
    for (auto& [key, value] : pending.writes) {
        if (value) {
            committed[key] = std::move(*value);
        } else {
            committed.erase(key);
        }
    }
    pending = {};
    ++flushCount;
    return true;
}

std::string MemoryStorage::LastError() const { return flushFailing ? "the storage refuses writes" : ""; }

std::string MemoryStorage::KeepAside(const std::string& reason) {
    if (keepAsideFailing) return {};
    if (kept.size() >= static_cast<size_t>(kMaxKeptCopies)) kept.erase(kept.begin());
    // Numbering runs on past dropped copies: after six successful calls the list holds kept-2 to
    // kept-6.
    kept.push_back({"kept-" + std::to_string(++keptSoFar), reason, committed});
    return kept.back().name;
}

std::vector<std::u16string> MemoryStorage::Keys() const {
    std::vector<std::u16string> keys;
    if (!pending.deleteAll) {
        for (const auto& entry : committed) {
            // Keys with a pending entry are left to the second loop, which adds them once if
            // written and skips them if deleted.
            if (!pending.writes.count(entry.first)) keys.push_back(entry.first);
        }
    }
    for (const auto& [key, value] : pending.writes) {
        if (value) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void MemoryStorage::LoadCommitted(const std::u16string& key, StoredValue value) {
    committed[key] = std::move(value);
}

void MemoryStorage::SimulateCrash() { pending = {}; }

}  // namespace platform
