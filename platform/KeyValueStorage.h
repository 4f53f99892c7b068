#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Persistent key-value storage of the device: UTF-16 string keys, UTF-16 string or 32-bit
/// int values. Keys and values are arbitrary code unit sequences (lone surrogates included)
/// and come back exactly as given. Writes are visible to reads at once and become durable
/// only at the next Flush, which commits them all or none.
class KeyValueStorage {
public:
    /// Copies of damaged rows a device keeps at most; the oldest goes first.
    static constexpr int kMaxKeptCopies = 5;

    virtual ~KeyValueStorage() = default;

    /// The string stored under the key, or `fallback` when there is none (or it holds an int).
    virtual std::u16string GetString(const std::u16string& key, const std::u16string& fallback = {}) = 0;
    /// The int stored under the key, or `fallback` when there is none (or it holds a string).
    virtual int32_t GetInt(const std::u16string& key, int32_t fallback = 0) = 0;
    /// Stores a string, replacing any value of the key.
    virtual void SetString(const std::u16string& key, const std::u16string& value) = 0;
    /// Stores an int, replacing any value of the key.
    virtual void SetInt(const std::u16string& key, int32_t value) = 0;
    /// True when the key holds a value of either kind.
    virtual bool HasKey(const std::u16string& key) = 0;
    /// Removes the key; nothing happens when it is absent.
    virtual void DeleteKey(const std::u16string& key) = 0;
    /// Removes every key.
    virtual void DeleteAll() = 0;
    /// Makes every write so far durable as one transaction. False when the device refused it;
    /// the writes then stay pending for the next flush.
    virtual bool Flush() = 0;
    /// Why the last failed Flush or KeepAside failed, in plain words; empty when unknown.
    virtual std::string LastError() const { return {}; }

    /// Keeps a durable copy of the rows as last flushed, beside them and never read by the game,
    /// before a flush overwrites rows that failed verification; `reason` says what failed. Keeps
    /// at most a few copies, dropping the oldest. Returns the copy's name (naming its time), or
    /// empty when none was kept: the caller must then not overwrite the damaged rows. A device
    /// that cannot keep copies keeps none, so damaged rows are never written over there.
    virtual std::string KeepAside(const std::string& reason) {
        (void)reason;
        return {};
    }

    /// Where the preference store keeps the second copy of its record: a storage that damage to
    /// this one does not reach (a file of its own), or this one. The store flushes it itself.
    virtual KeyValueStorage& SecondCopy() { return *this; }
};

}  // namespace platform
