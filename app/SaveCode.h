#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Game.h"
#include "engine/Json.h"
#include "game/state/GameData.h"

namespace platform {
class KeyValueStorage;
}

namespace app {

/// One value of the preference store as a save code carries it.
struct SaveEntry {
    std::string kind;  ///< the store's type tag: "int", "flo" or "str"
    std::string key;
    engine::json::Value value;  ///< an integer, a number or a string, by kind
};

/// What a save code holds, checked: the store's values and the game record read from them.
struct SaveContents {
    std::vector<SaveEntry> entries;  ///< in the stored record's order
    Tamber::GameData record;         ///< the "GameData" entry over the shipped default record

    /// The few figures a player recognises their progress by, as one JSON object: money,
    /// floor, floors owned, skins owned, level, entries.
    std::string SummaryJson() const;
    /// The same in one line of words.
    std::string SummaryText() const;
};

/// Reading a save code: its contents, or why it was refused.
struct SaveCodeRead {
    std::optional<SaveContents> contents;
    std::string error;  ///< a sentence for the player; empty when read
};

/// A player's progress as a text to carry to another device: the preference store's values,
/// compressed, behind a format version and a checksum, in the URL-safe base64 alphabet after
/// the prefix "TAMBER-". Both hosts read and write codes through this one class.
///
/// Bytes: the version, the compressed JSON of the values ({"int": {...}, "flo": {...},
/// "str": {...}}), then the first four bytes of the MD5 of all before them. Every version keeps
/// the checksum last, so a damaged code is told from a newer one before anything else is read.
class SaveCode {
public:
    static constexpr int kVersion = 1;
    static constexpr std::string_view kPrefix = "TAMBER-";
    /// Longest code text accepted, and most bytes its values may unpack to: well above a real
    /// save (about 2,000 characters), far below what could hurt the page.
    static constexpr size_t kMaxCodeLength = 64 * 1024;
    static constexpr size_t kMaxUnpacked = 256 * 1024;

    /// The code of the record stored in `storage`; throws std::runtime_error when there is no
    /// record or it does not verify (a code is only made of progress the game would read).
    static std::string Export(platform::KeyValueStorage& storage, StoreKeys keys);
    /// The code of these values (the game record among them as "GameData" text), saying it is
    /// of format `version` (another one only to test how codes of other builds are met).
    static std::string Encode(const std::vector<SaveEntry>& entries, int version = kVersion);

    /// The code text of raw format bytes (the version, then the packed values), checksum added;
    /// what Encode ends with, and a way for the fuzzer to reach past the checksum.
    static std::string FromBytes(std::string bytes);

    /// Checks a code completely (characters, checksum, version, the values and their kinds,
    /// and the game record by the bounds of a stored one) over the shipped `defaults`. White
    /// space in it (a code wrapped by a mail or a chat) is ignored.
    static SaveCodeRead Read(std::string_view text, const Tamber::GameData& defaults);

    /// Replaces the preference store's record in `storage` by the contents and flushes. The
    /// record it replaces is kept aside first (KeyValueStorage::KeepAside), so an import can be
    /// undone; the storage's plain keys (the install's own ids and timers) stay. Returns the
    /// kept copy's name, empty when there was no record to keep. Throws std::runtime_error when
    /// the copy cannot be kept (having changed nothing) and when the flush fails.
    static std::string Import(platform::KeyValueStorage& storage, StoreKeys keys,
                              const SaveContents& contents);
};

}  // namespace app
