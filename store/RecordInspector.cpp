/*
 * Turns the scrambled, chunked record back into entries and gathers its faults on the way, going
 * on past a fault wherever something can still be decoded. Reader::Run leads from the header to
 * the chunks, the body and the rows, each step handing its result to the next; an empty optional
 * ends the walk early, and the report then holds what was found so far. The steps share one
 * report_, which Run moves out, so a Reader serves for a single Run. The second Inspect runs the
 * first and then picks out the storage keys that the record does not use.
 */
#include "store/RecordInspector.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "engine/Json.h"
#include "platform/KeyValueStorage.h"
#include "platform/Md5.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"

namespace {

const std::u16string kBodySeparator(PlayerPrefsPro::Layout::kBodySeparator);
const std::u16string kTerminator(PlayerPrefsPro::Layout::kTerminator);
// As UTF-8: entries are checked in UTF-8.
const std::string kValueSeparator = platform::Utf16ToUtf8(PlayerPrefsPro::Layout::kValueSeparator);
const std::string kChecksumSuffix = "_sys";
const std::string kDataPrefix = "{\"data\":";

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
// The digest is taken over the UTF-8 form, not over the UTF-16 units as stored.
std::string Md5Of(std::u16string_view text) { return platform::Md5Hex(Utf8(text)); }
std::string Quoted(const std::string& text) { return engine::json::Quote(text); }

// Accepts digits alone, so a sign, a space or an empty text gives nothing. The limit of 18 digits
// rules out overflow: 999999999999999999 is still below the long long maximum of about 9.22e18.
std::optional<long long> ParseCount(std::u16string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Walks the stored record step by step, as the store's load does, noting every fault.
class Reader {
public:
    Reader(platform::KeyValueStorage& storage, int32_t k1, int32_t k2) : storage_(storage), k1_(k1), k2_(k2) {}

    RecordReport Run() {
        std::optional<long long> count = ReadHeader();
        if (!count) return std::move(report_);
        report_.chunkCount = *count;
        std::optional<std::u16string> joined = ReadChunks(*count);
        // Counted before joined is tested, so that the report has the stale chunks even when no
        // counted chunk could be read.
        CountStaleChunks(*count);
        if (!joined) return std::move(report_);
        std::optional<std::string> body = OpenBody(*joined);
        if (body) ReadEntries(*body);
        return std::move(report_);
    }

private:
    // One key unscrambles both the header and the body: the defaults 58213 and 90417 give 148630 /
    // 2 = 74315.
    int32_t K12() const { return (k1_ + k2_) / 2; }
    std::u16string ChunkKey(long long n) const { return PlayerPrefsPro::ChunkKey(static_cast<int>(n), k1_); }
    void Problem(std::string text) { report_.problems.push_back(std::move(text)); }

    /// The chunk count the header names; nothing when there is no record or no usable count.
    std::optional<long long> ReadHeader() {
        std::u16string headerKey = PlayerPrefsPro::HeaderKey(k2_);
        std::u16string header = storage_.GetString(headerKey);
        if (header.empty()) {
            // The chunks found up to the first gap take the place of the header's count, so that
            // Run can still decode them.
            long long chunks = 0;
            while (storage_.HasKey(ChunkKey(chunks))) chunks++;
            if (chunks == 0) return std::nullopt;
            report_.present = true;
            // The store's load reads no chunk without a header: the game starts afresh.
            Problem("the header is missing: the game ignores the " + std::to_string(chunks) + " stored chunks");
            return chunks;
        }
        report_.present = true;
        std::u16string plain = PlayerPrefsPro::Scramble(header, K12());
        // A well-formed header reads as the count, one underscore and the MD5 of the count's
        // digits. Without an underscore, at is npos and substr takes the whole text, so a bare "3"
        // still yields the count 3 beside the noted problem.
        size_t at = plain.find(u'_');
        bool twoParts = at != std::u16string::npos && plain.find(u'_', at + 1) == std::u16string::npos;
        std::u16string countText = plain.substr(0, at);
        if (!twoParts) Problem("the header does not split into a chunk count and its checksum");
        else if (Md5Of(countText) != Utf8(plain.substr(at + 1))) Problem("the header's checksum does not match its chunk count");
        std::optional<long long> count = ParseCount(countText);
        if (!count) Problem("the header names no chunk count");
        return count;
    }

    /// Chunks 0 to count - 1 joined; nothing when none is stored.
    std::optional<std::u16string> ReadChunks(long long count) {
        std::u16string joined;
        for (long long n = 0; n < count; n++) {
            std::u16string key = ChunkKey(n);
            // After a gap the later chunks close up, and as Scramble goes by position they are
            // then read with a shifted key: a full chunk has 10000 units and 10000 mod 99 is 1, so
            // each following unit is one step off in the cycle.
            if (!storage_.HasKey(key)) {
                Problem("chunk " + std::to_string(n) + " of " + std::to_string(count) + " is missing");
                continue;
            }
            joined += storage_.GetString(key);
        }
        if (joined.empty()) return std::nullopt;
        return joined;
    }

    // Stops at the first absent key, so a chunk beyond a further gap is not counted.
    void CountStaleChunks(long long count) {
        for (long long n = count; storage_.HasKey(ChunkKey(n)); n++) report_.staleChunks++;
    }

    /// The body's JSON text (UTF-8) once the terminator and the checksum are taken off.
    std::optional<std::string> OpenBody(const std::u16string& joined) {
        // The terminator lies outside the scramble, so it is compared as stored and cut off before
        // the rest is unscrambled. Without this test the size subtraction below would wrap around
        // for a shorter text.
        if (joined.size() < kTerminator.size()) {
            Problem("the record is shorter than its terminator");
            return std::nullopt;
        }
        if (joined.compare(joined.size() - kTerminator.size(), kTerminator.size(), kTerminator) != 0)
            Problem("the record does not end with the terminator");
        std::u16string body = PlayerPrefsPro::Scramble(
            std::u16string_view(joined).substr(0, joined.size() - kTerminator.size()), K12());
        size_t at = body.find(kBodySeparator);
        if (at == std::u16string::npos) {
            Problem(
                "the body has no checksum separator: the game reads the entries that verify on their own, "
                "the others from the second copy");
            return std::nullopt;
        }
        size_t sumAt = at + kBodySeparator.size();
        // A second separator is noted, and the checksum is then taken to end there, so the text
        // before the first one can still be tested and returned.
        size_t second = body.find(kBodySeparator, sumAt);
        if (second != std::u16string::npos)
            Problem(
                "the body has more than one checksum separator: the game reads the entries that verify on "
                "their own, the others from the second copy");
        std::u16string_view json = std::u16string_view(body).substr(0, at);
        std::u16string_view sum = std::u16string_view(body).substr(sumAt, second == std::u16string::npos ? std::u16string::npos : second - sumAt);
        if (Md5Of(json) != Utf8(sum))
            Problem(
                "the body's checksum does not match its text: the game reads the entries that verify on "
                "their own, the others from the second copy");
        // Returned even when the checksum failed, as each entry can still be judged by its own.
        return Utf8(json);
    }

    void ReadEntries(const std::string& json) {
        std::optional<engine::json::Value> parsed = engine::json::Parse(json);
        const engine::json::Value* data = parsed && parsed->IsObject() ? parsed->Find("data") : nullptr;
        if (!data || !data->IsArray() ||
            !std::all_of(data->AsArray().begin(), data->AsArray().end(), [](const auto& v) { return v.IsString(); })) {
            Problem("the body is not an object with a list of strings under \"data\"");
            return;
        }
        // The list is flat: name, text, name, text. With 5 strings the pairs start at 0 and 2, and
        // the string at 4 is left out.
        const auto& strings = data->AsArray();
        if (strings.size() % 2 != 0) Problem("the body holds an odd number of strings: the last one is dropped");
        std::vector<std::pair<std::string, std::string>> rows;
        for (size_t i = 0; i + 1 < strings.size(); i += 2)
            rows.emplace_back(strings[i].AsString(), strings[i + 1].AsString());
        // The names are gathered first so that a checksum row is recognised whether it comes
        // before or after its value. The suffix alone does not decide: "int$a_sys" is the checksum
        // of "int$a" only when that row exists, and otherwise goes to ReadEntry itself.
        std::set<std::string> names;
        for (const auto& row : rows) names.insert(row.first);
        for (const auto& [name, text] : rows) {
            bool isChecksum = EndsWith(name, kChecksumSuffix) &&
                              names.count(name.substr(0, name.size() - kChecksumSuffix.size())) > 0;
            if (!isChecksum) ReadEntry(name, text, rows);
        }
    }

    // A faulty entry still goes into the report, except a checksum row without a value row, so a
    // caller has to look at checksumOk and valueJson before using the value.
    void ReadEntry(const std::string& name, const std::string& text,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
        RecordEntry entry;
        entry.name = name;
        // The first '$' splits the name, so "str$a$b" has the kind "str" and the key "a$b".
        size_t dollar = name.find('$');
        if (dollar == std::string::npos) {
            Problem("entry " + Quoted(name) + " has no kind tag");
        } else {
            entry.kind = name.substr(0, dollar);
            entry.key = name.substr(dollar + 1);
        }
        bool known = entry.kind == "int" || entry.kind == "str" || entry.kind == "flo";
        if (dollar != std::string::npos && !known) Problem("entry " + Quoted(name) + " has an unknown kind tag");
        auto checksum = std::find_if(rows.begin(), rows.end(),
                                     [&](const auto& row) { return row.first == name + kChecksumSuffix; });
        // A name with the suffix that has a checksum row of its own, as "int$a_sys" with
        // "int$a_sys_sys", is a value whose key happens to end that way, and is read on.
        if (checksum == rows.end() && EndsWith(name, kChecksumSuffix)) {
            Problem("checksum entry " + Quoted(name) + " has no value entry");
            return;
        }
        // The digest covers the whole text, key and separator included, not just the value.
        entry.checksumOk = checksum != rows.end() && checksum->second == platform::Md5Hex(text);
        if (checksum == rows.end()) Problem("entry " + Quoted(name) + " has no checksum entry");
        else if (!entry.checksumOk) Problem("entry " + Quoted(name) + ": the checksum does not match its text");
        ReadValue(entry, text);
        report_.entries.push_back(std::move(entry));
    }

    void ReadValue(RecordEntry& entry, const std::string& text) {
        const std::string where = "entry " + Quoted(entry.name);
        size_t at = text.find(kValueSeparator);
        if (at == std::string::npos) {
            Problem(where + ": the text has no value separator");
            return;
        }
        size_t from = at + kValueSeparator.size();
        if (text.find(kValueSeparator, from) != std::string::npos) Problem(where + ": the text has more than one value separator");
        if (text.compare(0, at, entry.key) != 0) Problem(where + ": the text names the key " + Quoted(text.substr(0, at)));
        // Without a second separator find gives npos, and npos - from is still more than what is
        // left, so substr runs to the end.
        std::string wrapped = text.substr(from, text.find(kValueSeparator, from) - from);
        std::optional<engine::json::Value> parsed = engine::json::Parse(wrapped);
        const engine::json::Value* value = parsed && parsed->IsObject() ? parsed->Find("data") : nullptr;
        // An unknown or empty kind falls to the last branch and must hold a number.
        bool fits = value && (entry.kind == "str" ? value->IsString()
                              : entry.kind == "int" ? value->IsNumber() && value->AsExactInteger().has_value()
                                                    : value->IsNumber());
        // The store writes the wrapper as {"data":X} exactly; X is kept as it stands.
        bool exact = parsed && parsed->AsMembers().size() == 1 && wrapped.back() == '}' &&
                     wrapped.compare(0, kDataPrefix.size(), kDataPrefix) == 0;
        if (!fits || !exact) {
            Problem(where + ": the value is not a readable " + (entry.kind.empty() ? "value" : entry.kind));
            return;
        }
        // Takes off the 8 characters of the prefix and the closing brace: {"data":12} has 11
        // characters, so 11 - 8 - 1 = 2 are kept. A number thus keeps the digits it was stored
        // with, while a string's value is its parsed contents.
        entry.valueJson = wrapped.substr(kDataPrefix.size(), wrapped.size() - kDataPrefix.size() - 1);
        entry.value = value->IsString() ? value->AsString() : entry.valueJson;
    }

    platform::KeyValueStorage& storage_;
    int32_t k1_, k2_;
    RecordReport report_;
};

}  // namespace

RecordReport RecordInspector::Inspect(platform::KeyValueStorage& storage, int32_t k1, int32_t k2) {
    return Reader(storage, k1, k2).Run();
}

RecordReport RecordInspector::Inspect(platform::KeyValueStorage& storage, int32_t k1, int32_t k2,
                                      const std::vector<std::u16string>& allKeys) {
    RecordReport report = Inspect(storage, k1, k2);
    std::set<std::u16string> recordKeys{PlayerPrefsPro::HeaderKey(k2)};
    // Stale chunks count as part of the record here. A counted chunk that is absent merely adds a
    // name that no key matches.
    for (long long n = 0; n < report.chunkCount + report.staleChunks; n++)
        recordKeys.insert(PlayerPrefsPro::ChunkKey(static_cast<int>(n), k1));
    // The record's second copy, when the device keeps it beside the first.
    recordKeys.insert(PlayerPrefsPro::SecondHeaderKey(k2));
    // The second copy's header is not read; its chunks are found by asking for one number after
    // another until a key is absent.
    for (int n = 0; storage.HasKey(PlayerPrefsPro::SecondChunkKey(n, k1)); n++)
        recordKeys.insert(PlayerPrefsPro::SecondChunkKey(n, k1));
    for (const std::u16string& key : allKeys)
        if (recordKeys.count(key) == 0) report.plainKeys.push_back(Utf8(key));
    return report;
}
