#include "store/PlayerPrefsPro.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/Json.h"
#include "engine/Runtime.h"
#include "engine/Utf8.h"
#include "platform/KeyValueStorage.h"
#include "platform/Md5.h"
#include "platform/Utf16.h"

namespace {

// Type tags of the 22 value kinds, in kind order; only the first three are ever written.
const char16_t* const kTags[] = {u"int",  u"str",  u"flo",  u"boo",  u"dat",    u"ve2",    u"ve3",    u"ve4",
                                 u"clr",  u"inta", u"stra", u"floa", u"booa",   u"data",   u"ve2a",   u"ve3a",
                                 u"ve4a", u"clra", u"inta2d", u"stra2d", u"floa2d", u"booa2d"};
constexpr int kIntKind = 0, kStringKind = 1, kFloatKind = 2;

const std::u16string kValueSeparator(PlayerPrefsPro::Layout::kValueSeparator);
const std::u16string kBodySeparator(PlayerPrefsPro::Layout::kBodySeparator);
const std::u16string kTerminator(PlayerPrefsPro::Layout::kTerminator);
constexpr size_t kRowStep = 100;
constexpr long long kMaxChunks = 100000;
// Game seconds between two writes of the record's second copy: what a damaged record loses.
constexpr double kSecondCopyEvery = 5;

/// Bumped whenever a bank is made or goes, in any runtime or thread: a bank remembered for a
/// runtime (TheBank) still is that runtime's while the count has not moved.
std::atomic<uint64_t> gBankChanges{0};

}  // namespace

// Named outside this file's own namespace, as the list of per-runtime states names it.
namespace store {

struct Bank {
    Bank() { gBankChanges.fetch_add(1, std::memory_order_acq_rel); }
    ~Bank() { gBankChanges.fetch_add(1, std::memory_order_acq_rel); }
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    std::vector<PlayerPrefsPro::Row> rows = std::vector<PlayerPrefsPro::Row>(kRowStep);
    int lastUsed = -1;
    bool loaded = false;
    struct Verdict {
        std::u16string text, sum;
        bool ok;
    };
    std::unordered_map<std::u16string, Verdict> verified;  ///< last checksum verdict per entry
    /// Entry name -> its first row: getters run many times a frame over a hundred-odd rows.
    std::unordered_map<std::u16string, int> index;
    /// Bumped when entries come or go (a new row, a reset, a load): absent entries stay absent
    /// and every row stays where it is while it holds.
    uint64_t layout = 0;
    /// Per row, the write that last changed it: a remembered read still holds while its rows keep
    /// their stamps, whatever else is written (the autosave rewrites the record ten times a second).
    std::vector<uint64_t> stamps;
    uint64_t writes = 0;
    /// A read that passed every check, and the getter's result made from it.
    struct Read {
        /// Never a bank's layout: a slot no read has filled yet holds nothing.
        uint64_t layout = std::numeric_limits<uint64_t>::max();
        int row = -1, sumRow = -1;  ///< -1: absent
        uint64_t stamp = 0, sumStamp = 0;
        bool isDefault = false;     ///< no entry: the caller's default applies
        std::u16string value;       ///< the value part otherwise
        bool parsed = false;        ///< the getter's result below is filled in
        int32_t asInt = 0;
        float asFloat = 0;
        std::string asString;
    };
    /// Per kind, by key: the last clean read.
    std::unordered_map<std::string, Read> reads[3];
    /// Per kind, by PlayerPrefsPro::Key number: the last clean read through that key.
    std::vector<Read> keyedReads[3];
    /// The read that was not remembered, until the next read.
    Read scratch;
    /// Rows of the device storage failed verification since they were last kept aside: the next
    /// save keeps a copy of them first. Set by loads and reads, at most once per damaged entry.
    std::string damage;
    std::unordered_set<std::u16string> damagedEntries;
    bool keepRefusedLogged = false;
    std::optional<double> secondCopyAt;  ///< game time the second copy of the record was last written
    PlayerPrefsPro::SaveHealth health;
    bool inMemory = false;  ///< no checksums, nothing written to the device storage
    int32_t k1 = PlayerPrefsPro::kDefaultK1;
    int32_t k2 = PlayerPrefsPro::kDefaultK2;
    int32_t K12() const { return static_cast<int32_t>((static_cast<int64_t>(k1) + k2) / 2); }
    void Reset() {
        rows.assign(kRowStep, {});
        lastUsed = -1;
        index.clear();
        layout++;
    }
    uint64_t StampOf(int row) const {
        return row >= 0 && static_cast<size_t>(row) < stamps.size() ? stamps[static_cast<size_t>(row)] : 0;
    }
    /// Whether `r` was read from the rows as they still are.
    bool Holds(const Read& r) const {
        return r.layout == layout && StampOf(r.row) == r.stamp && StampOf(r.sumRow) == r.sumStamp;
    }
};

}  // namespace store

