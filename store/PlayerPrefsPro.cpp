#include "store/PlayerPrefsPro.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "engine/Json.h"
#include "engine/Runtime.h"
#include "engine/SelfCheck.h"
#include "engine/Utf8.h"
#include "platform/KeyValueStorage.h"
#include "platform/Md5.h"
#include "platform/Utf16.h"

// The native build inlines a getter's common read whole (instructions a read are what a
// simulation pays); the WebAssembly build, made for size, leaves it to the compiler.
#if defined(__EMSCRIPTEN__)
#define TAMBER_READ_INLINE
#else
#define TAMBER_READ_INLINE [[gnu::always_inline]]
#endif

namespace {

// Type tags of the 22 value kinds, in kind order; only the first three are ever written.
constexpr const char16_t* kTags[] = {u"int",  u"str",  u"flo",  u"boo",  u"dat",    u"ve2",    u"ve3",    u"ve4",
                                     u"clr",  u"inta", u"stra", u"floa", u"booa",   u"data",   u"ve2a",   u"ve3a",
                                     u"ve4a", u"clra", u"inta2d", u"stra2d", u"floa2d", u"booa2d"};
constexpr int kIntKind = 0, kStringKind = 1, kFloatKind = 2;

const std::u16string kValueSeparator(PlayerPrefsPro::Layout::kValueSeparator);
const std::u16string kBodySeparator(PlayerPrefsPro::Layout::kBodySeparator);
const std::u16string kTerminator(PlayerPrefsPro::Layout::kTerminator);
constexpr std::u16string_view kSumSuffix = u"_sys";
constexpr size_t kRowStep = 100;
constexpr long long kMaxChunks = 100000;
// Game seconds between two writes of the record's second copy: what a damaged record loses.
constexpr double kSecondCopyEvery = 5;

constexpr bool kCheckRemembered = engine::kCheckRemembered;

/// Stops the sanitizer build where a remembered result differs from the one worked out anew.
void ExpectSame(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "PlayerPrefsPro: the remembered %s differs from the one worked out anew\n", what);
    std::abort();
}

}  // namespace

// Named outside this file's own namespace, as the list of per-runtime states names it.
namespace store {

/// What a getter makes of a value entry against the bank's rows: worked out once after the
/// entry or its checksum entry changed, then read by every getter until the next change.
struct Reading {
    bool checksumOk = false;   ///< the checksum entry holds the digest of the text
    bool wrapperLike = false;  ///< the text begins as a wrapped value does, so a default's may equal it
    int warnings = 0;          ///< entry warnings a read logs past a sound checksum (0 to 2)
    bool hasValue = false;     ///< the text has a value part; without one the kind's zero is read
    /// A read is the value alone where the checksum holds or none is kept: no warnings, a value
    /// part, no default's look.
    bool plain = false;
    int32_t asInt = 0;         ///< the value part as the entry's kind reads it
    float asFloat = 0;
    std::string asString;
    bool operator==(const Reading& other) const {
        return checksumOk == other.checksumOk && wrapperLike == other.wrapperLike && warnings == other.warnings &&
               hasValue == other.hasValue && plain == other.plain && asInt == other.asInt &&
               (asFloat == other.asFloat || (asFloat != asFloat && other.asFloat != other.asFloat)) &&
               asString == other.asString;
    }
};

/// One part of a string value written in parts, with what the entry's texts make of it.
/// Invariant: every other field is a function of `raw` alone (its escape as the entry's wrapped
/// value holds it, and that escaped again as the stored body quotes the entry's text), so a
/// part whose `raw` equals the same-numbered part of a later write is that write's part too.
/// The sanitizer build escapes every part it keeps anew and stops on a difference.
struct TextPart {
    std::string raw;
    std::string once, twice;      ///< the escapes, as bytes (the digests read them)
    std::u16string once16, twice16;  ///< the same in UTF-16 (the stored texts hold them)
    bool operator==(const TextPart& other) const {
        return raw == other.raw && once == other.once && twice == other.twice && once16 == other.once16 &&
               twice16 == other.twice16;
    }
};

/// One bank row: the entry as stored, and what the store worked out of it. Every derived field
/// is a function of the row's text (and, for `reading`, of its checksum entry's text); each is
/// dropped whenever a text it depends on changes (Bank::SetText), so it never outlives them.
struct Entry {
    std::u16string name;
    std::u16string text;
    std::u16string digest;  ///< MD5 hex of `text`; empty until worked out
    std::u16string quoted;  ///< `"name","text"` as the stored body holds it; empty until a save needs it
    std::string quoted8;    ///< the UTF-8 of `quoted`, which the body's digest reads; empty until then
    std::optional<Reading> reading;  ///< for a value entry, once a getter asked
    /// For a string value written in parts, the escapes of each part, so that the next such write
    /// escapes only the parts that changed.
    std::vector<TextPart> parts;
};

/// Entry name -> row, by the name's bytes: an ASCII name (every name the game writes) by its
/// narrowed units, any other by a 0xFF byte and its units' bytes, so no two names share a key.
/// Open addressing over a power-of-two table, each slot with its key's hash: a getter hashes a
/// few words and compares one key, where a map of UTF-16 strings hashed and compared unit by
/// unit cost several hundred instructions a read, hundreds of reads a frame.
class NameIndex {
public:
    static void KeyOf(std::u16string_view name, std::string& key) {
        key.clear();
        bool ascii = true;
        for (char16_t u : name) ascii = ascii && u < 0x80;
        if (ascii) {
            for (char16_t u : name) key.push_back(static_cast<char>(u));
            return;
        }
        key.push_back('\xff');
        for (char16_t u : name) {
            key.push_back(static_cast<char>(u & 0xff));
            key.push_back(static_cast<char>(u >> 8));
        }
    }

