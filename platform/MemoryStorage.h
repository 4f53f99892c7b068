#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyValueStorage.h"

namespace platform {

/// Kind of a stored value; the numbers are the ones written to the device.
enum class ValueKind : int32_t { Int = 0, String = 1 };

/// One value of the storage: an int or a string.
struct StoredValue {
    ValueKind kind = ValueKind::Int;
    int32_t intValue = 0;        // when kind is Int
    std::u16string stringValue;  // when kind is String

    static StoredValue Int(int32_t value) { return {ValueKind::Int, value, {}}; }
    static StoredValue String(std::u16string value) { return {ValueKind::String, 0, std::move(value)}; }
    bool operator==(const StoredValue& other) const = default;
};

/// Writes made since the last flush, in the order a flush applies them.
struct PendingWrites {
    bool deleteAll = false;                                         // first, clear every key
    std::map<std::u16string, std::optional<StoredValue>> writes;    // then these; nullopt deletes

    bool Empty() const { return !deleteAll && writes.empty(); }
};

/// Key-value storage held in memory: committed values plus the writes pending since the last
/// flush. Tests use it as the device storage (with crash simulation); the device storages use
/// it as their read cache and write buffer.
class MemoryStorage final : public KeyValueStorage {
public:
    std::u16string GetString(const std::u16string& key, const std::u16string& fallback = {}) override;
    int32_t GetInt(const std::u16string& key, int32_t fallback = 0) override;
    void SetString(const std::u16string& key, const std::u16string& value) override;
    void SetInt(const std::u16string& key, int32_t value) override;
    bool HasKey(const std::u16string& key) override;
    void DeleteKey(const std::u16string& key) override;
    void DeleteAll() override;
    /// Commits the pending writes; false (keeping them pending) while SetFlushFailing is on.
    bool Flush() override;
    std::string LastError() const override;
    /// Copies the committed rows into KeptCopies under "kept-N"; refused while SetKeepAsideFailing is on.
    std::string KeepAside(const std::string& reason) override;

    /// The value a read sees now, pending writes included; nullptr when the key is absent.
    const StoredValue* Find(const std::u16string& key) const;
    /// The committed value, ignoring pending writes; nullptr when there is none.
    const StoredValue* FindCommitted(const std::u16string& key) const;
    /// Every key a read sees now, in code unit order.
    std::vector<std::u16string> Keys() const;
    /// Writes made since the last successful flush.
    const PendingWrites& Pending() const { return pending; }
    /// Puts a value straight into the committed state, as loaded from the device.
    void LoadCommitted(const std::u16string& key, StoredValue value);

    /// A copy kept by KeepAside: its name, why it was kept and the committed rows it holds.
    struct KeptCopy {
        std::string name;
        std::string reason;
        std::map<std::u16string, StoredValue> rows;
    };
    /// The copies kept, oldest first, at most kMaxKeptCopies.
    const std::vector<KeptCopy>& KeptCopies() const { return kept; }
    /// Makes every following KeepAside fail (true) or succeed again (false).
    void SetKeepAsideFailing(bool failing) { keepAsideFailing = failing; }

    /// Drops every write not flushed, as a process killed before its next flush would.
    void SimulateCrash();
    /// Makes every following Flush fail (true) or succeed again (false).
    void SetFlushFailing(bool failing) { flushFailing = failing; }
    /// Successful flushes so far.
    int FlushCount() const { return flushCount; }
    /// Flushes refused while SetFlushFailing was on.
    int FailedFlushCount() const { return failedFlushCount; }

private:
    std::map<std::u16string, StoredValue> committed;
    PendingWrites pending;
    std::vector<KeptCopy> kept;
    int keptSoFar = 0;
    bool flushFailing = false;
    bool keepAsideFailing = false;
    int flushCount = 0;
    int failedFlushCount = 0;
};

}  // namespace platform
