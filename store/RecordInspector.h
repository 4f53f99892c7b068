#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class KeyValueStorage;
}

/// One entry of a stored record: a value entry with what its checksum entry says of it.
struct RecordEntry {
    std::string name;       ///< entry name, e.g. "int$SoundOn"
    std::string key;        ///< the caller's key, e.g. "SoundOn"
    std::string kind;       ///< the type tag: "int", "str", "flo" (or another tag found)
    std::string value;      ///< the value as text: a number's digits, a string's contents
    std::string valueJson;  ///< the value as JSON (a number or a quoted string); empty when unreadable
    bool checksumOk = false;
};

/// What the device storage holds of the preference store's record, and every way in which it
/// differs from what the store writes.
struct RecordReport {
    bool present = false;                ///< a header or a first chunk is stored
    long long chunkCount = 0;            ///< the count the header names
    int staleChunks = 0;                 ///< chunks past the count, left by an earlier longer save
    std::vector<RecordEntry> entries;    ///< value entries in bank order
    std::vector<std::string> problems;   ///< each fault found, in plain words
    std::vector<std::string> plainKeys;  ///< storage keys that are not part of the record

    bool Ok() const { return problems.empty(); }
};

/// Decodes and checks the stored record of the preference store without changing the storage:
/// the header's checksum and chunk count, the chunks, the terminator, the body's checksum and
/// each entry's checksum, key and separator. Used by the save tools.
class RecordInspector {
public:
    /// Inspects the record stored under the keys K1 and K2.
    static RecordReport Inspect(platform::KeyValueStorage& storage, int32_t k1, int32_t k2);
    /// As Inspect, also naming each of `allKeys` (every key of the storage) that the record does not use.
    static RecordReport Inspect(platform::KeyValueStorage& storage, int32_t k1, int32_t k2,
                                const std::vector<std::u16string>& allKeys);
};