    /// The hash state a key's part before its first '$' leaves (a value entry's kind tag), from
    /// which its part after is hashed: a getter starts from its kind's state, known at compile
    /// time, and hashes the caller's key where it lies.
    template <class Unit>
    static constexpr uint64_t TagState(std::basic_string_view<Unit> tag) {
        uint64_t h = 0x9e3779b97f4a7c15ull ^ tag.size();
        for (Unit u : tag) {
            h = (h ^ static_cast<uint64_t>(u)) * 0xff51afd7ed558ccdull;
            h ^= h >> 29;
        }
        return h;
    }
    /// The state a key without a '$' is hashed from.
    static constexpr uint64_t kUntagged = 0x2545f4914f6cdd1dull;
    /// A hash of `rest` from `state`, and the OR of its bytes (its high bits tell non-ASCII).
    struct Hashed {
        uint64_t hash;
        uint64_t bits;
    };
    TAMBER_READ_INLINE static Hashed HashFrom(uint64_t state, std::string_view rest) {
        const char* p = rest.data();
        const size_t n = rest.size();
        // Each word is folded in by a multiply, whose top bits depend on every bit of what it
        // multiplies: the index picks a slot by the top bits.
        uint64_t h = state ^ n, bits = 0;
        auto mix = [&h, &bits](uint64_t w) {
            bits |= w;
            h = (h ^ w) * 0xff51afd7ed558ccdull;
        };
        // Whole words, the last one overlapping the one before it: a function of the bytes and
        // their count all the same, with no shifts, and no loop for a key of 8 to 16 bytes.
        if (n > 16) {
            for (size_t i = 0; i + 8 < n; i += 8) mix(Load8(p + i));
            mix(Load8(p + n - 8));
        } else if (n >= 8) {
            mix(Load8(p));
            mix(Load8(p + n - 8));
        } else {
            mix(Short(p, n));
        }
        return {h, bits};
    }
    static uint64_t Hash(std::string_view key) {
        const size_t at = key.find('$');
        if (at == std::string_view::npos) return HashFrom(kUntagged, key).hash;
        return HashFrom(TagState(key.substr(0, at)), key.substr(at + 1)).hash;
    }

    /// The row of the name with this key, or -1.
    int Find(std::string_view key) const { return Probe(Hash(key), Whole{key}); }
    /// The row of the name whose key is `head` (four bytes, as one word) followed by `rest`, its
    /// hash given: a value entry's name found without being built.
    TAMBER_READ_INLINE int FindSplit(uint64_t hash, uint32_t head, std::string_view rest) const {
        return Probe(hash, Split{head, rest});
    }
    /// Adds the name's row unless the name has one already (the first row of a name wins).
    void Add(std::string key, int row) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const uint64_t h = Hash(key);
        for (size_t i = Home(h);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.row < 0) {
                slot = {h, row, std::move(key)};
                count_++;
                return;
            }
            if (slot.hash == h && slot.key == key) return;
        }
    }
    void Clear() {
        slots_.clear();
        mask_ = 0;
        shift_ = 63;
        count_ = 0;
    }

private:
    TAMBER_READ_INLINE static uint64_t Load8(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    TAMBER_READ_INLINE static uint32_t Load4(const char* p) {
        uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    /// The `n` bytes at `p`, fewer than eight, as one word, by fixed-size loads that stay inside
    /// them: a copy of a variable length would call the library.
    TAMBER_READ_INLINE static uint64_t Short(const char* p, size_t n) {
        if (n >= 4) return Load4(p) | (static_cast<uint64_t>(Load4(p + n - 4)) << 32);
        if (n == 0) return 0;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return u[0] | (static_cast<uint64_t>(u[n / 2]) << 8) | (static_cast<uint64_t>(u[n - 1]) << 16);
    }
    /// Whether `n` bytes at `a` and `b` agree, a word at a time (the last word overlapping the
    /// one before it): the library's memcmp cost more than the rest of a look-up.
    TAMBER_READ_INLINE static bool Same(const char* a, const char* b, size_t n) {
        if (n > 16) {
            for (size_t i = 0; i + 8 < n; i += 8)
                if (Load8(a + i) != Load8(b + i)) return false;
            return Load8(a + n - 8) == Load8(b + n - 8);
        }
        if (n >= 8) return Load8(a) == Load8(b) && Load8(a + n - 8) == Load8(b + n - 8);
        if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    }
    /// A slot's key that is `key`.
    struct Whole {
        std::string_view key;
        TAMBER_READ_INLINE bool operator()(const std::string& k) const {
            return k.size() == key.size() && Same(k.data(), key.data(), key.size());
        }
    };
    /// A slot's key that is `head` (four bytes) and `rest`.
    struct Split {
        uint32_t head;
        std::string_view rest;
        TAMBER_READ_INLINE bool operator()(const std::string& k) const {
            return k.size() == 4 + rest.size() && Load4(k.data()) == head && Same(k.data() + 4, rest.data(), rest.size());
        }
    };
    TAMBER_READ_INLINE size_t Home(uint64_t h) const { return static_cast<size_t>(h >> shift_); }
    template <class Matches>
    TAMBER_READ_INLINE int Probe(uint64_t h, Matches matches) const {
        if (slots_.empty()) return -1;
        if (kCheckRemembered)
            ExpectSame(mask_ == slots_.size() - 1 && size_t{1} << (64 - shift_) == slots_.size(), "index's table size");
        for (size_t i = Home(h);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.row < 0) return -1;
            if (slot.hash == h && matches(slot.key)) return slot.row;
        }
    }
    struct Slot {
        uint64_t hash = 0;
        int row = -1;  ///< -1: empty
        std::string key;
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), {});
        mask_ = slots_.size() - 1;
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
        for (Slot& slot : old)
            if (slot.row >= 0) Add(std::move(slot.key), slot.row);
    }
    std::vector<Slot> slots_;
    // Kept beside slots_, as working them out of its size takes a division by the slot's size;
    // set where the table is made and dropped, and checked at each probe in the sanitizer build.
    size_t mask_ = 0;  ///< slots_.size() - 1 once there are slots
    int shift_ = 63;   ///< 64 - log2(slots_.size()): a hash's top bits, the best mixed, pick its slot
    size_t count_ = 0;
};

