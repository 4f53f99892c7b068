#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class KeyValueStorage;
}

/// The typed, checksummed preference store through which all state is kept between runs.
/// Values live in an in-memory entry bank, each guarded by an MD5 checksum entry; Save writes
/// the whole bank as one checksummed, scrambled record cut into chunks of the device storage.
/// The bank belongs to the current engine::Runtime and is loaded lazily at the first access.
class PlayerPrefsPro {
public:
    static void SetInt(const std::string& key, int32_t value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void SetString(const std::string& key, const std::string& value);
    /// SetString of the parts one after the other, for a long text written again and again with
    /// few of its parts changed (the game record): a part the same as the same-numbered part of
    /// the entry's last write is not escaped again. The entry and the stored bytes are those of
    /// SetString of the joined text.
    static void SetString(const std::string& key, std::span<const std::string_view> parts);
    /// The stored string; a damaged entry reads as no string, which is returned as empty.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    /// True when a value of any kind is stored under the key (a damaged one included).
    static bool HasKey(const std::string& key);
    /// Writes the whole bank to the device storage and flushes it. Rows of the device that
    /// failed verification are first kept aside by the device (KeyValueStorage::KeepAside);
    /// when it cannot keep them, nothing is written and the save counts as failed.
    static void Save();

    /// How the saves of this runtime have fared; the first failure of a run of failures and
    /// the recovery from it are logged as warnings.
    struct SaveHealth {
        int64_t errors = 0;                 ///< saves that did not reach the device
        std::optional<double> lastSavedAt;  ///< game time of the last save whose flush succeeded
        bool lastFailed = false;            ///< the latest save did not reach the device
        int64_t failingFor = 0;             ///< saves failed since the last one that succeeded
    };
    static SaveHealth Health();
    /// Deletes every key of the application from the device storage and empties the bank.
    static void DeleteAll();

    /// Keeps the bank in memory alone (true): Save writes nothing to the device storage and
    /// entries carry no checksum, as nothing outside the process can change them. For hosts that
    /// read a game's results, never its storage; a stored record is still read at the first access.
    static void KeepInMemory(bool inMemory);
    static bool KeptInMemory();

    /// The record keys K1 and K2 (a setting: every build reading the same data must agree).
    static void Configure(int32_t k1, int32_t k2);
    static constexpr int32_t kDefaultK1 = 58213;
    static constexpr int32_t kDefaultK2 = 90417;

    // --- inspection, for the save tools and tests ------------------------------------------
    /// One bank row: entry name and entry text (UTF-16 as stored).
    struct Row {
        std::u16string name;
        std::u16string text;
    };
    /// The rows in bank order (loads first).
    static std::vector<Row> Rows();
    static bool IsLoaded();
    static size_t Capacity();

    // --- the stored layout, shared with the save tools ----------------------------------------
    /// The scramble: each code unit XOR (k + (i mod 99) + 1), low 16 bits; its own inverse.
    static std::u16string Scramble(std::u16string_view text, int32_t k);
    static std::u16string HeaderKey(int32_t k2);
    static std::u16string ChunkKey(int n, int32_t k1);
    /// Where the second copy of the record lies (KeyValueStorage::SecondCopy): the same header
    /// and chunks, written every few seconds, read when the first copy fails verification or is
    /// gone. Builds that do not know it leave these keys alone.
    static std::u16string SecondHeaderKey(int32_t k2);
    static std::u16string SecondChunkKey(int n, int32_t k1);
    static constexpr size_t kChunkLength = 10000;
    /// The separators of the stored texts, for the store, the save tools and the tests alike.
    struct Layout {
        /// In an entry's text, between its name and its value.
        static constexpr std::u16string_view kValueSeparator = u"<\u00A6\u00A7\u00A6>";
        /// Between the record and its checksum.
        static constexpr std::u16string_view kBodySeparator = u"<\u00A6%\u00A6>";
        /// After the record's last chunk.
        static constexpr std::u16string_view kTerminator = u"<\u00A6@\u00A6>";
    };
};
