/*
 * Turns stored progress into a text code and back. Encode groups entries by kind into JSON and
 * packs it behind a version byte; FromBytes adds a checksum, the base64 form and the prefix. Read
 * undoes these layers in reverse and stops at the first fault with a sentence for the player.
 * Export feeds Encode from a stored record that verifies, and Import writes entries as store rows
 * after keeping any present record aside. Faults in a code come back as values, whereas trouble
 * with the storage is thrown.
 */
#include "app/SaveCode.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/Deflate.h"
#include "engine/JsonRecord.h"
#include "engine/RuntimeApi.h"
#include "game/state/SaveManager.h"
#include "platform/Md5.h"
#include "platform/MemoryStorage.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"
#include "store/RecordInspector.h"

namespace app {

namespace {

// FromBytes and Read both go by this length, so changing it makes codes already handed out
// unreadable.
constexpr size_t kChecksumBytes = 4;
constexpr const char* kRecordKey = "GameData";
constexpr const char* kLevelKey = "CurrentLevel";
// Entries refuses any other kind. RecordRows relies on that, as it stores whatever is neither
// "int" nor "flo" as a string.
constexpr std::array<const char*, 3> kKinds = {"int", "flo", "str"};
// The position of a character is its six-bit value, so the order is part of the format.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise
        // spread its sign over the whole group.
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= uint8_t(bytes[i + 2]);
        // One character more than the bytes left, at most four, since no padding is written. The
        // single byte "M" (77) makes the group 0x4D0000 and two characters: 19 is 'T', 16 is 'Q'.
        const size_t chars = std::min<size_t>(4, bytes.size() - i + 1);
        for (size_t c = 0; c < chars; ++c) out.push_back(kAlphabet[(group >> (18 - 6 * c)) & 63]);
    }
    return out;
}

/// The bytes of unpadded URL-safe base64, or why there are none.
std::optional<std::string> FromBase64Url(std::string_view text, std::string& why) {
    std::string out;
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) {
            // Only a printable ASCII character is named: a byte of another would not be text.
            const std::string named = c > ' ' && c < 127 ? std::string(" ('") + c + "')" : "";
            why =
                "The save code holds a character no save code has" + named + ": it was changed or mistyped.";
            return std::nullopt;
        }
        // At most 12 bits are ever pending, so 16 are enough to keep. For "TQ", 19 * 64 + 16 =
        // 1232 with 12 bits pending; shifting by 4 gives 77, the byte "M", and leaves four zero
        // bits.
        group = ((group << 6) | uint32_t(value)) & 0xffffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xff));
        }
    }
    // One character past a whole byte means one is missing; the last character's spare bits are
    // zero in every code, so a change there is caught although no byte changes.
    if (bits >= 6) {
        why = "The save code is cut short: part of it is missing.";
        return std::nullopt;
    }
    // Looks at the bits left after the last whole byte. "TR" also decodes to "M" but leaves 1 in
    // its four spare bits, so it is refused. With no bits left the mask is 0 and the test passes.
    if ((group & ((1u << bits) - 1)) != 0) {
        why = "The save code is damaged: its last character was changed.";
        return std::nullopt;
    }
    return out;
}

// The first bytes of the MD5 digest. The input includes the version byte, so a change there is
// noticed too.
std::string Checksum(std::string_view bytes) {
    platform::Md5 md5;
    md5.Update(bytes);
    const std::array<uint8_t, 16> digest = md5.Final();
    return std::string(reinterpret_cast<const char*>(digest.data()), kChecksumBytes);
}

// The store's separator between a value's key and its JSON; a key or string holding it would
// not read back.
bool HoldsSeparator(const std::string& text) {
    return text.find(platform::Utf16ToUtf8(PlayerPrefsPro::Layout::kValueSeparator)) != std::string::npos;
}