struct Bank {
    std::vector<Entry> rows = std::vector<Entry>(kRowStep);
    int lastUsed = -1;
    bool loaded = false;
    /// Entry name -> the first used row of that name, for every used row's name: what a search
    /// of the rows from the first would find, as rows are only ever appended or all replaced.
    NameIndex index;
    /// Where a look-up builds the key of the entry name it looks for, so that a read allocates nothing.
    std::string lookup;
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
        index.Clear();
    }
    int FindRow(const std::u16string& name) {
        NameIndex::KeyOf(name, lookup);
        return FindKey(lookup, name);
    }
    int FindRow(const std::u16string& name) const {
        std::string key;
        NameIndex::KeyOf(name, key);
        return FindKey(key, name);
    }
    /// The row of the entry whose index key is `key` (that of `name`).
    int FindKey(std::string_view key, std::u16string_view name) const {
        const int row = index.Find(key);
        if (kCheckRemembered) ExpectSame(row == SearchRows(name), "row of an entry");
        return row;
    }
    void AddToIndex(const std::u16string& name, int row) {
        std::string key;
        NameIndex::KeyOf(name, key);
        index.Add(std::move(key), row);
    }
    int SearchRows(std::u16string_view name) const {
        for (int i = 0; i <= lastUsed; i++)
            if (rows[static_cast<size_t>(i)].name == name) return i;
        return -1;
    }
    /// Replaces a row's text and drops what was worked out of it: its own derived fields and the
    /// reading of the value entry it is the checksum entry of.
    void SetText(int row, std::u16string text) {
        Entry& e = rows[static_cast<size_t>(row)];
        e.text = std::move(text);
        e.digest.clear();
        e.quoted.clear();
        e.quoted8.clear();
        e.parts.clear();
        e.reading.reset();
        const std::u16string& name = e.name;
        if (name.size() > kSumSuffix.size() &&
            std::u16string_view(name).substr(name.size() - kSumSuffix.size()) == kSumSuffix) {
            int value = FindRow(name.substr(0, name.size() - kSumSuffix.size()));
            if (value >= 0) rows[static_cast<size_t>(value)].reading.reset();
        }
    }
};

}  // namespace store

namespace {

using store::Bank;
using store::Entry;
using store::Reading;

Bank& TheBank() { return engine::Runtime::Current()->Global<Bank>(); }
platform::KeyValueStorage* Storage() { return engine::Runtime::Current()->Service<platform::KeyValueStorage>(); }
engine::Log& TheLog() { return engine::Runtime::Current()->log(); }

std::u16string U16(std::string_view s) { return platform::Utf8ToUtf16(s); }

/// PlayerPrefsPro::Scramble over the text itself (the operation is its own inverse). The
/// offsets repeat every 99 units, so the text is XORed by the 99 keys in turn, a loop the
/// compiler vectorises: the autosave scrambles the whole record ten times a second.
void ScrambleInPlace(std::u16string& text, int32_t k) {
    char16_t keys[99];
    for (uint32_t a = 1; a <= 99; a++) keys[a - 1] = static_cast<char16_t>((static_cast<uint32_t>(k) + a) & 0xFFFFu);
    char16_t* units = text.data();
    const size_t n = text.size();
    for (size_t at = 0; at < n; at += 99) {
        const size_t m = std::min<size_t>(99, n - at);
        for (size_t j = 0; j < m; j++) units[at + j] = static_cast<char16_t>(units[at + j] ^ keys[j]);
    }
}

/// Copies the ASCII head of `n` units to `out` as bytes and returns its length; eight units are
/// looked at together, as a record is nearly all ASCII.
size_t NarrowAscii(const char16_t* in, size_t n, char* out) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t low = 0, high = 0;
        std::memcpy(&low, in + i, sizeof low);
        std::memcpy(&high, in + i + 4, sizeof high);
        if (((low | high) & 0xFF80FF80FF80FF80ull) != 0) break;
        for (size_t k = 0; k < 8; k++) out[i + k] = static_cast<char>(in[i + k]);
    }
    for (; i < n && in[i] < 0x80; i++) out[i] = static_cast<char>(in[i]);
    return i;
}