namespace {

using store::Bank;

/// The current runtime's bank. The getters run hundreds of times a frame, so the bank found last
/// on this thread is kept with its runtime; a runtime gone and another made at its address made
/// and removed banks meanwhile, which the count shows.
struct FoundBank {
    engine::Runtime* runtime = nullptr;
    Bank* bank = nullptr;
    uint64_t changes = 0;
};
thread_local FoundBank tFoundBank;

/// Kept out of line, so that the remembered bank's path stays a few instructions.
[[gnu::noinline]] Bank& FindBank(engine::Runtime* runtime) {
    Bank& bank = runtime->Global<Bank>();
    // Counted after: making the bank just now moved the count.
    tFoundBank = {runtime, &bank, gBankChanges.load(std::memory_order_acquire)};
    return bank;
}

Bank& TheBank() {
    engine::Runtime* runtime = engine::Runtime::Current();
    const FoundBank& found = tFoundBank;
    if (runtime == found.runtime && gBankChanges.load(std::memory_order_acquire) == found.changes) return *found.bank;
    return FindBank(runtime);
}
platform::KeyValueStorage* Storage() { return engine::Runtime::Current()->Service<platform::KeyValueStorage>(); }
engine::Log& TheLog() { return engine::Runtime::Current()->log(); }

std::u16string U16(std::string_view s) { return platform::Utf8ToUtf16(s); }

/// PlayerPrefsPro::Scramble over the text itself (the operation is its own inverse).
void ScrambleInPlace(std::u16string& text, int32_t k) {
    uint32_t base = static_cast<uint32_t>(k);
    uint32_t a = 1;
    for (char16_t& unit : text) {
        unit = static_cast<char16_t>(unit ^ ((base + a) & 0xFFFFu));
        a = a == 99 ? 1 : a + 1;
    }
}

/// MD5 of the UTF-8 of `text`, encoded as platform::Utf16ToUtf8 does (a lone surrogate as
/// U+FFFD), through a fixed buffer: the autosave digests the whole record ten times a second,
/// and in wasm each append to a string is a call through the exception glue.
std::string Md5Of(std::u16string_view text) {
    platform::Md5 md5;
    char buffer[2048];
    size_t used = 0;
    for (size_t i = 0; i < text.size();) {
        if (used + 4 > sizeof buffer) {
            md5.Update(std::string_view(buffer, used));
            used = 0;
        }
        used += engine::utf8::Encode(engine::utf8::NextCodePoint(text, i), buffer + used);
    }
    md5.Update(std::string_view(buffer, used));
    return md5.FinalHex();
}

std::u16string Md5U16(std::u16string_view text) {
    std::string hex = Md5Of(text);  // ASCII digits
    return std::u16string(hex.begin(), hex.end());
}

/// Notes rows that did not verify, so the next save keeps them before writing over them.
void NoteDamage(const std::string& what) {
    Bank& b = TheBank();
    if (b.damage.empty()) b.damage = what;
}

void LogRecordWarning() {
    TheLog().Info("<Hack_Error>: Registry was modified!");
    NoteDamage("the stored record did not verify");
}
void LogEntryWarning(const std::string& key) {
    TheLog().Info("<Hack_Error>: " + key + " entry is corrupted");
    // A damaged entry warns at every read; one copy of it is enough.
    if (TheBank().damagedEntries.insert(U16(key)).second) NoteDamage("the entry " + key + " did not verify");
}
void CheckKey(const std::string& key) {
    if (key.empty()) TheLog().Error("<PlayerPrefsPro Error>: keyNames cannot be null!");
}

void DeleteStorage(const std::u16string& key) {
    if (auto* s = Storage()) s->DeleteKey(key);
}

// --- minimal JSON over UTF-16, so that stored code units (lone surrogates too) survive ----

void AppendQuoted(std::u16string& out, std::u16string_view s) {
    static const char16_t kHex[] = u"0123456789abcdef";
    out.push_back(u'"');
    // Runs that need no escape go in whole: the autosave quotes the whole record twice.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0x20 && c != u'"' && c != u'\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case u'"': out += u"\\\""; break;
            case u'\\': out += u"\\\\"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            default:
                if (c < 0x20) {
                    out += u"\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back(u'"');
}

class U16Reader {
public:
    explicit U16Reader(std::u16string_view t) : t_(t) {}
    void Skip() {
        while (i_ < t_.size() && (t_[i_] == u' ' || t_[i_] == u'\n' || t_[i_] == u'\r' || t_[i_] == u'\t')) i_++;
    }
    bool Eat(char16_t c) {
        Skip();
        if (i_ < t_.size() && t_[i_] == c) {
            i_++;
            return true;
        }
        return false;
    }
    bool Peek(char16_t c) {
        Skip();
        return i_ < t_.size() && t_[i_] == c;
    }
    bool AtEnd() {
        Skip();
        return i_ == t_.size();
    }
    std::optional<std::u16string> String() {
        if (!Eat(u'"')) return std::nullopt;
        std::u16string out;
        while (i_ < t_.size()) {
            char16_t c = t_[i_++];
            if (c == u'"') return out;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= t_.size()) return std::nullopt;
            char16_t e = t_[i_++];
            switch (e) {
                case u'"': out.push_back(u'"'); break;
                case u'\\': out.push_back(u'\\'); break;
                case u'/': out.push_back(u'/'); break;
                case u'b': out.push_back(u'\b'); break;
                case u'f': out.push_back(u'\f'); break;
                case u'n': out.push_back(u'\n'); break;
                case u'r': out.push_back(u'\r'); break;
                case u't': out.push_back(u'\t'); break;
                case u'u': {
                    if (i_ + 4 > t_.size()) return std::nullopt;
                    unsigned v = 0;
                    for (int k = 0; k < 4; k++) {
                        char16_t h = t_[i_++];
                        v <<= 4;
                        if (h >= u'0' && h <= u'9') v |= h - u'0';
                        else if (h >= u'a' && h <= u'f') v |= h - u'a' + 10;
                        else if (h >= u'A' && h <= u'F') v |= h - u'A' + 10;
                        else return std::nullopt;
                    }
                    out.push_back(static_cast<char16_t>(v));
                    break;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    /// The raw text of a JSON number.
    std::optional<std::string> Number() {
        Skip();
        size_t start = i_;
        while (i_ < t_.size() && (std::u16string_view(u"+-.eE0123456789").find(t_[i_]) != std::u16string_view::npos))
            i_++;
        if (i_ == start) return std::nullopt;
        return std::string(t_.begin() + static_cast<long>(start), t_.begin() + static_cast<long>(i_));
    }
    /// Enters `{"data":` and leaves the reader at the value.
    bool OpenDataWrapper() {
        if (!Eat(u'{')) return false;
        auto key = String();
        return key && *key == u"data" && Eat(u':');
    }
    bool CloseWrapper() { return Eat(u'}') && AtEnd(); }

private:
    std::u16string_view t_;
    size_t i_ = 0;
};

// --- entries -------------------------------------------------------------------------------

std::u16string EntryName(int kind, const std::string& key) { return std::u16string(kTags[kind]) + u"$" + U16(key); }

void EnsureLoaded();
void LoadRecord();

int FindRow(const std::u16string& name) {
    Bank& b = TheBank();
    auto it = b.index.find(name);
    return it == b.index.end() ? -1 : it->second;
}

void PutEntry(const std::u16string& name, std::u16string text) {
    EnsureLoaded();
    Bank& b = TheBank();
    int row = FindRow(name);
    if (row < 0) {
        if (b.lastUsed + 1 >= static_cast<int>(b.rows.size())) b.rows.resize(b.rows.size() + kRowStep);
        row = ++b.lastUsed;
        b.rows[static_cast<size_t>(row)].name = name;
        b.index.emplace(name, row);
        b.layout++;
    }
    b.rows[static_cast<size_t>(row)].text = std::move(text);
    if (b.stamps.size() < b.rows.size()) b.stamps.resize(b.rows.size());
    b.stamps[static_cast<size_t>(row)] = ++b.writes;
}

void WriteValue(int kind, const std::string& key, const std::u16string& wrapped) {
    CheckKey(key);
    std::u16string name = EntryName(kind, key);
    std::u16string text = U16(key) + kValueSeparator + wrapped;
    Bank& b = TheBank();
    if (b.inMemory) {
        PutEntry(name, std::move(text));
        return;
    }
    // Autosaves mostly write what is already there: the digest known for this text is reused.
    auto known = b.verified.find(name);
    std::u16string sum;
    if (known != b.verified.end() && known->second.ok && known->second.text == text) {
        sum = known->second.sum;
    } else {
        sum = Md5U16(text);
        b.verified[name] = {text, sum, true};
    }
    PutEntry(name, std::move(text));
    PutEntry(name + u"_sys", std::move(sum));
}

/// Whether `sum` is the digest of `text`. Getters run many times a frame over entries that
/// rarely change, so the last verdict per entry is kept and reused while text and sum are the
/// same strings: the result is the digest's, without computing it again.
bool ChecksumMatches(const std::u16string& name, const std::u16string& text, const std::u16string& sum) {
    Bank& b = TheBank();
    auto it = b.verified.find(name);
    if (it != b.verified.end() && it->second.text == text && it->second.sum == sum) return it->second.ok;
    bool ok = Md5U16(text) == sum;
    b.verified[name] = {text, sum, ok};
    return ok;
}

using Read = Bank::Read;

/// Where the remembered reads of a key name live.
struct ByName {
    const std::string& key;
    Read* Find(Bank& b, int kind) const {
        auto it = b.reads[kind].find(key);
        return it == b.reads[kind].end() ? nullptr : &it->second;
    }
    Read& Slot(Bank& b, int kind) const { return b.reads[kind][key]; }
};

/// Where the remembered reads of a PlayerPrefsPro::Key live.
struct ByNumber {
    size_t number;
    Read* Find(Bank& b, int kind) const {
        std::vector<Read>& reads = b.keyedReads[kind];
        return number < reads.size() ? &reads[number] : nullptr;
    }
    Read& Slot(Bank& b, int kind) const {
        std::vector<Read>& reads = b.keyedReads[kind];
        if (number >= reads.size()) reads.resize(number + 1);
        return reads[number];
    }
};

/// The entry read through its checks, when no remembered read holds (see ReadValue). Kept out of
/// line, so that the remembered read's path stays a few instructions.
template <class Place, class WrapDefault>
[[gnu::noinline]] Read* ReadEntry(Bank& b, int kind, const std::string& key, const Place& place,
                                  WrapDefault wrapDefault) {
    std::u16string name = EntryName(kind, key);
    Read read;
    read.layout = b.layout;
    read.row = FindRow(name);
    read.stamp = b.StampOf(read.row);
    if (read.row < 0) {
        read.isDefault = true;
        return &(place.Slot(b, kind) = std::move(read));
    }
    const std::u16string& text = b.rows[static_cast<size_t>(read.row)].text;
    std::u16string defaultWrapped = wrapDefault();
    if (text == defaultWrapped) {
        b.scratch = Read();
        b.scratch.isDefault = true;
        return &b.scratch;
    }
    if (!b.inMemory) {
        read.sumRow = FindRow(name + u"_sys");
        read.sumStamp = b.StampOf(read.sumRow);
        const std::u16string& sum = read.sumRow >= 0 ? b.rows[static_cast<size_t>(read.sumRow)].text : defaultWrapped;
        if (!ChecksumMatches(name, text, sum)) {
            LogEntryWarning(key);
            return nullptr;
        }
    }
    size_t at = text.find(kValueSeparator);
    bool two = at != std::u16string::npos && text.find(kValueSeparator, at + kValueSeparator.size()) == std::u16string::npos;
    if (!two) LogEntryWarning(key);
    if (at == std::u16string::npos) return nullptr;
    bool keyMatches = text.compare(0, at, U16(key)) == 0;
    if (!keyMatches) LogEntryWarning(key);
    size_t from = at + kValueSeparator.size();
    size_t next = text.find(kValueSeparator, from);
    read.value = text.substr(from, next == std::u16string::npos ? std::u16string::npos : next - from);
    // A text that begins with the key and one separator never equals a wrapped default, which
    // begins with '{': unless the key does too, the remembered read holds for every default.
    if (two && keyMatches && (key.empty() || key[0] != '{')) return &(place.Slot(b, kind) = std::move(read));
    b.scratch = std::move(read);
    return &b.scratch;
}

/// The entry read through its checks. A clean read is remembered and handed back while its rows
/// are unchanged, so the getters' many reads a frame cost one lookup; nothing, not even the
/// default's text, is built before that. A read that warned is not remembered, so a damaged entry
/// warns at every read; the bank's scratch read holds it, and an entry that reads as the zero value
/// gives nullptr.
template <class Place, class WrapDefault>
Read* ReadValue(int kind, const std::string& key, const Place& place, WrapDefault wrapDefault) {
    CheckKey(key);
    Bank& b = TheBank();
    if (!b.loaded) LoadRecord();
    if (Read* known = place.Find(b, kind); known && b.Holds(*known)) return known;
    return ReadEntry(b, kind, key, place, wrapDefault);
}

std::u16string WrapNumber(const std::string& number) { return u"{\"data\":" + U16(number) + u"}"; }
std::u16string WrapString(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size() + s.size() / 8 + 16);  // room for the escapes of a quoted record
    out = u"{\"data\":";
    AppendQuoted(out, s);
    out += u"}";
    return out;
}

std::optional<std::string> UnwrapNumber(const std::u16string& wrapped) {
    U16Reader r(wrapped);
    if (!r.OpenDataWrapper()) return std::nullopt;
    auto n = r.Number();
    if (!n || !r.CloseWrapper()) return std::nullopt;
    return n;
}

std::optional<std::u16string> UnwrapString(const std::u16string& wrapped) {
    U16Reader r(wrapped);
    if (!r.OpenDataWrapper()) return std::nullopt;
    auto s = r.String();
    if (!s || !r.CloseWrapper()) return std::nullopt;
    return s;
}

// --- the stored record -----------------------------------------------------------------------

bool ParseDecimal(const std::u16string& text, long long& out) {
    if (text.empty() || text.size() > 18) return false;
    long long v = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
}

/// Where one copy of the record lies in the device storage.
struct RecordPlace {
    std::u16string (*headerKey)(int32_t k2);
    std::u16string (*chunkKey)(int n, int32_t k1);
};
const RecordPlace kFirstCopy{&PlayerPrefsPro::HeaderKey, &PlayerPrefsPro::ChunkKey};
const RecordPlace kSecondCopy{&PlayerPrefsPro::SecondHeaderKey, &PlayerPrefsPro::SecondChunkKey};

/// What one copy of the stored record gave.
struct StoredRecord {
    enum class State { Absent, Sound, Damaged } state = State::Absent;
    bool parsed = false;                  ///< the body gave its list of strings, sound or not
    std::vector<std::u16string> strings;  ///< entry name, entry text, ... when parsed
    bool chunksMissing = false;           ///< a header without its chunks
};

/// Reads one copy of the record. The first copy warns of each fault as it always has and
/// sweeps the chunks an earlier longer save left; the second copy is read quietly.
StoredRecord ReadStoredRecord(platform::KeyValueStorage* storage, const RecordPlace& place, bool first) {
    Bank& b = TheBank();
    StoredRecord record;
    auto read = [storage](const std::u16string& key) {
        return storage ? storage->GetString(key) : std::u16string();
    };
    auto damaged = [&] {
        if (first) LogRecordWarning();
        record.state = StoredRecord::State::Damaged;
        return record;
    };
    std::u16string header = read(place.headerKey(b.k2));
    if (header.empty()) return record;
    std::u16string plain = PlayerPrefsPro::Scramble(header, b.K12());
    size_t at = plain.find(u'_');
    bool two = at != std::u16string::npos && plain.find(u'_', at + 1) == std::u16string::npos;
    std::u16string countText = plain.substr(0, at);
    if (!(two && Md5U16(countText) == plain.substr(at + 1)) && first) LogRecordWarning();
    long long count = 0;
    // A count beyond any record this store writes is a damaged header, not a reason to
    // read millions of chunks at start-up; a header that names no count is a damaged record.
    if (!ParseDecimal(countText, count) || count > kMaxChunks) return damaged();
    if (first) {
        // Chunks left over by an earlier, longer save.
        for (long long n = count;; n++) {
            std::u16string key = place.chunkKey(static_cast<int>(n), b.k1);
            bool empty = read(key).empty();
            DeleteStorage(key);
            if (empty) break;
        }
    }
    std::u16string joined;
    for (long long n = 0; n < count; n++) joined += read(place.chunkKey(static_cast<int>(n), b.k1));
    if (joined.empty()) {
        record.chunksMissing = count > 0;
        return record;
    }
    if (joined.size() < kTerminator.size()) return damaged();
    if (joined.compare(joined.size() - kTerminator.size(), kTerminator.size(), kTerminator) != 0 && first)
        LogRecordWarning();
    std::u16string body = PlayerPrefsPro::Scramble(
        std::u16string_view(joined).substr(0, joined.size() - kTerminator.size()), b.K12());
    at = body.find(kBodySeparator);
    two = at != std::u16string::npos &&
          body.find(kBodySeparator, at + kBodySeparator.size()) == std::u16string::npos;
    bool bodyOk =
        two && Md5U16(std::u16string_view(body).substr(0, at)) == body.substr(at + kBodySeparator.size());
    U16Reader r(std::u16string_view(body).substr(0, at == std::u16string::npos ? body.size() : at));
    bool ok = r.OpenDataWrapper() && r.Eat(u'[');
    if (ok && !r.Eat(u']')) {
        do {
            auto text = r.String();
            if (!text) {
                ok = false;
                break;
            }
            record.strings.push_back(std::move(*text));
        } while (r.Eat(u','));
        ok = ok && r.Eat(u']');
    }
    record.parsed = ok && r.CloseWrapper();
    if (!record.parsed) record.strings.clear();
    if (!bodyOk || !record.parsed) return damaged();
    // A faulty header or terminator around a sound body has warned, and the body is read.
    record.state = StoredRecord::State::Sound;
    return record;
}

/// The entries of `from` that verify on their own (a value entry and its checksum entry), as
/// pairs of rows, each entry once; `taken` holds the names already taken.
void TakeSoundEntries(const std::vector<std::u16string>& from, std::set<std::u16string>& taken,
                      std::vector<PlayerPrefsPro::Row>& rows) {
    std::unordered_map<std::u16string, const std::u16string*> texts;
    for (size_t i = 0; i + 1 < from.size(); i += 2) texts.emplace(from[i], &from[i + 1]);
    for (size_t i = 0; i + 1 < from.size(); i += 2) {
        const std::u16string& name = from[i];
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, u"_sys") == 0) continue;
        auto sum = texts.find(name + u"_sys");
        if (sum == texts.end() || Md5U16(from[i + 1]) != *sum->second || !taken.insert(name).second) continue;
        rows.push_back({name, from[i + 1]});
        rows.push_back({sum->first, *sum->second});
    }
}

void FillBank(std::vector<PlayerPrefsPro::Row> rows) {
    Bank& b = TheBank();
    size_t n = rows.size();
    b.rows.assign((2 * n / kRowStep) * kRowStep + kRowStep, {});
    for (size_t i = 0; i < n; i++) b.rows[i] = std::move(rows[i]);
    b.lastUsed = static_cast<int>(n) - 1;
    b.index.clear();
    for (int i = 0; i <= b.lastUsed; i++) b.index.emplace(b.rows[static_cast<size_t>(i)].name, i);  // first one wins
    b.layout++;
    b.loaded = true;
}

std::vector<PlayerPrefsPro::Row> RowsOf(std::vector<std::u16string>& strings) {
    std::vector<PlayerPrefsPro::Row> rows;
    rows.reserve(strings.size() / 2);
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        rows.push_back({std::move(strings[i]), std::move(strings[i + 1])});
    return rows;
}

/// A first copy that did not verify: its entries that still verify one by one, and for the
/// others the second copy's, so that only what both copies lost resets. False when neither
/// gave an entry: the bank stays as it was, unloaded.
bool RecoverRecord(const StoredRecord& first) {
    platform::KeyValueStorage* storage = Storage();
    StoredRecord second =
        storage ? ReadStoredRecord(&storage->SecondCopy(), kSecondCopy, false) : StoredRecord();
    const bool secondSound = second.state == StoredRecord::State::Sound;
    if (!first.parsed && !secondSound) return false;
    std::set<std::u16string> taken;
    std::vector<PlayerPrefsPro::Row> rows;
    TakeSoundEntries(first.strings, taken, rows);
    const size_t fromFirst = taken.size();
    if (secondSound) TakeSoundEntries(second.strings, taken, rows);
    const size_t fromSecond = taken.size() - fromFirst;
    TheLog().Warning("<PlayerPrefsPro>: the stored record did not verify; read it entry by entry, " +
                     std::to_string(fromFirst) + " from it and " +
                     (secondSound ? std::to_string(fromSecond) + " from its second copy"
                                  : "none from a second copy (there is none)"));
    FillBank(std::move(rows));
    return true;
}

void LoadRecord() {
    Bank& b = TheBank();
    platform::KeyValueStorage* storage = Storage();
    StoredRecord first = ReadStoredRecord(storage, kFirstCopy, true);
    if (first.state == StoredRecord::State::Sound) {
        FillBank(RowsOf(first.strings));
        return;
    }
    if (first.state == StoredRecord::State::Damaged) {
        RecoverRecord(first);
        return;
    }
    // No record: a first start, or one whose file was lost (kept aside as damaged): the second
    // copy, when there is one, holds the game of a few seconds ago.
    StoredRecord second =
        storage ? ReadStoredRecord(&storage->SecondCopy(), kSecondCopy, false) : StoredRecord();
    if (second.state == StoredRecord::State::Sound) {
        TheLog().Warning("<PlayerPrefsPro>: the stored record is missing; read its second copy");
        NoteDamage("the stored record was missing");
        FillBank(RowsOf(second.strings));
        return;
    }
    // No save leaves a header without its chunks: a damaged row of the device did. It reads
    // as no stored data, quietly, but is kept before the header is written over.
    if (first.chunksMissing) NoteDamage("the stored record's chunks are missing");
    b.loaded = true;
}

void EnsureLoaded() {
    if (!TheBank().loaded) LoadRecord();
}

/// Before rows that did not verify are written over, asks the device to keep them; false when
/// it could not, and the save must then not write.
bool KeepDamagedRows(platform::KeyValueStorage& storage) {
    Bank& b = TheBank();
    if (b.damage.empty()) return true;
    std::string kept = storage.KeepAside(b.damage);
    if (kept.empty()) {
        if (!b.keepRefusedLogged) {
            std::string why = storage.LastError();
            TheLog().Warning("<PlayerPrefsPro>: " + b.damage + " and no copy of it could be kept" +
                             (why.empty() ? "" : " (" + why + ")") + "; not saving over it");
        }
        b.keepRefusedLogged = true;
        return false;
    }
    TheLog().Warning("<PlayerPrefsPro>: " + b.damage + "; kept the stored rows as " + kept + " before saving over them");
    b.damage.clear();
    b.keepRefusedLogged = false;
    return true;
}

/// Writes one copy of the record: `scrambled` is the scrambled body with its terminator, cut
/// into `chunks` chunks, the last with the terminator; chunks of an earlier, longer copy go.
void PutRecord(platform::KeyValueStorage& storage, const RecordPlace& place, const std::u16string& scrambled,
               size_t chunks) {
    Bank& b = TheBank();
    if (chunks == 1) {
        storage.SetString(place.chunkKey(0, b.k1), scrambled);
    } else {
        for (size_t n = 0; n < chunks; n++) {
            const size_t length = n + 1 == chunks ? std::u16string::npos : PlayerPrefsPro::kChunkLength;
            storage.SetString(place.chunkKey(static_cast<int>(n), b.k1),
                              scrambled.substr(n * PlayerPrefsPro::kChunkLength, length));
        }
    }
    std::u16string count = U16(std::to_string(chunks));
    storage.SetString(place.headerKey(b.k2), PlayerPrefsPro::Scramble(count + u"_" + Md5U16(count), b.K12()));
    // The first copy's stale chunks are swept at the next load, as they always were.
    if (&place != &kSecondCopy) return;
    for (int n = static_cast<int>(chunks); storage.HasKey(place.chunkKey(n, b.k1)); n++)
        storage.DeleteKey(place.chunkKey(n, b.k1));
}

/// Removes one copy of the record: its header, then its chunks up to the first missing one.
void DeleteRecord(platform::KeyValueStorage& storage, const RecordPlace& place) {
    Bank& b = TheBank();
    storage.DeleteKey(place.headerKey(b.k2));
    for (int n = 0;; n++) {
        std::u16string key = place.chunkKey(n, b.k1);
        bool empty = storage.GetString(key).empty();
        storage.DeleteKey(key);
        if (empty) break;
    }
}

void NoteSaveOutcome(bool ok, platform::KeyValueStorage& storage) {
    PlayerPrefsPro::SaveHealth& h = TheBank().health;
    if (ok) {
        if (h.lastFailed)
            TheLog().Warning("<PlayerPrefsPro>: saving works again after " + std::to_string(h.failingFor) +
                             " failed saves");
        h.lastFailed = false;
        h.failingFor = 0;
        h.lastSavedAt = engine::Runtime::Current()->time.time;
        return;
    }
    ++h.errors;
    ++h.failingFor;
    if (!h.lastFailed) {
        std::string why = storage.LastError();
        TheLog().Warning("<PlayerPrefsPro>: saving failed, progress from now on is not stored" +
                         (why.empty() ? std::string() : ": " + why));
    }
    h.lastFailed = true;
}

}  // namespace

// --- public operations -------------------------------------------------------------------------

void PlayerPrefsPro::SetInt(const std::string& key, int32_t value) {
    WriteValue(kIntKind, key, WrapNumber(std::to_string(value)));
}

namespace {

int32_t ParseInt(const std::u16string& value) {
    auto n = UnwrapNumber(value);
    if (!n) return 0;
    // Stored ints are plain digits: read them without strtod, which is slow in the browser build.
    int64_t whole = 0;
    auto [end, error] = std::from_chars(n->data(), n->data() + n->size(), whole);
    double d = error == std::errc() && end == n->data() + n->size() ? static_cast<double>(whole)
                                                                    : std::strtod(n->c_str(), nullptr);
    if (!(d >= INT32_MIN && d <= INT32_MAX)) return 0;
    return static_cast<int32_t>(d);
}

float ParseFloat(const std::u16string& value) {
    auto n = UnwrapNumber(value);
    return n ? std::strtof(n->c_str(), nullptr) : 0.0f;
}

std::string ParseString(const std::u16string& value) {
    auto s = UnwrapString(value);
    return s ? platform::Utf16ToUtf8(*s) : std::string();
}

/// The getter's result of a read that has a value part, worked out once per remembered read.
template <class T>
T Parsed(Read& read, T Read::*field, T (*parse)(const std::u16string&)) {
    if (!read.parsed) {
        read.*field = parse(read.value);
        read.parsed = true;
    }
    return read.*field;
}

template <class Place>
int32_t ReadInt(const std::string& key, const Place& place, int32_t defaultValue) {
    Read* read = ReadValue(kIntKind, key, place, [&] { return WrapNumber(std::to_string(defaultValue)); });
    if (!read) return 0;
    if (read->isDefault) return defaultValue;
    return Parsed(*read, &Read::asInt, ParseInt);
}

/// The number of a key name, the same for every Key of that name. Keys are made on every thread
/// that runs a game, so the table is locked; it is consulted only when a Key is made.
size_t NumberOf(const std::string& name) {
    static std::mutex mutex;
    static std::unordered_map<std::string, size_t> numbers;
    std::lock_guard<std::mutex> lock(mutex);
    return numbers.emplace(name, numbers.size()).first->second;
}

}  // namespace

PlayerPrefsPro::Key::Key(std::string name) : name_(std::move(name)), number_(NumberOf(name_)) {}

int32_t PlayerPrefsPro::GetInt(const std::string& key, int32_t defaultValue) {
    return ReadInt(key, ByName{key}, defaultValue);
}

int32_t PlayerPrefsPro::GetInt(const Key& key, int32_t defaultValue) {
    return ReadInt(key.name(), ByNumber{key.number()}, defaultValue);
}

void PlayerPrefsPro::SetFloat(const std::string& key, float value) {
    WriteValue(kFloatKind, key, WrapNumber(engine::json::FormatFloat(value)));
}

float PlayerPrefsPro::GetFloat(const std::string& key, float defaultValue) {
    Read* read = ReadValue(kFloatKind, key, ByName{key},
                           [&] { return WrapNumber(engine::json::FormatFloat(defaultValue)); });
    if (!read) return 0;
    if (read->isDefault) return defaultValue;
    return Parsed(*read, &Read::asFloat, ParseFloat);
}

void PlayerPrefsPro::SetString(const std::string& key, const std::string& value) {
    WriteValue(kStringKind, key, WrapString(U16(value)));
}

std::string PlayerPrefsPro::GetString(const std::string& key, const std::string& defaultValue) {
    Read* read = ReadValue(kStringKind, key, ByName{key}, [&] { return WrapString(U16(defaultValue)); });
    if (!read) return {};
    if (read->isDefault) return defaultValue;
    return Parsed(*read, &Read::asString, ParseString);
}

bool PlayerPrefsPro::HasKey(const std::string& key) {
    EnsureLoaded();
    const std::u16string k = U16(key);
    std::u16string name;
    for (const char16_t* tag : kTags) {
        name.assign(tag);
        name.push_back(u'$');
        name.append(k);
        if (FindRow(name) >= 0) return true;
    }
    return false;
}

void PlayerPrefsPro::Save() {
    EnsureLoaded();
    Bank& b = TheBank();
    if (b.inMemory) return;
    platform::KeyValueStorage* storage = Storage();
    if (storage && !KeepDamagedRows(*storage)) {
        NoteSaveOutcome(false, *storage);
        return;
    }
    if (b.lastUsed < 0) {
        if (storage) {
            DeleteRecord(*storage, kFirstCopy);
            DeleteRecord(storage->SecondCopy(), kSecondCopy);
        }
        b.Reset();
        return;
    }
    // One allocation for the body, its escapes, digest and terminator: it is written ten times a second.
    size_t estimate = 64 + kBodySeparator.size() + kTerminator.size();
    for (int i = 0; i <= b.lastUsed; i++) {
        const Row& row = b.rows[static_cast<size_t>(i)];
        estimate += row.name.size() + row.text.size() + (row.name.size() + row.text.size()) / 8 + 6;
    }
    std::u16string body;
    body.reserve(estimate);
    body = u"{\"data\":[";
    for (int i = 0; i <= b.lastUsed; i++) {
        const Row& row = b.rows[static_cast<size_t>(i)];
        if (i > 0) body.push_back(u',');
        AppendQuoted(body, row.name);
        body.push_back(u',');
        AppendQuoted(body, row.text);
    }
    body += u"]}";
    std::u16string sum = Md5U16(body);
    body += kBodySeparator;
    body += sum;
    if (!storage) return;
    std::u16string& scrambled = body;
    ScrambleInPlace(scrambled, b.K12());
    scrambled += kTerminator;
    // A body of an exact multiple of the chunk length still ends with a full chunk that
    // carries the terminator.
    const size_t chunks = (scrambled.size() - kTerminator.size() + kChunkLength - 1) / kChunkLength;
    PutRecord(*storage, kFirstCopy, scrambled, chunks);
    // The second copy is a few seconds old at most, and written beside the first only after
    // that one reached the device: a record that did.
    const double now = engine::Runtime::Current()->time.time;
    platform::KeyValueStorage& second = storage->SecondCopy();
    const bool secondDue =
        !b.secondCopyAt || now - *b.secondCopyAt >= kSecondCopyEvery || now < *b.secondCopyAt;
    if (secondDue && &second == storage) PutRecord(second, kSecondCopy, scrambled, chunks);
    const bool saved = storage->Flush();
    NoteSaveOutcome(saved, *storage);
    if (secondDue && saved) {
        if (&second != storage) {
            PutRecord(second, kSecondCopy, scrambled, chunks);
            second.Flush();
        }
        b.secondCopyAt = now;
    }
}

PlayerPrefsPro::SaveHealth PlayerPrefsPro::Health() { return TheBank().health; }

void PlayerPrefsPro::DeleteAll() {
    if (auto* s = Storage()) {
        s->DeleteAll();
        if (&s->SecondCopy() != s) s->SecondCopy().DeleteAll();
    }
    TheBank().Reset();
    TheBank().secondCopyAt.reset();
}

void PlayerPrefsPro::KeepInMemory(bool inMemory) { TheBank().inMemory = inMemory; }
bool PlayerPrefsPro::KeptInMemory() { return TheBank().inMemory; }

void PlayerPrefsPro::Configure(int32_t k1, int32_t k2) {
    Bank& b = TheBank();
    b.k1 = k1;
    b.k2 = k2;
}

std::vector<PlayerPrefsPro::Row> PlayerPrefsPro::Rows() {
    EnsureLoaded();
    Bank& b = TheBank();
    return {b.rows.begin(), b.rows.begin() + (b.lastUsed + 1)};
}

bool PlayerPrefsPro::IsLoaded() { return TheBank().loaded; }
size_t PlayerPrefsPro::Capacity() { return TheBank().rows.size(); }

std::u16string PlayerPrefsPro::Scramble(std::u16string_view text, int32_t k) {
    std::u16string out(text);
    ScrambleInPlace(out, k);
    return out;
}

std::u16string PlayerPrefsPro::HeaderKey(int32_t k2) { return Scramble(u"rsv_linex", k2); }

std::u16string PlayerPrefsPro::ChunkKey(int n, int32_t k1) {
    int32_t k = static_cast<int32_t>((static_cast<int64_t>(n) + 1 + k1) / 2);
    return Scramble(u"rsv_line" + U16(std::to_string(n)), k);
}

std::u16string PlayerPrefsPro::SecondHeaderKey(int32_t k2) { return Scramble(u"rsv_linex_2", k2); }

std::u16string PlayerPrefsPro::SecondChunkKey(int n, int32_t k1) {
    int32_t k = static_cast<int32_t>((static_cast<int64_t>(n) + 1 + k1) / 2);
    return Scramble(u"rsv_line_2_" + U16(std::to_string(n)), k);
}