/// Why a value of this kind cannot be stored as it stands, or empty.
std::string Unstorable(const std::string& kind, const std::string& key, const engine::json::Value& value) {
    // Export and Entries both ask this, so a value that would be refused on reading is not
    // exported either. The reason is worded to follow "The save code holds".
    if (key.empty() || HoldsSeparator(key)) return "a value under a key the game cannot keep";
    const std::string named = "the value \"" + key + "\"";
    if (kind == "int") {
        // The range makes the later cast to int32_t exact: 2147483647 passes, 2147483648 does not.
        const bool integer = value.IsNumber() && value.IsIntegerLiteral() && value.AsNumber() >= INT32_MIN &&
                             value.AsNumber() <= INT32_MAX;
        return integer ? "" : named + ", which should be a whole number";
    }
    // RecordRows narrows the number to float, so 1e39, beyond the largest float, is refused. NaN
    // fails the comparison as well.
    if (kind == "flo")
        return value.IsNumber() && std::fabs(value.AsNumber()) <= FLT_MAX
                   ? ""
                   : named + ", which should be a number";
    if (!value.IsString()) return named + ", which should be a text";
    return HoldsSeparator(value.AsString()) ? named + ", which the game cannot keep" : "";
}

// Contents are left empty whenever there is an error; Read keeps to the same rule for its own
// result.
SaveCodeRead Refused(std::string error) { return {std::nullopt, std::move(error)}; }

// Kind and key identify a value together, so an "int" and a "str" may share a key. The pointer
// leads into the vector and is good only until that changes.
const SaveEntry* FindEntry(const std::vector<SaveEntry>& entries, const std::string& kind,
                           const std::string& key) {
    for (const SaveEntry& e : entries)
        if (e.kind == kind && e.key == key) return &e;
    return nullptr;
}

/// The entries of the values' JSON, checked one by one.
SaveCodeRead Entries(const std::string& json) {
    std::optional<engine::json::Value> root = engine::json::Parse(json);
    if (!root || !root->IsObject()) return Refused("The save code is damaged: its values cannot be read.");
    SaveContents contents;
    for (const auto& [kind, values] : root->AsMembers()) {
        // A known kind whose value is not an object is refused here too, with the same message.
        if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end() || !values.IsObject())
            return Refused("The save code holds values of a kind the game does not keep (\"" + kind + "\").");
        for (const auto& [key, value] : values.AsMembers()) {
            std::string why = Unstorable(kind, key, value);
            if (!why.empty()) return Refused("The save code holds " + why + ".");
            // Which of two would count is a matter of reading order: a code holds each value once.
            if (FindEntry(contents.entries, kind, key))
                return Refused("The save code holds the value \"" + key + "\" twice.");
            contents.entries.push_back({kind, key, value});
        }
    }
    return {std::move(contents), {}};
}

/// The game record over the defaults, held to the bounds the game holds a stored one to.
std::string ReadRecord(SaveContents& contents) {
    const SaveEntry* record = FindEntry(contents.entries, "str", kRecordKey);
    if (!record) return "The save code holds no game record.";
    std::string error;
    // The record is JSON held as a string inside the JSON of the code; AsString fits because
    // Entries has let only strings through under "str". This writes over contents.record in place,
    // so the defaults must already be there.
    if (!engine::json::Overwrite(record->value.AsString(), contents.record, &error))
        return "The game record in the save code cannot be read (" + error + ").";
    std::string unplayable = Tamber::SaveManager::Unplayable(contents.record);
    if (!unplayable.empty()) return "The save code's game record cannot be played: " + unplayable + ".";
    return {};
}

// Both summaries take their list from here, so they name the same skins in the same order.
std::vector<std::string> SkinsOwned(const Tamber::GameData& d) {
    std::vector<std::string> skins;
    if (d.skinWatermelon) skins.emplace_back("WatermelonBall");
    if (d.skinTiger) skins.emplace_back("Tiger");
    if (d.skinSmiley) skins.emplace_back("Smiley");
    if (d.skinWhell) skins.emplace_back("Whell");
    return skins;
}

std::optional<int64_t> Level(const std::vector<SaveEntry>& entries) {
    const SaveEntry* level = FindEntry(entries, "int", kLevelKey);
    if (!level) return std::nullopt;
    return static_cast<int64_t>(level->value.AsNumber());
}