/// MD5 of the UTF-8 of `text`, encoded as platform::Utf16ToUtf8 does (a lone surrogate as
/// U+FFFD), through a fixed buffer: the autosave digests the whole record ten times a second,
/// and in wasm each append to a string is a call through the exception glue.
std::string Md5Of(std::u16string_view text) {
    platform::Md5 md5;
    char buffer[2048];
    size_t used = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (used + 4 > sizeof buffer) {
            md5.Update(std::string_view(buffer, used));
            used = 0;
        }
        const size_t ascii = NarrowAscii(text.data() + i, std::min(n - i, sizeof buffer - used), buffer + used);
        i += ascii;
        used += ascii;
        if (i < n && text[i] >= 0x80 && used + 4 <= sizeof buffer)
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

/// Appends units of another width, each widened (the ASCII of a UTF-8 text is its UTF-16).
template <class Out, class Char>
void AppendUnits(Out& out, const Char* units, size_t n) {
    if constexpr (std::is_same_v<typename Out::value_type, Char>) {
        out.append(units, n);
    } else {
        // Through a small buffer: a resize would first fill the kilobytes it then overwrites.
        typename Out::value_type buffer[256];
        for (size_t at = 0; at < n; at += std::size(buffer)) {
            const size_t m = std::min(n - at, std::size(buffer));
            for (size_t i = 0; i < m; i++)
                buffer[i] = static_cast<typename Out::value_type>(static_cast<std::make_unsigned_t<Char>>(units[at + i]));
            out.append(buffer, m);
        }
    }
}

/// Writes the escape of a character below 0x20, `"` or `\` and returns its length.
size_t EscapeByte(unsigned char c, char* out) {
    static const char kHex[] = "0123456789abcdef";
    out[0] = '\\';
    switch (c) {
        case '\n': out[1] = 'n'; return 2;
        case '\r': out[1] = 'r'; return 2;
        case '\t': out[1] = 't'; return 2;
        case '"':
        case '\\': out[1] = static_cast<char>(c); return 2;
        default:
            out[1] = 'u', out[2] = '0', out[3] = '0', out[4] = kHex[c >> 4], out[5] = kHex[c & 15];
            return 6;
    }
}

/// Appends `s` as the inside of a JSON string: `"`, `\`, newline, return and tab by their
/// two-character escapes, other control characters as \u00XX, everything else as it is.
/// For the UTF-16 of stored texts and for the bytes of ASCII text alike.
template <class Out, class Char>
void AppendEscaped(Out& out, std::basic_string_view<Char> s) {
    // Runs that need no escape go in whole: the autosave quotes the whole record twice.
    size_t run = 0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(s[i]));
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        AppendUnits(out, s.data() + run, i - run);
        run = i + 1;
        char escape[6];
        const size_t length = EscapeByte(static_cast<unsigned char>(c), escape);
        AppendUnits(out, escape, length);
    }
    AppendUnits(out, s.data() + run, n - run);
}

/// AppendEscaped of ASCII bytes into bytes, eight at a time up to the next byte that needs an
/// escape, into `once`; `twice` gets the escape of that escape in the same pass: the autosave's
/// record is escaped once in its entry and again in the stored body.
void AppendEscapedAscii(std::string& once, std::string& twice, std::string_view s) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // Each flags the bytes of `word` below 0x20 or equal to a byte; the lowest flag is exact.
    auto below = [](uint64_t word, uint64_t limit) { return (word - limit * kOnes) & ~word & kHigh; };
    auto equal = [&below](uint64_t word, uint64_t byte) { return below(word ^ (byte * kOnes), 1); };
    const char* p = s.data();
    const size_t n = s.size();
    // Room for the plain bytes and a word more; an escape makes more as it needs it.
    size_t w1 = once.size(), w2 = twice.size();
    once.resize(w1 + n + 8);
    twice.resize(w2 + n + 8);
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64_t word = 0;
            std::memcpy(&word, p + i, sizeof word);
            const uint64_t special = below(word, 0x20) | equal(word, '"') | equal(word, '\\');
            const size_t plain = special == 0 ? 8 : static_cast<size_t>(std::countr_zero(special)) / 8;
            std::memcpy(once.data() + w1, p + i, sizeof word);
            std::memcpy(twice.data() + w2, p + i, sizeof word);
            w1 += plain, w2 += plain, i += plain;
            if (plain == 8) continue;
        }
        const auto c = static_cast<unsigned char>(p[i++]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            once[w1++] = static_cast<char>(c);
            twice[w2++] = static_cast<char>(c);
            continue;
        }
        if (w1 + 6 + (n - i) + 8 > once.size()) once.resize(once.size() + once.size() / 4 + 16);
        char escape[6];
        const size_t length = EscapeByte(c, escape);
        std::memcpy(once.data() + w1, escape, length);
        w1 += length;
        if (w2 + 12 + (n - i) + 8 > twice.size()) twice.resize(twice.size() + twice.size() / 4 + 24);
        for (size_t k = 0; k < length; k++) {
            const char unit = escape[k];
            if (unit == '"' || unit == '\\') twice[w2++] = '\\';
            twice[w2++] = unit;
        }
    }
    once.resize(w1);
    twice.resize(w2);
}