/// The stored rows of a record of exactly these values, as the preference store writes them:
/// built by a store of its own on a scratch runtime, so the layout is the store's alone.
platform::MemoryStorage RecordRows(StoreKeys keys, const std::vector<SaveEntry>& entries) {
    auto rows = std::make_shared<platform::MemoryStorage>();
    // PlayerPrefsPro is called through static functions that work on the current runtime. The
    // scratch one takes that place inside the block, so the caller's is remembered and made
    // current again afterwards.
    engine::Runtime* outer = engine::Runtime::Current();
    {
        engine::Runtime scratch;
        scratch.SetService<platform::KeyValueStorage>(rows);
        // Uses the keys of the target storage, since the rows are copied there as they are.
        PlayerPrefsPro::Configure(keys.k1, keys.k2);
        for (const SaveEntry& e : entries) {
            // The casts below count on entries that have passed Unstorable.
            if (e.kind == "int")
                PlayerPrefsPro::SetInt(e.key, static_cast<int32_t>(e.value.AsNumber()));
            else if (e.kind == "flo")
                PlayerPrefsPro::SetFloat(e.key, static_cast<float>(e.value.AsNumber()));
            else
                PlayerPrefsPro::SetString(e.key, e.value.AsString());
        }
        PlayerPrefsPro::Save();
    }
    if (outer) outer->MakeCurrent();
    // The rows can be moved out because the scratch runtime that shared them is gone by now.
    return std::move(*rows);
}

}  // namespace

std::string SaveContents::SummaryJson() const {
    using engine::json::Value;
    Value skins = Value::MakeArray();
    for (const std::string& skin : SkinsOwned(record)) skins.Push(Value::String(skin));
    Value out = Value::MakeObject();
    out.Add("money", Value::Float(record.totalMoney));
    // FloorCount is the number owned and FloorIndex the total, whatever the names suggest: 2 and 5
    // read "floor 2 of 5 owned" in SummaryText.
    out.Add("floor", Value::Integer(record.FloorCount));
    out.Add("floors", Value::Integer(record.FloorIndex));
    out.Add("skins", std::move(skins));
    std::optional<int64_t> level = Level(entries);
    // The key is written even when no level is stored, with an empty value in place of a number.
    out.Add("level", level ? Value::Integer(*level) : Value());
    // Counts every stored value, the game record itself included.
    out.Add("entries", Value::Integer(static_cast<int64_t>(entries.size())));
    return engine::json::Dump(out);
}

std::string SaveContents::SummaryText() const {
    std::string skins;
    for (const std::string& skin : SkinsOwned(record)) skins += (skins.empty() ? "" : ", ") + skin;
    std::optional<int64_t> level = Level(entries);
    return "money " + engine::json::Dump(engine::json::Value::Float(record.totalMoney)) + ", floor " +
           std::to_string(record.FloorCount) + " of " + std::to_string(record.FloorIndex) +
           " owned, skins: " + (skins.empty() ? "none" : skins) + ", level " +
           (level ? std::to_string(*level) : "none") + ", " + std::to_string(entries.size()) + " values";
}

// Does not check the entries: the caller must pass known kinds, storable values and no key twice
// within a kind, or Read will refuse the code.
std::string SaveCode::Encode(const std::vector<SaveEntry>& entries, int version) {
    using engine::json::Value;
    Value root = Value::MakeObject();
    for (const SaveEntry& e : entries) {
        if (!root.Find(e.kind)) root.Add(e.kind, Value::MakeObject());
        root.Find(e.kind)->Add(e.key, e.value);
    }
    // One byte, which Read takes as unsigned. It stays outside the packed part so that the version
    // can be judged before anything is unpacked.
    std::string bytes(1, static_cast<char>(version));
    bytes += engine::Deflate(engine::json::Dump(root));
    return FromBytes(std::move(bytes));
}

std::string SaveCode::FromBytes(std::string bytes) {
    // The checksum covers the bytes as they were before it is appended. Twenty bytes in all,
    // checksum included, become 27 characters after the prefix.
    bytes += Checksum(bytes);
    return std::string(kPrefix) + Base64Url(bytes);
}

std::string SaveCode::Export(platform::KeyValueStorage& storage, StoreKeys keys) {
    RecordReport report = RecordInspector::Inspect(storage, keys.k1, keys.k2);
    if (!report.present) throw std::runtime_error("no stored progress to export");
    if (!report.Ok())
        throw std::runtime_error("the stored record does not verify (" + report.problems[0] + ")");
    std::vector<SaveEntry> entries;
    for (const RecordEntry& e : report.entries) {
        std::optional<engine::json::Value> value = engine::json::Parse(e.valueJson);
        // A value that cannot be carried stops the whole export, so a code never silently lacks
        // part of the progress.
        if (!value || Unstorable(e.kind, e.key, *value) != "")
            throw std::runtime_error("the stored value " + e.name + " cannot be carried in a code");
        entries.push_back({e.kind, e.key, std::move(*value)});
    }
    return Encode(entries);
}