void AppendQuoted(std::u16string& out, std::u16string_view s) {
    out.push_back(u'"');
    AppendEscaped(out, s);
    out.push_back(u'"');
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

void EnsureLoaded();
void LoadRecord();

std::u16string EntryName(int kind, const std::string& key) { return std::u16string(kTags[kind]) + u"$" + U16(key); }

/// What a getter of a kind looks its entries up by: the index's hash state after the kind's tag,
/// and the name's first four bytes, the tag and '$', as one word.
struct KindLookup {
    uint64_t state;
    uint32_t head;
};
template <int kind>
constexpr KindLookup LookupOf() {
    constexpr std::u16string_view tag = kTags[kind];
    static_assert(tag.size() == 3, "a getter's name begins with four bytes: a tag of three and '$'");
    static_assert(std::endian::native == std::endian::little, "the head word is read as stored bytes");
    return {store::NameIndex::TagState(tag),
            static_cast<uint32_t>(tag[0] | (tag[1] << 8) | (tag[2] << 16) | (uint32_t{'$'} << 24))};
}
static_assert(kIntKind == 0 && kStringKind == 1 && kFloatKind == 2, "kKindLookups is read by kind");
constexpr KindLookup kKindLookups[] = {LookupOf<kIntKind>(), LookupOf<kStringKind>(), LookupOf<kFloatKind>()};

/// A row number FindAsciiValueRow gives for a key that is not ASCII.
constexpr int kNotAscii = -2;

/// The row of the value entry of an ASCII `key` of `kind`, -1 when there is none: the key is
/// hashed where it lies, in the same pass that checks it is ASCII, and compared in place, so its
/// entry's name (the kind's tag, '$' and the key) is never built. Getters run hundreds of times a
/// frame.
TAMBER_READ_INLINE inline int FindAsciiValueRow(const Bank& b, int kind, std::string_view key) {
    const KindLookup& lookup = kKindLookups[kind];
    const auto [hash, bits] = store::NameIndex::HashFrom(lookup.state, key);
    if (bits & 0x8080808080808080ull) return kNotAscii;
    return b.index.FindSplit(hash, lookup.head, key);
}

/// The row of the value entry of `key` of `kind`, or -1.
int FindValueRow(const Bank& b, int kind, const std::string& key) {
    const int row = FindAsciiValueRow(b, kind, key);
    if (row == kNotAscii) return b.FindRow(EntryName(kind, key));
    if (kCheckRemembered) ExpectSame(row == b.SearchRows(EntryName(kind, key)), "row of an entry");
    return row;
}

/// The row of `name` with `text`: the row of that name gets it, or a new row after the last.
int PutEntry(Bank& b, const std::u16string& name, std::u16string text) {
    int row = b.FindRow(name);
    if (row < 0) {
        if (b.lastUsed + 1 >= static_cast<int>(b.rows.size())) b.rows.resize(b.rows.size() + kRowStep);
        row = ++b.lastUsed;
        b.rows[static_cast<size_t>(row)].name = name;
        b.AddToIndex(name, row);
    }
    b.SetText(row, std::move(text));
    return row;
}

const std::u16string& Digest(Entry& e) {
    if (e.digest.empty()) e.digest = Md5U16(e.text);
    else if (kCheckRemembered) ExpectSame(e.digest == Md5U16(e.text), "digest");
    return e.digest;
}

/// What a write already made of an entry's text: any field left empty is worked out when needed.
struct Made {
    std::u16string digest, quoted;
    std::string quoted8;
    std::vector<store::TextPart> parts;
};

/// Writes a value entry with `text` (key, separator, wrapped value) and its checksum entry. A
/// text the entry holds already with its sound checksum changes nothing, and so keeps what was
/// worked out of it: the autosave writes mostly what is there.
void WriteValue(int kind, const std::string& key, std::u16string text, Made made = {}) {
    CheckKey(key);
    EnsureLoaded();
    Bank& b = TheBank();
    const std::u16string name = EntryName(kind, key);
    const int known = b.FindRow(name);
    if (known >= 0 && b.rows[static_cast<size_t>(known)].text == text) {
        Entry& e = b.rows[static_cast<size_t>(known)];
        // The same text: the parts made of it serve the next write as well as the kept ones.
        if (!made.parts.empty()) e.parts = std::move(made.parts);
        if (b.inMemory) return;
        const int sumRow = b.FindRow(name + std::u16string(kSumSuffix));
        if (sumRow >= 0 && b.rows[static_cast<size_t>(sumRow)].text == Digest(e)) return;
    }
    if (b.inMemory) {
        PutEntry(b, name, std::move(text));
        return;
    }
    std::u16string digest = std::move(made.digest);
    if (digest.empty()) digest = Md5U16(text);
    else if (kCheckRemembered) ExpectSame(digest == Md5U16(text), "digest");
    const int row = PutEntry(b, name, std::move(text));
    PutEntry(b, name + std::u16string(kSumSuffix), digest);
    Entry& e = b.rows[static_cast<size_t>(row)];
    e.digest = std::move(digest);
    e.quoted = std::move(made.quoted);
    e.quoted8 = std::move(made.quoted8);
    e.parts = std::move(made.parts);
}

int32_t ParseInt(const std::u16string& value);
float ParseFloat(const std::u16string& value);
std::string ParseString(const std::u16string& value);

/// What a getter of `kind` makes of the value entry at `row`, its text's digest given.
Reading WorkOut(const Bank& b, int row, int kind, const std::u16string& digest) {
    const Entry& e = b.rows[static_cast<size_t>(row)];
    const std::u16string& text = e.text;
    Reading r;
    const int sumRow = b.FindRow(e.name + std::u16string(kSumSuffix));
    // A missing checksum entry reads as the default's wrapped text, never a digest.
    r.checksumOk = sumRow >= 0 && b.rows[static_cast<size_t>(sumRow)].text == digest;
    r.wrapperLike = text.compare(0, 8, u"{\"data\":") == 0;
    const size_t at = text.find(kValueSeparator);
    const bool two =
        at != std::u16string::npos && text.find(kValueSeparator, at + kValueSeparator.size()) == std::u16string::npos;
    r.warnings = two ? 0 : 1;
    if (at == std::u16string::npos) return r;
    const size_t tag = std::char_traits<char16_t>::length(kTags[kind]) + 1;
    if (text.compare(0, at, e.name, tag) != 0) r.warnings++;
    const size_t from = at + kValueSeparator.size();
    const size_t next = text.find(kValueSeparator, from);
    const std::u16string value = text.substr(from, next == std::u16string::npos ? std::u16string::npos : next - from);
    r.hasValue = true;
    if (kind == kIntKind) r.asInt = ParseInt(value);
    if (kind == kFloatKind) r.asFloat = ParseFloat(value);
    if (kind == kStringKind) r.asString = ParseString(value);
    r.plain = !r.wrapperLike && r.warnings == 0 && r.hasValue;
    return r;
}

/// The reading of `key`'s entry of `kind` when a read of it is its value alone, else nullptr: the
/// common read, made with no call and nothing built, a hash and a compare. ReadEntry makes every
/// other read (no entry, a first read after a change, a damaged entry, a key that is not ASCII).
TAMBER_READ_INLINE inline const Reading* PlainReading(int kind, const std::string& key) {
    if (key.empty()) return nullptr;
    const Bank& b = TheBank();
    if (!b.loaded) return nullptr;
    const int row = FindAsciiValueRow(b, kind, key);
    if (row < 0) return nullptr;
    const std::optional<Reading>& reading = b.rows[static_cast<size_t>(row)].reading;
    if (reading && reading->plain && (reading->checksumOk || b.inMemory)) return &*reading;
    return nullptr;
}

/// A getter's read of `key`: its entry's reading, worked out at the first read after a change,
/// with the warnings every read of a damaged entry logs. `isDefault`: the caller's default
/// applies (no entry, or one whose text is the default's own); otherwise no reading (nullptr)
/// means the kind's zero.
template <class WrapDefault>
const Reading* ReadEntry(int kind, const std::string& key, WrapDefault wrapDefault, bool& isDefault) {
    CheckKey(key);
    Bank& b = TheBank();
    if (!b.loaded) LoadRecord();
    isDefault = false;
    const int row = FindValueRow(b, kind, key);
    if (row < 0) {
        isDefault = true;
        return nullptr;
    }
    Entry& e = b.rows[static_cast<size_t>(row)];
    if (!e.reading) {
        e.reading = WorkOut(b, row, kind, Digest(e));
    } else if (kCheckRemembered) {
        ExpectSame(*e.reading == WorkOut(b, row, kind, Md5U16(e.text)), "reading");
    }
    const Reading& r = *e.reading;
    if (r.wrapperLike && e.text == wrapDefault()) {
        isDefault = true;
        return nullptr;
    }
    if (!b.inMemory && !r.checksumOk) {
        LogEntryWarning(key);
        return nullptr;
    }
    for (int i = 0; i < r.warnings; i++) LogEntryWarning(key);
    return r.hasValue ? &r : nullptr;
}

/// A default as a getter passes it on: a number in a register, a string by reference.
template <class T>
using DefaultArg = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

/// A getter past its plain read: the caller's default where it applies, else the reading's
/// `field` or the kind's zero. `wrap` gives a default's stored form.
template <class T, class Wrap>
[[gnu::noinline]] T ReadFully(int kind, const std::string& key, DefaultArg<T> defaultValue, Wrap wrap,
                              T Reading::*field) {
    bool isDefault = false;
    const Reading* r = ReadEntry(kind, key, [&] { return wrap(defaultValue); }, isDefault);
    if (kCheckRemembered) {
        const Reading* plain = PlainReading(kind, key);
        ExpectSame(!plain || (plain == r && !isDefault), "plain read");
    }
    if (isDefault) return defaultValue;
    return r ? r->*field : T();
}

/// A getter: the plain read inline, any other through ReadFully. The sanitizer build makes every
/// read in full and checks the plain one against it.
template <class T, class Wrap>
TAMBER_READ_INLINE inline T Get(int kind, const std::string& key, DefaultArg<T> defaultValue, Wrap wrap,
                                T Reading::*field) {
    if (!kCheckRemembered)
        if (const Reading* r = PlainReading(kind, key)) return r->*field;
    return ReadFully<T>(kind, key, defaultValue, wrap, field);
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
    for (size_t i = 0; i < n; i++) {
        b.rows[i].name = std::move(rows[i].name);
        b.rows[i].text = std::move(rows[i].text);
    }
    b.lastUsed = static_cast<int>(n) - 1;
    b.index.Clear();
    for (int i = 0; i <= b.lastUsed; i++) b.AddToIndex(b.rows[static_cast<size_t>(i)].name, i);  // first one wins
    // Every value entry is verified once, on the way in; its warnings are logged at its reads.
    for (int i = 0; i <= b.lastUsed; i++) {
        Entry& e = b.rows[static_cast<size_t>(i)];
        for (int kind : {kIntKind, kStringKind, kFloatKind}) {
            const std::u16string_view tag = kTags[kind];
            if (e.name.size() > tag.size() && e.name.compare(0, tag.size(), tag) == 0 && e.name[tag.size()] == u'$' &&
                b.FindRow(e.name) == i)
                e.reading = WorkOut(b, i, kind, Digest(e));
        }
    }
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

/// The row as the stored body holds it, `"name","text"`, quoted once per text.
const std::u16string& Quoted(Entry& e) {
    auto quote = [&e] {
        std::u16string quoted;
        quoted.reserve(e.name.size() + e.text.size() + (e.name.size() + e.text.size()) / 8 + 6);
        AppendQuoted(quoted, e.name);
        quoted.push_back(u',');
        AppendQuoted(quoted, e.text);
        return quoted;
    };
    if (e.quoted.empty()) e.quoted = quote();
    else if (kCheckRemembered) ExpectSame(e.quoted == quote(), "quoted row");
    return e.quoted;
}

/// The UTF-8 of the row as the stored body holds it, which the body's digest reads.
const std::string& Quoted8(Entry& e) {
    if (e.quoted8.empty()) e.quoted8 = platform::Utf16ToUtf8(Quoted(e));
    else if (kCheckRemembered) ExpectSame(e.quoted8 == platform::Utf16ToUtf8(Quoted(e)), "quoted row's UTF-8");
    return e.quoted8;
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

namespace {

/// An entry's text: the key, the separator and the wrapped value.
std::u16string EntryText(const std::string& key, std::u16string_view wrapped) {
    std::u16string text = U16(key);
    text.reserve(text.size() + kValueSeparator.size() + wrapped.size());
    text += kValueSeparator;
    text += wrapped;
    return text;
}

}  // namespace

void PlayerPrefsPro::SetInt(const std::string& key, int32_t value) {
    WriteValue(kIntKind, key, EntryText(key, WrapNumber(std::to_string(value))));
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

}  // namespace

int32_t PlayerPrefsPro::GetInt(const std::string& key, int32_t defaultValue) {
    return Get(kIntKind, key, defaultValue, [](int32_t v) { return WrapNumber(std::to_string(v)); }, &Reading::asInt);
}

void PlayerPrefsPro::SetFloat(const std::string& key, float value) {
    WriteValue(kFloatKind, key, EntryText(key, WrapNumber(engine::json::FormatFloat(value))));
}

float PlayerPrefsPro::GetFloat(const std::string& key, float defaultValue) {
    return Get(kFloatKind, key, defaultValue, [](float v) { return WrapNumber(engine::json::FormatFloat(v)); },
               &Reading::asFloat);
}

namespace {

/// UTF-16 of ASCII bytes.
std::u16string Widen(std::string_view ascii) {
    std::u16string out;
    AppendUnits(out, ascii.data(), ascii.size());
    return out;
}

}  // namespace

namespace {

const std::string kValueSeparator8 = platform::Utf16ToUtf8(kValueSeparator);

/// A part of an ASCII string value with its escapes.
store::TextPart MakePart(std::string_view raw) {
    store::TextPart part;
    part.raw = raw;
    AppendEscapedAscii(part.once, part.twice, raw);
    part.once16 = Widen(part.once);
    part.twice16 = Widen(part.twice);
    return part;
}

/// The parts of a string value written in parts, the entry's kept ones where they are the same;
/// false, with no parts, when a part that changed is not ASCII.
bool MakeParts(std::vector<store::TextPart>& kept, std::span<const std::string_view> given,
               std::vector<store::TextPart>& parts) {
    parts.resize(given.size());
    for (size_t i = 0; i < given.size(); i++) {
        if (i < kept.size() && kept[i].raw == given[i]) {
            parts[i] = std::move(kept[i]);
            if (kCheckRemembered) ExpectSame(parts[i] == MakePart(given[i]), "escapes of a part");
            continue;
        }
        if (!IsAscii(given[i])) {
            parts.clear();
            return false;
        }
        parts[i] = MakePart(given[i]);
    }
    return true;
}

/// SetString of ASCII parts with an ASCII key: the record the autosave writes, kilobytes of
/// ASCII. Its text, digest and quoted row are made from the parts' escapes, the digests from
/// their bytes (their own UTF-8) rather than unit by unit from the UTF-16.
void WriteAsciiString(const std::string& key, std::vector<store::TextPart> parts) {
    constexpr std::string_view kOpen = "{\"data\":\"", kClose = "\"}";
    constexpr std::string_view kOpenQuoted = "{\\\"data\\\":\\\"", kCloseQuoted = "\\\"}";  // as the body quotes them
    size_t once = 0, twice = 0;
    for (const store::TextPart& part : parts) once += part.once.size(), twice += part.twice.size();
    Made made;
    std::u16string text;
    text.reserve(key.size() + kValueSeparator.size() + kOpen.size() + once + kClose.size());
    AppendUnits(text, key.data(), key.size());
    text += kValueSeparator;
    AppendUnits(text, kOpen.data(), kOpen.size());
    for (const store::TextPart& part : parts) text += part.once16;
    AppendUnits(text, kClose.data(), kClose.size());

    platform::Md5 md5;
    md5.Update(key);
    md5.Update(kValueSeparator8);
    md5.Update(kOpen);
    for (const store::TextPart& part : parts) md5.Update(part.once);
    md5.Update(kClose);
    made.digest = Widen(md5.FinalHex());

    std::u16string& quoted = made.quoted;
    quoted.reserve(key.size() * 2 + kValueSeparator.size() + kOpenQuoted.size() + twice + 24);
    AppendQuoted(quoted, EntryName(kStringKind, key));
    quoted += u",\"";
    AppendEscaped(quoted, std::string_view(key));
    quoted += kValueSeparator;
    AppendUnits(quoted, kOpenQuoted.data(), kOpenQuoted.size());
    made.quoted8 = platform::Utf16ToUtf8(quoted);
    made.quoted8.reserve(made.quoted8.size() + twice + kCloseQuoted.size() + 1);
    for (const store::TextPart& part : parts) {
        quoted += part.twice16;
        made.quoted8 += part.twice;
    }
    AppendUnits(quoted, kCloseQuoted.data(), kCloseQuoted.size());
    quoted.push_back(u'"');
    made.quoted8 += kCloseQuoted;
    made.quoted8 += '"';
    made.parts = std::move(parts);
    WriteValue(kStringKind, key, std::move(text), std::move(made));
}

}  // namespace

void PlayerPrefsPro::SetString(const std::string& key, const std::string& value) {
    const std::string_view part = value;
    SetString(key, std::span<const std::string_view>(&part, 1));
}

void PlayerPrefsPro::SetString(const std::string& key, std::span<const std::string_view> parts) {
    Bank& b = TheBank();
    std::vector<store::TextPart> kept;
    if (IsAscii(key)) {
        // A bank not loaded yet keeps no parts; WriteValue loads it, in the order it always has.
        const int row = b.loaded ? FindValueRow(b, kStringKind, key) : -1;
        if (row >= 0) kept = std::move(b.rows[static_cast<size_t>(row)].parts);
        std::vector<store::TextPart> made;
        if (MakeParts(kept, parts, made)) {
            if (kCheckRemembered) {
                std::string joined;
                for (std::string_view part : parts) joined += part;
                const std::u16string text = EntryText(key, WrapString(U16(joined)));
                WriteAsciiString(key, std::move(made));
                const int written = FindValueRow(b, kStringKind, key);
                ExpectSame(written >= 0 && b.rows[static_cast<size_t>(written)].text == text, "text written in parts");
                return;
            }
            WriteAsciiString(key, std::move(made));
            return;
        }
    }
    std::string joined;
    for (std::string_view part : parts) joined += part;
    WriteValue(kStringKind, key, EntryText(key, WrapString(U16(joined))));
}

std::string PlayerPrefsPro::GetString(const std::string& key, const std::string& defaultValue) {
    return Get(kStringKind, key, defaultValue, [](const std::string& v) { return WrapString(U16(v)); },
               &Reading::asString);
}

bool PlayerPrefsPro::HasKey(const std::string& key) {
    EnsureLoaded();
    const std::u16string k = U16(key);
    std::u16string name;
    for (const char16_t* tag : kTags) {
        name.assign(tag);
        name.push_back(u'$');
        name.append(k);
        if (TheBank().FindRow(name) >= 0) return true;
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
    // One allocation for the body, its digest and terminator: it is written ten times a second.
    size_t estimate = 64 + kBodySeparator.size() + kTerminator.size();
    for (int i = 0; i <= b.lastUsed; i++) estimate += Quoted(b.rows[static_cast<size_t>(i)]).size() + 1;
    std::u16string body;
    body.reserve(estimate);
    body = u"{\"data\":[";
    for (int i = 0; i <= b.lastUsed; i++) {
        if (i > 0) body.push_back(u',');
        body += b.rows[static_cast<size_t>(i)].quoted;
    }
    body += u"]}";
    // The digest reads the rows' UTF-8, kept with them, rather than narrowing the whole body.
    platform::Md5 md5;
    md5.Update("{\"data\":[");
    for (int i = 0; i <= b.lastUsed; i++) {
        if (i > 0) md5.Update(",");
        md5.Update(Quoted8(b.rows[static_cast<size_t>(i)]));
    }
    md5.Update("]}");
    std::u16string sum = Widen(md5.FinalHex());
    if (kCheckRemembered) ExpectSame(sum == Md5U16(body), "body digest");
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
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(b.lastUsed + 1));
    for (int i = 0; i <= b.lastUsed; i++) rows.push_back({b.rows[static_cast<size_t>(i)].name, b.rows[static_cast<size_t>(i)].text});
    return rows;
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