SaveCodeRead SaveCode::Read(std::string_view text, const Tamber::GameData& defaults) {
    // Measured on the text as given, white space included, before any other work is done on it.
    if (text.size() > kMaxCodeLength)
        return Refused("This text is far too long to be a save code of the game.");
    std::string code;
    // White space is dropped wherever it stands, even inside the prefix, so a code broken over
    // several lines still reads.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') code.push_back(c);
    if (code.empty()) return Refused("The save code is empty.");
    // Searching backwards from position 0 can match only at the start, which makes this a "begins
    // with" test.
    if (code.rfind(kPrefix, 0) != 0)
        return Refused("This is not a save code of the game: a save code begins with " +
                       std::string(kPrefix) + ".");
    std::string why;
    std::optional<std::string> bytes = FromBase64Url(std::string_view(code).substr(kPrefix.size()), why);
    if (!bytes) return Refused(why);
    // Needs the version byte, the checksum and at least one packed byte, six bytes in all. This
    // also makes body[0] and body.substr(1) below valid.
    if (bytes->size() <= 1 + kChecksumBytes)
        return Refused("The save code is cut short: part of it is missing.");
    const std::string_view body = std::string_view(*bytes).substr(0, bytes->size() - kChecksumBytes);
    // Checked before the version is looked at, so a damaged version byte is reported as damage and
    // not as a code from a newer game.
    if (Checksum(body) != bytes->substr(body.size()))
        return Refused(
            "The save code is damaged: its checksum does not match, so a character was changed, added or "
            "lost.");
    const int version = uint8_t(body[0]);
    if (version > kVersion)
        return Refused("This save code was made by a newer version of the game (code version " +
                       std::to_string(version) + "); update the game to import it.");
    if (version < 1) return Refused("The save code is damaged: it names no version.");
    // The limit bounds how much text a short code may unpack to.
    std::optional<std::string> json = engine::Inflate(body.substr(1), kMaxUnpacked);
    if (!json) return Refused("The save code is damaged: its values cannot be unpacked.");
    SaveCodeRead read = Entries(*json);
    if (!read.contents) return read;
    // Must be set before ReadRecord, so that fields the stored record lacks keep their default.
    read.contents->record = defaults;
    read.error = ReadRecord(*read.contents);
    // Drops the entries and the partly written record, so a caller that finds contents knows the
    // whole code was accepted.
    if (!read.error.empty()) read.contents.reset();
    return read;
}

std::string SaveCode::Import(platform::KeyValueStorage& storage, StoreKeys keys,
                             const SaveContents& contents) {
    // The new rows are built before the storage is changed, so a failure while building them costs
    // nothing.
    platform::MemoryStorage rows = RecordRows(keys, contents.entries);
    std::string kept;
    if (RecordInspector::Inspect(storage, keys.k1, keys.k2).present) {
        kept = storage.KeepAside("replaced by an imported save code");
        // An empty name means that the copy failed, and it stops the import while the old rows are
        // still untouched. When no record was present, `kept` stays empty and is returned so.
        if (kept.empty())
            throw std::runtime_error("the progress it would replace cannot be kept aside" +
                                     (storage.LastError().empty() ? "" : " (" + storage.LastError() + ")") +
                                     "; nothing was replaced");
    }
    // The old record's rows go; chunks past the new record's count would be swept at the next load anyway.
    storage.DeleteKey(PlayerPrefsPro::HeaderKey(keys.k2));
    // Chunks are numbered from 0, and the first missing number ends the loop: with chunks 0 to 2
    // stored, it deletes three and stops at 3.
    for (int n = 0; storage.HasKey(PlayerPrefsPro::ChunkKey(n, keys.k1)); ++n)
        storage.DeleteKey(PlayerPrefsPro::ChunkKey(n, keys.k1));
    for (const std::u16string& key : rows.Keys()) {
        // The key comes from the same rows, so Find has a value to give.
        const platform::StoredValue& value = *rows.Find(key);
        if (value.kind == platform::ValueKind::Int)
            storage.SetInt(key, value.intValue);
        else
            storage.SetString(key, value.stringValue);
    }
    // The import counts as done only once the storage has confirmed the flush.
    if (!storage.Flush())
        throw std::runtime_error("the imported progress did not reach the storage" +
                                 (storage.LastError().empty() ? "" : " (" + storage.LastError() + ")"));
    return kept;
}

}  // namespace app
