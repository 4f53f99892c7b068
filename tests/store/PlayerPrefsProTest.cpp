/*
 * Checks the preference store from outside: tests write through the static PlayerPrefsPro calls,
 * restart on the same in-memory device storage and compare what comes back, down to the stored
 * units. The helpers build the expected record themselves: value and checksum entries form a JSON
 * list, which gets a digest, is scrambled, cut into chunks and counted by a header. Store calls
 * act on the current runtime's bank, so a new runtime over the old storage stands for a new
 * process. Damaged data is planted before the first access, because that is when the bank loads.
 */
#include "store/PlayerPrefsPro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "platform/Md5.h"
#include "platform/MemoryStorage.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"

namespace {

using engine::LogSeverity;
using platform::MemoryStorage;

// --- the stored layout, written out independently of the store ---------------------------

constexpr int32_t kK1 = PlayerPrefsPro::kDefaultK1;
constexpr int32_t kK2 = PlayerPrefsPro::kDefaultK2;
// The mean of the two keys, by integer division, scrambles the body and the header's value. The
// names of the stored rows use other offsets, so a change to either default key moves both names
// and contents.
constexpr int32_t kK12 = (kK1 + kK2) / 2;
const std::u16string kValueSep(PlayerPrefsPro::Layout::kValueSeparator);
const std::u16string kBodySep(PlayerPrefsPro::Layout::kBodySeparator);
const std::u16string kTerminator(PlayerPrefsPro::Layout::kTerminator);

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s); }
// The digest is taken over the UTF-8 bytes, not the UTF-16 units, and comes back as 32 hex digits.
// For text outside ASCII the two would give different checksums.
std::u16string Md5U16(const std::u16string& s) { return U16(platform::Md5Hex(platform::Utf16ToUtf8(s))); }

// XORs each unit with the low 16 bits of k plus a counter that runs 1 to 99 and starts again. The
// same call with the same k undoes it. The sum is made in unsigned arithmetic, so a k of INT32_MAX
// wraps instead of overflowing.
std::u16string Scramble(std::u16string_view text, int32_t k) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = char16_t(out[i] ^ ((uint32_t(k) + uint32_t(i % 99 + 1)) & 0xFFFF));
    return out;
}
std::u16string HeaderKey() { return Scramble(u"rsv_linex", kK2); }
// The offset depends on the chunk number, but through a halving, so two neighbouring chunks can
// share one. The keys still differ because the number is also part of the scrambled name.
std::u16string ChunkKey(int n) { return Scramble(u"rsv_line" + U16(std::to_string(n)), (n + 1 + kK1) / 2); }

// JSON string quoting as the stored layout has it: quotes and backslashes escaped, newline,
// return and tab by their letters, other control characters as \u00xx.
std::u16string Quoted(const std::u16string& s) {
    // Works on UTF-16 units, so characters outside ASCII pass through unescaped, as do the slash
    // and 0x7F. The expected record is compared unit by unit, which means that even an equally
    // valid JSON escape in another form would fail the tests.
    std::u16string out = u"\"";
    for (char16_t c : s) {
        const char* letter = c == u'\n' ? "n" : c == u'\r' ? "r" : c == u'\t' ? "t" : nullptr;
        if (c == u'"' || c == u'\\') {
            out.push_back(u'\\');
            out.push_back(c);
        } else if (letter) {
            out += u"\\" + U16(letter);
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
            out += U16(hex);
        } else {
            out.push_back(c);
        }
    }
    return out + u"\"";
}

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

// Names and texts alternate in one flat list, so n rows give 2n strings. No rows give {"data":[]},
// which is still a sound body.
std::u16string BodyJson(const Rows& rows) {
    std::u16string json = u"{\"data\":[";
    for (size_t i = 0; i < rows.size(); i++) {
        if (i > 0) json += u",";
        json += Quoted(rows[i].first) + u"," + Quoted(rows[i].second);
    }
    return json + u"]}";
}
std::u16string Body(const Rows& rows) {
    std::u16string json = BodyJson(rows);
    // The digest covers the JSON alone, without the separator, and is added before scrambling. A
    // reader must therefore unscramble the whole body before it can verify it.
    return json + kBodySep + Md5U16(json);
}

/// A value entry and its checksum entry, as a setter writes them.
Rows Entry(const std::u16string& name, const std::u16string& key, const std::u16string& wrapped) {
    // For coins holding 5 the text is the key, the separator and {"data":5}. The checksum is taken
    // over all of it, so changing the key inside the text breaks it just as changing the value
    // does.
    std::u16string text = key + kValueSep + wrapped;
    return {{name, text}, {name + u"_sys", Md5U16(text)}};
}

// A count of 1 becomes "1_" and the digest of "1", scrambled as a whole. The header verifies only
// its own count; the chunks are covered by the digest in the body.
std::u16string HeaderValue(const std::u16string& count) { return Scramble(count + u"_" + Md5U16(count), kK12); }

/// Writes a record as a save would: the scrambled body in chunks, the terminator, the header.
void StoreBody(MemoryStorage& storage, const std::u16string& body) {
    std::u16string s = Scramble(body, kK12);
    // Rounds up: 10000 units give one chunk and 10001 give two.
    int chunks = int((s.size() + 9999) / 10000);
    for (int n = 0; n < chunks; n++) {
        std::u16string chunk = s.substr(size_t(n) * 10000, 10000);
        // The terminator is added after cutting and is not scrambled, so the last chunk may be
        // longer than 10000 units and its end can be checked before anything is unscrambled.
        storage.SetString(ChunkKey(n), n + 1 == chunks ? chunk + kTerminator : chunk);
    }
    storage.SetString(HeaderKey(), HeaderValue(U16(std::to_string(chunks))));
    // Without the flush a later Restart would drop the planted record, since the simulated crash
    // discards unflushed writes.
    storage.Flush();
}

int StoredChunkCount(MemoryStorage& storage) {
    std::u16string plain = Scramble(storage.GetString(HeaderKey()), kK12);
    // Takes the digits before the underscore and leaves the checksum unverified. It needs a header
    // with a number in it: stoi throws on anything else, which ends the test.
    return std::stoi(platform::Utf16ToUtf8(plain.substr(0, plain.find(u'_'))));
}

/// The unscrambled body that the storage holds now (chunks joined, terminator dropped).
std::u16string StoredBody(MemoryStorage& storage) {
    std::u16string joined;
    for (int n = 0; n < StoredChunkCount(storage); n++) joined += storage.GetString(ChunkKey(n));
    // These are EXPECT checks because an ASSERT cannot return from a function with a result.
    // Chunks are joined in number order before unscrambling, since the counter runs on across
    // chunk borders: unit 10000 continues the cycle and does not restart it.
    EXPECT_GE(joined.size(), kTerminator.size());
    EXPECT_EQ(joined.substr(joined.size() - kTerminator.size()), kTerminator);
    return Scramble(std::u16string_view(joined).substr(0, joined.size() - kTerminator.size()), kK12);
}

// --- fixture ----------------------------------------------------------------------------------

class PlayerPrefsProTest : public testing::Test {
protected:
    // Start can use the storage here because member initialisers run before the constructor body.
    PlayerPrefsProTest() { Start(); }

    /// A new process on the same device storage: unflushed writes are gone, the bank is new.
    void Restart() {
        storage->SimulateCrash();
        Start();
    }
    void Start() {
        // The old runtime goes first. Plain assignment would build the new one while the old one
        // still lived and destroy the old one afterwards, so the two would overlap. Nothing is
        // saved here: values that were only set are lost with the bank, while the storage keeps
        // its rows.
        runtime.reset();
        runtime = std::make_unique<engine::Runtime>();
        runtime->SetService<platform::KeyValueStorage>(storage);
    }
    engine::Log& log() { return runtime->log(); }
    // Damage to the record as a whole is logged at Info. Tests of damaged entries use this to
    // prove that only the entry, and not the record around it, was found bad.
    bool RecordWarned() { return log().Contains(LogSeverity::Info, "<Hack_Error>: Registry was modified!"); }

    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::unique_ptr<engine::Runtime> runtime;
};

// --- values -----------------------------------------------------------------------------------

TEST_F(PlayerPrefsProTest, FreshInstallReadsDefaultsAndLogsNothing) {
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 0);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 42), 42);
    EXPECT_EQ(PlayerPrefsPro::GetFloat("speed", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefsPro::GetString("name"), "");
    EXPECT_EQ(PlayerPrefsPro::GetString("name", "guest"), "guest");
    EXPECT_FALSE(PlayerPrefsPro::HasKey("coins"));
    EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
    EXPECT_TRUE(log().Lines().empty());
    EXPECT_TRUE(storage->Keys().empty());
}

// Shows the two steps a value takes: a setter changes the bank, and only Save brings the bank to
// storage. A restart therefore goes back to the last save, here from 9 to 8.
TEST_F(PlayerPrefsProTest, ValuesAreSeenAtOnceAndSurviveARestartOnlyAfterSave) {
    PlayerPrefsPro::SetInt("coins", 7);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 1), 7);
    EXPECT_TRUE(storage->Keys().empty()) << "setters write memory only";
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 1), 1);

    PlayerPrefsPro::SetInt("coins", 8);
    PlayerPrefsPro::Save();
    PlayerPrefsPro::SetInt("coins", 9);  // after the save: lost
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 1), 8);
    EXPECT_TRUE(log().Lines().empty());
}

TEST_F(PlayerPrefsProTest, EveryValueReadsBackExactlyAfterARestart) {
    const int32_t ints[] = {0, 1, -1, INT32_MAX, INT32_MIN};
    // The edges of the type: negative zero, the smallest subnormal, the smallest normal and the
    // largest value. The literal -16777217 has no exact float and is held as -16777216, and it is
    // that held value which must come back.
    const float floats[] = {0.1f, -0.0f, 1.0f / 3, FLT_MIN, 1e-45f, FLT_MAX, -16777217.0f, 1.7f};
    const std::string strings[] = {"", "plain", "Münze €😀", "quote \" backslash \\ slash /",
                                   "line\nbreak\ttab\x01", "{\"data\":1}", "<>|$_sys"};
    for (size_t i = 0; i < std::size(ints); i++) PlayerPrefsPro::SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); i++) PlayerPrefsPro::SetFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < std::size(strings); i++) PlayerPrefsPro::SetString("s" + std::to_string(i), strings[i]);
    PlayerPrefsPro::Save();
    Restart();
    // The default 5 is not among the stored values, so an entry that went missing could not pass
    // for one that was read.
    for (size_t i = 0; i < std::size(ints); i++) EXPECT_EQ(PlayerPrefsPro::GetInt("i" + std::to_string(i), 5), ints[i]);
    for (size_t i = 0; i < std::size(floats); i++) {
        float got = PlayerPrefsPro::GetFloat("f" + std::to_string(i), 5);
        // Bytes are compared because -0.0f == 0.0f is true, and a lost sign would go unnoticed.
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << floats[i] << " read back as " << got;
    }
    for (size_t i = 0; i < std::size(strings); i++)
        EXPECT_EQ(PlayerPrefsPro::GetString("s" + std::to_string(i), "x"), strings[i]);
    EXPECT_TRUE(log().Lines().empty());
}

TEST_F(PlayerPrefsProTest, ABankKeptInMemoryReadsTheStoredRecordAndEveryValueButWritesNothingOut) {
    PlayerPrefsPro::SetInt("stored", 3);
    PlayerPrefsPro::Save();
    Restart();
    PlayerPrefsPro::KeepInMemory(true);
    // Taken after the switch to memory and before the first read, so it would also show rows that
    // loading or the later Save added or removed.
    const std::vector<std::u16string> keysBefore = storage->Keys();
    EXPECT_EQ(PlayerPrefsPro::GetInt("stored"), 3);

    const int32_t ints[] = {0, -1, INT32_MAX, INT32_MIN};
    const float floats[] = {-0.0f, 1.0f / 3, 1e-45f, FLT_MAX};
    const std::string strings[] = {"", "Münze €😀", "quote \" backslash \\", "{\"data\":1}"};
    for (size_t i = 0; i < std::size(ints); i++) PlayerPrefsPro::SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); i++) PlayerPrefsPro::SetFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < std::size(strings); i++) PlayerPrefsPro::SetString("s" + std::to_string(i), strings[i]);
    PlayerPrefsPro::Save();
    for (size_t i = 0; i < std::size(ints); i++) EXPECT_EQ(PlayerPrefsPro::GetInt("i" + std::to_string(i), 5), ints[i]);
    for (size_t i = 0; i < std::size(floats); i++) {
        float got = PlayerPrefsPro::GetFloat("f" + std::to_string(i), 5);
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << floats[i] << " read back as " << got;
    }
    for (size_t i = 0; i < std::size(strings); i++)
        EXPECT_EQ(PlayerPrefsPro::GetString("s" + std::to_string(i), "x"), strings[i]);
    EXPECT_TRUE(PlayerPrefsPro::HasKey("s0"));
    EXPECT_EQ(PlayerPrefsPro::GetInt("absent", 6), 6);
    EXPECT_EQ(storage->Keys(), keysBefore);
    EXPECT_TRUE(log().Lines().empty());
}

// The kind is part of an entry's name, as in int$level and str$level, so one key can hold a value
// of each kind. HasKey asks across kinds, but for the exact key: neither another case nor a mere
// prefix counts.
TEST_F(PlayerPrefsProTest, KindsAndCaseKeepSeparateValuesUnderOneKey) {
    PlayerPrefsPro::SetInt("level", 3);
    PlayerPrefsPro::SetString("level", "three");
    PlayerPrefsPro::SetFloat("level", 3.5f);
    PlayerPrefsPro::SetInt("Level", 30);
    EXPECT_EQ(PlayerPrefsPro::GetInt("level"), 3);
    EXPECT_EQ(PlayerPrefsPro::GetString("level"), "three");
    EXPECT_EQ(PlayerPrefsPro::GetFloat("level"), 3.5f);
    EXPECT_EQ(PlayerPrefsPro::GetInt("Level"), 30);
    EXPECT_EQ(PlayerPrefsPro::Rows().size(), 8u);  // value and checksum entry per kind and key
    EXPECT_TRUE(PlayerPrefsPro::HasKey("level"));
    EXPECT_FALSE(PlayerPrefsPro::HasKey("LEVEL"));
    EXPECT_FALSE(PlayerPrefsPro::HasKey("lev"));
}

TEST_F(PlayerPrefsProTest, EveryKeyFindsItsOwnEntryWhateverItsLengthAndWhereverItDiffers) {
    // Keys of 1 to 40 bytes, each a prefix of the next, and for each the keys that differ from
    // it in one byte only: at the start, the middle or the end, inside a word or across one.
    std::vector<std::string> keys;
    auto add = [&keys](const std::string& key) {
        // Duplicates must stay out because a key's place in the list decides what is expected of
        // it. For n = 1 all three positions give "$"; listed twice, it would be both set at an
        // even index and expected absent at an odd one.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (size_t n = 1; n <= 40; n++) {
        std::string key;
        for (size_t i = 0; i < n; i++) key.push_back(static_cast<char>('a' + i % 26));
        add(key);
        for (size_t at : {size_t{0}, n / 2, n - 1}) {
            std::string other = key;
            other[at] = '$';
            add(other);
        }
    }
    // Keys that resemble the stored names or differ inside non-ASCII text. The key "int$a" looks
    // like the entry name of the key "a" and must not be taken for it.
    for (const char* key : {"$$", "Münze", "Münzf", "int$a", "int$"}) add(key);
    // Only even places are set. The odd ones must read as -1, so a lookup that settles for a
    // similar key shows up as a wrong value and not just as a lucky match.
    for (size_t i = 0; i < keys.size(); i += 2) PlayerPrefsPro::SetInt(keys[i], static_cast<int32_t>(i));
    auto expectOwnValues = [&keys] {
        for (size_t i = 0; i < keys.size(); i++)
            EXPECT_EQ(PlayerPrefsPro::GetInt(keys[i], -1), i % 2 == 0 ? static_cast<int32_t>(i) : -1) << keys[i];
    };
    expectOwnValues();
    EXPECT_EQ(PlayerPrefsPro::GetFloat(keys[0], -1), -1) << "another kind's entry of the same key";
    PlayerPrefsPro::Save();
    Restart();
    // The second pass looks the keys up in a bank filled by loading instead of by setters, and
    // both must give the same answers.
    expectOwnValues();
    EXPECT_TRUE(log().Lines().empty());
}

// An empty key is reported but not refused. The setter and the getter each log once, which makes
// two, and the entry's name is the kind tag with nothing after it.
TEST_F(PlayerPrefsProTest, EmptyKeyLogsTheKeyErrorAndStillWorks) {
    PlayerPrefsPro::SetInt("", 4);
    EXPECT_EQ(PlayerPrefsPro::GetInt(""), 4);
    EXPECT_EQ(log().Count("<PlayerPrefsPro Error>: keyNames cannot be null!"), 2);
    EXPECT_TRUE(log().Contains(LogSeverity::Error, "<PlayerPrefsPro Error>: keyNames cannot be null!"));
    EXPECT_EQ(PlayerPrefsPro::Rows()[0].name, u"int$");
}

TEST_F(PlayerPrefsProTest, EntriesHaveTheStoredLayout) {
    PlayerPrefsPro::SetInt("coins", -5);
    PlayerPrefsPro::SetString("name", "a\"b");
    // Order matters as well as content: each value entry is followed directly by its checksum
    // entry, and keys stand in the order in which they were first set.
    Rows expected = Entry(u"int$coins", u"coins", u"{\"data\":-5}");
    for (auto& row : Entry(u"str$name", u"name", u"{\"data\":\"a\\\"b\"}")) expected.push_back(row);

    auto rows = PlayerPrefsPro::Rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].name, expected[i].first) << i;
        EXPECT_EQ(rows[i].text, expected[i].second) << i;
    }
    EXPECT_EQ(rows[1].text.size(), 32u);

    PlayerPrefsPro::SetInt("coins", 6);  // replaced in place, not appended
    EXPECT_EQ(PlayerPrefsPro::Rows().size(), 4u);
    EXPECT_EQ(PlayerPrefsPro::Rows()[0].text, u"coins" + kValueSep + u"{\"data\":6}");
}

TEST_F(PlayerPrefsProTest, SaveWritesTheScrambledChunkedRecord) {
    PlayerPrefsPro::SetInt("coins", 5);
    PlayerPrefsPro::Save();
    // One Save flushes once although it writes two copies, so both reach the device together.
    EXPECT_EQ(storage->FlushCount(), 1);
    EXPECT_EQ(PlayerPrefsPro::HeaderKey(kK2), HeaderKey());
    EXPECT_EQ(PlayerPrefsPro::ChunkKey(0, kK1), ChunkKey(0));
    // The second copy beside it, as the device keeps it in the same storage.
    EXPECT_EQ(storage->Keys().size(), 4u);
    EXPECT_EQ(storage->GetString(HeaderKey()), HeaderValue(u"1"));
    EXPECT_EQ(storage->GetString(PlayerPrefsPro::SecondHeaderKey(kK2)), HeaderValue(u"1"));
    EXPECT_EQ(storage->GetString(PlayerPrefsPro::SecondChunkKey(0, kK1)), storage->GetString(ChunkKey(0)));
    EXPECT_EQ(StoredBody(*storage), Body(Entry(u"int$coins", u"coins", u"{\"data\":5}")));
}

TEST_F(PlayerPrefsProTest, StringsAreStoredAsTheLayoutWritesThemWhateverTheyEscape) {
    // Escapes at every place of the eight bytes the store looks at together, runs of each length.
    const std::string cases[] = {"",
                                 "a",
                                 "\"",
                                 "\\\\",
                                 "1234567\"",
                                 "12345678\"9",
                                 "\"\"\"\"\"\"\"\"\"",
                                 "line\nbreak\rret\ttab",
                                 std::string("\x01\x1f\x7f", 3),
                                 "{\"k\":[1,2.5,\"x\\\"y\"]}",
                                 std::string(40, 'x') + "\"" + std::string(13, 'y'),
                                 "M\xc3\xbcnze \" \xe2\x82\xac"};
    // Each value gets an empty storage and a new bank, so the record holds a single entry and can
    // be compared whole. The quote in 1234567" is the eighth byte and the one in 12345678"9 is the
    // ninth, one on each side of an eight-byte border.
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        storage = std::make_shared<MemoryStorage>();
        Start();
        PlayerPrefsPro::SetString("GameData", value);
        PlayerPrefsPro::Save();
        EXPECT_EQ(StoredBody(*storage),
                  Body(Entry(u"str$GameData", u"GameData", u"{\"data\":" + Quoted(U16(value)) + u"}")));
        EXPECT_EQ(PlayerPrefsPro::GetString("GameData"), value);
    }
}

TEST_F(PlayerPrefsProTest, AStringWrittenInPartsIsStoredAsItsJoinedTextWhicheverPartsChange) {
    // One write after another on the same entry: each must store what the joined text stores,
    // whatever the parts kept from the write before.
    const std::vector<std::vector<std::string>> writes = {
        {"{\"a\":1", ",\"b\":[2,3]", "}"},
        {"{\"a\":1", ",\"b\":[2,4]", "}"},  // the middle part alone changes
        {"{\"a\":1", ",\"b\":[2,4]", "}"},  // nothing changes
        {"{\"a\":1", "}", ",\"b\":[2,4]"},  // the same parts in other places
        {"{\"a\":1", ",\"b\":[2,4]"},       // fewer parts
        {"{\"a\":1", ",\"b\":[2,4]", "\n\t\\", std::string("\x01\"", 2), "12345678\"9"},  // more, escaped
        {"x\"", "M\xc3\xbcnze", "y"},                                                     // a part not ASCII
        {"x\"", "Munze", "y"},
        {"", "", ""},
        {"{\"a\":1", ",\"b\":[2,4]", "\n\t\\"},
    };
    // The steps share one bank on purpose, since the point is what a write may reuse from the one
    // before. Steps 2 and 3 have the same parts in a different order, so reuse must depend on a
    // part's place as well as its text.
    for (size_t step = 0; step < writes.size(); step++) {
        SCOPED_TRACE("write " + std::to_string(step));
        // The views point into the strings of writes, which outlive the loop. Views of temporaries
        // would dangle by the time the setter reads them.
        std::vector<std::string_view> parts(writes[step].begin(), writes[step].end());
        std::string joined;
        for (const std::string& part : writes[step]) joined += part;
        PlayerPrefsPro::SetString("GameData", parts);
        PlayerPrefsPro::Save();
        EXPECT_EQ(StoredBody(*storage),
                  Body(Entry(u"str$GameData", u"GameData", u"{\"data\":" + Quoted(U16(joined)) + u"}")));
        EXPECT_EQ(PlayerPrefsPro::GetString("GameData"), joined);
        // A plain write and a new process between two writes in parts leave nothing stale.
        if (step == 3) PlayerPrefsPro::SetString("GameData", "other");
        // The restart comes after the save, so step 8 meets an entry that was loaded from storage
        // and has no parts from an earlier write.
        if (step == 7) Restart();
    }
}

TEST_F(PlayerPrefsProTest, ScrambleCyclesItsOffsetEvery99UnitsAndKeepsTheLow16Bits) {
    std::u16string text(250, u'\0');
    // Gives 250 different units, enough for two full cycles of 99 and part of a third. The last is
    // 65535 - 249 * 263 = 48, so the subtraction never goes below zero.
    for (size_t i = 0; i < text.size(); i++) text[i] = char16_t(0xFFFF - i * 263);
    // The extreme values make the sum with the counter pass the 32-bit limits, and 0x12345678 has
    // high bits that must be dropped.
    for (int32_t k : {0, kK12, -1, INT32_MAX, INT32_MIN, 0x12345678}) {
        std::u16string s = PlayerPrefsPro::Scramble(text, k);
        EXPECT_EQ(s, Scramble(text, k)) << k;
        EXPECT_EQ(PlayerPrefsPro::Scramble(s, k), text) << k;
    }
    // Scrambling zeros shows the offsets themselves. Units 97, 98 and 99 get 98, 99 and 1, which
    // are 0x62, 0x63 and 0x01, so the cycle restarts after 99 and skips 0.
    EXPECT_EQ(PlayerPrefsPro::Scramble(std::u16string(100, u'\0'), 0).substr(97), std::u16string(u"\x62\x63\x01"));
}

TEST_F(PlayerPrefsProTest, BankGrowsByHundredRowsAndLoadsWithRoomToSpare) {
    EXPECT_EQ(PlayerPrefsPro::Capacity(), 100u);
    // Each key takes two rows, so 50 keys fill the 100 rows exactly and must not make the bank
    // grow. The next key needs rows 101 and 102 and brings the capacity to 200.
    for (int i = 0; i < 50; i++) PlayerPrefsPro::SetInt("k" + std::to_string(i), i);
    EXPECT_EQ(PlayerPrefsPro::Capacity(), 100u);
    PlayerPrefsPro::SetInt("k50", 50);
    EXPECT_EQ(PlayerPrefsPro::Capacity(), 200u);
    PlayerPrefsPro::Save();
    Restart();
    EXPECT_EQ(PlayerPrefsPro::Rows().size(), 102u);
    EXPECT_EQ(PlayerPrefsPro::Capacity(), 300u);  // 204 strings: (204 / 100) * 100 + 100
    for (int i = 0; i <= 50; i++) EXPECT_EQ(PlayerPrefsPro::GetInt("k" + std::to_string(i), -1), i);
}

// --- damaged entries --------------------------------------------------------------------------

struct DamagedEntry {
    const char* what;
    // The first row decides whether HasKey is expected to find the key, so a case without a value
    // entry must not begin with one.
    Rows rows;
    int32_t read;  // GetInt("coins", 7)
    // Counted for one read. The test reads twice and expects double, because a damaged entry warns
    // at each read.
    int warnings;
};

TEST_F(PlayerPrefsProTest, DamagedEntriesReadAsZeroAndLogTheEntryWarning) {
    // Cases that alter the text by hand keep a checksum that no longer fits. Those built by Entry
    // have a correct checksum over odd text, so they reach the checks of the separator and the
    // key. A failed checksum reads as 0, while a wrong key or an extra trailing separator only
    // warns and still gives 5.
    const std::u16string good = u"coins" + kValueSep + u"{\"data\":5}";
    const DamagedEntry cases[] = {
        {"checksum entry missing", {{u"int$coins", good}}, 0, 1},
        {"checksum altered", {{u"int$coins", good}, {u"int$coins_sys", Md5U16(u"coins")}}, 0, 1},
        {"value altered", {{u"int$coins", good + u" "}, {u"int$coins_sys", Md5U16(good)}}, 0, 1},
        {"value entry missing", {{u"int$coins_sys", Md5U16(good)}}, 7, 0},
        {"other key in the text", Entry(u"int$coins", u"cash", u"{\"data\":5}"), 5, 1},
        {"no separator", Entry(u"int$coins", u"", u"coins{\"data\":5}"), 0, 1},
        {"two separators", Entry(u"int$coins", u"coins", u"{\"data\":5}" + kValueSep), 5, 1},
        {"separator twice and other key", Entry(u"int$coins", u"x", u"{\"data\":5}" + kValueSep), 5, 2},
    };
    for (const DamagedEntry& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<MemoryStorage>();
        Start();
        // Planting the record after Start works because registering the storage does not read it;
        // the GetInt below is the first access and loads it.
        StoreBody(*storage, Body(c.rows));
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), c.read);
        EXPECT_EQ(log().Count("<Hack_Error>: coins entry is corrupted"), c.warnings);
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), c.read) << "read again";
        // The second read must warn again, so a result remembered from the first read must not
        // hide the damage.
        EXPECT_EQ(log().Count("<Hack_Error>: coins entry is corrupted"), 2 * c.warnings);
        if (c.warnings > 0) {
            EXPECT_TRUE(log().Contains(LogSeverity::Info, "<Hack_Error>: coins entry is corrupted"));
        }
        // HasKey goes by the name of the value entry and does not verify it. With only the
        // checksum entry left, the key counts as absent and GetInt returns the default 7 without a
        // warning.
        EXPECT_EQ(PlayerPrefsPro::HasKey("coins"), c.rows[0].first == u"int$coins") << "a damaged value still counts";
        EXPECT_FALSE(RecordWarned());
    }
}

TEST_F(PlayerPrefsProTest, RepeatedReadsFollowEveryChangeAndADamagedEntryWarnsAtEachRead) {
    PlayerPrefsPro::SetInt("coins", 5);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 5);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 5);
    PlayerPrefsPro::SetInt("coins", 6);
    PlayerPrefsPro::SetString("coins", "many");  // same key, other kind
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 6);
    EXPECT_EQ(PlayerPrefsPro::GetString("coins"), "many");
    PlayerPrefsPro::DeleteAll();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);

    // Loaded rows: the first of two equal names is the one read and written.
    storage = std::make_shared<MemoryStorage>();
    Start();
    Rows rows = Entry(u"int$coins", u"coins", u"{\"data\":5}");
    // No setter makes two entries of one name, but a loaded list can hold them. Reads and writes
    // must agree on the first, or a value just set would not be the one read back.
    for (auto& row : Entry(u"int$coins", u"coins", u"{\"data\":9}")) rows.push_back(row);
    for (auto& row : Entry(u"int$big", u"big", u"{\"data\":1e3}")) rows.push_back(row);
    // The trailing separator leaves the value readable but makes each read warn, so two reads of
    // gems give the right number and two warnings.
    for (auto& row : Entry(u"int$gems", u"gems", u"{\"data\":5}" + kValueSep)) rows.push_back(row);
    StoreBody(*storage, Body(rows));
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 5);
    PlayerPrefsPro::SetInt("coins", 8);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 8);
    EXPECT_EQ(PlayerPrefsPro::Rows()[0].text, u"coins" + kValueSep + u"{\"data\":8}");
    EXPECT_EQ(PlayerPrefsPro::GetInt("big"), 1000) << "a number in other notation still reads";
    EXPECT_EQ(PlayerPrefsPro::GetInt("gems"), 5);
    EXPECT_EQ(PlayerPrefsPro::GetInt("gems"), 5);
    EXPECT_EQ(log().Count("<Hack_Error>: gems entry is corrupted"), 2);
}

TEST_F(PlayerPrefsProTest, ReadsFollowEveryChangeAndEachCallsDefault) {
    // All reads go through one call with one key literal, so anything the store remembers about
    // that key from an earlier read is put to the test by each change below.
    auto read = [](int32_t defaultValue) { return PlayerPrefsPro::GetInt("coins", defaultValue); };
    EXPECT_EQ(read(7), 7);
    EXPECT_EQ(read(3), 3) << "an absent entry reads as each call's default";
    PlayerPrefsPro::SetInt("coins", 5);
    EXPECT_EQ(read(7), 5);
    PlayerPrefsPro::SetInt("coins", 6);
    PlayerPrefsPro::SetString("coins", "many");
    EXPECT_EQ(read(7), 6);
    // The key coins_sys gives the entry name int$coins_sys, which is the name of the checksum
    // entry of coins. The value of coins is still there, but its checksum no longer fits, so it
    // reads as 0 until the next SetInt writes both entries again.
    PlayerPrefsPro::SetInt("coins_sys", 1);  // writes over the checksum entry of coins
    EXPECT_EQ(read(7), 0);
    EXPECT_EQ(log().Count("<Hack_Error>: coins entry is corrupted"), 1);
    PlayerPrefsPro::SetInt("coins", 6);
    EXPECT_EQ(read(7), 6);
    PlayerPrefsPro::DeleteAll();
    EXPECT_EQ(read(7), 7);
    PlayerPrefsPro::SetInt("coins", 8);
    PlayerPrefsPro::Save();
    PlayerPrefsPro::SetInt("coins", 9);
    Restart();
    EXPECT_EQ(read(7), 8);
    PlayerPrefsPro::KeepInMemory(true);
    PlayerPrefsPro::SetInt("coins", 10);
    EXPECT_EQ(read(7), 10);

    // Fresh banks one after another in the same place.
    storage = std::make_shared<MemoryStorage>();
    Start();
    PlayerPrefsPro::SetInt("coins", 11);
    EXPECT_EQ(read(0), 11);
    // Nothing was saved since the last Start, so the 11 goes with its bank. The storage stays the
    // same object, which means that only the change of runtime can make the store forget it.
    Start();
    PlayerPrefsPro::SetInt("coins", 12);
    EXPECT_EQ(read(0), 12) << "what a read worked out belongs to its runtime";

    // An absent empty key still returns the default, and repeated reads log the error each time.
    // The count is 2 because the last Start also began a new log.
    EXPECT_EQ(PlayerPrefsPro::GetInt("", 4), 4);
    EXPECT_EQ(PlayerPrefsPro::GetInt("", 4), 4);
    EXPECT_EQ(log().Count("<PlayerPrefsPro Error>: keyNames cannot be null!"), 2);
}

TEST_F(PlayerPrefsProTest, AStoredTextThatIsTheDefaultsOwnReadsAsTheDefault) {
    // A value entry holding a wrapped value alone, as no setter writes it: a read whose default
    // wraps to that very text returns its default; any other read finds no separator.
    const std::u16string wrapped = u"{\"data\":7}";
    StoreBody(*storage, Body({{u"int$coins", wrapped}, {u"int$coins_sys", Md5U16(wrapped)}}));
    // The default 7 wraps to {"data":7}, the very text in storage, so the read ends there without
    // a warning. The default 3 wraps to something else, the text is then examined as an entry, and
    // it gives 0 and one warning.
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);
    EXPECT_EQ(log().Count("<Hack_Error>: coins entry is corrupted"), 0);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 3), 0);
    EXPECT_EQ(log().Count("<Hack_Error>: coins entry is corrupted"), 1);
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);

    // A key that itself begins as a wrapped value does.
    PlayerPrefsPro::SetInt("{\"data\":", 2);
    EXPECT_EQ(PlayerPrefsPro::GetInt("{\"data\":", 7), 2);
    EXPECT_EQ(PlayerPrefsPro::GetFloat("{\"data\":", 1.5f), 1.5f);
}

TEST(PlayerPrefsProBanks, EachRuntimeReadsItsOwnBankWhicheverWasCurrentLastAndWhereverItLives) {
    auto storageA = std::make_shared<MemoryStorage>();
    auto storageB = std::make_shared<MemoryStorage>();
    engine::Runtime a;
    a.SetService<platform::KeyValueStorage>(storageA);
    PlayerPrefsPro::SetInt("coins", 1);
    engine::Runtime b;
    b.SetService<platform::KeyValueStorage>(storageB);
    // Making b also made it current, so the call reaches b's empty bank and gives the default, not
    // the 1 set in a.
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);
    PlayerPrefsPro::SetInt("coins", 2);
    a.MakeCurrent();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 1);
    b.MakeCurrent();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 2);

    // Runtimes made one after another in the same place: each starts with a bank of its own.
    std::optional<engine::Runtime> same;
    for (int32_t run = 0; run < 3; run++) {
        // Builds the next runtime in the memory the last one used. A bank recognised by address
        // alone would still show the 10 of the first run in the second, where -1 is expected.
        same.emplace();
        same->SetService<platform::KeyValueStorage>(std::make_shared<MemoryStorage>());
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", -1), -1) << run;
        PlayerPrefsPro::SetInt("coins", 10 + run);
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 10 + run);
        same.reset();
    }
    // The current runtime has just been destroyed, so another must be made current before the next
    // store call. The bank of a must have come through all of this unchanged.
    a.MakeCurrent();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 1);
}

TEST_F(PlayerPrefsProTest, DamagedStringReadsAsEmptyNotAsTheDefault) {
    // The value has no checksum entry, so it counts as damaged and gives an empty string. The
    // default guest is kept for entries that are absent, as speed is here.
    StoreBody(*storage, Body({{u"str$name", u"name" + kValueSep + u"{\"data\":\"Ann\"}"}}));
    EXPECT_EQ(PlayerPrefsPro::GetString("name", "guest"), "");
    EXPECT_EQ(PlayerPrefsPro::GetFloat("speed", 2), 2);
    EXPECT_TRUE(log().Contains(LogSeverity::Info, "<Hack_Error>: name entry is corrupted"));
}

TEST_F(PlayerPrefsProTest, HasKeySeesEveryReservedTag) {
    // None of the texts is a valid entry, which shows that HasKey looks at names only. The tags
    // boo and booa2d are known to it although these tests have no setter for them; xyz is not.
    StoreBody(*storage, Body({{u"boo$flag", u"x"}, {u"booa2d$grid", u"y"}, {u"xyz$other", u"z"}}));
    EXPECT_TRUE(PlayerPrefsPro::HasKey("flag"));
    EXPECT_TRUE(PlayerPrefsPro::HasKey("grid"));
    EXPECT_FALSE(PlayerPrefsPro::HasKey("other"));
    EXPECT_FALSE(PlayerPrefsPro::HasKey("flag_sys"));
}

// --- the stored record ------------------------------------------------------------------------

// The body is the string entry's text plus a fixed overhead; the padding makes it `length` units.
void SetBodyLength(MemoryStorage& storage, size_t length) {
    PlayerPrefsPro::SetString("pad", "");
    PlayerPrefsPro::Save();
    // Measures the record with an empty pad. Each letter a then adds exactly one unit, as it needs
    // no escape and the digests keep their length, so length - overhead letters reach the target.
    size_t overhead = StoredBody(storage).size();
    // On failure this leaves only the helper, not the calling test, so the chunk test checks the
    // body's length again before it relies on it.
    ASSERT_LE(overhead, length);
    PlayerPrefsPro::SetString("pad", std::string(length - overhead, 'a'));
    PlayerPrefsPro::Save();
}

TEST_F(PlayerPrefsProTest, BodyIsCutIntoChunksOf10000UnitsWithTheTerminatorOnTheLast) {
    struct Case {
        size_t body;
        int chunks;
        size_t lastChunk;  // with the terminator
    };
    // The lengths lie on both sides of each border. 10000 units fit one chunk, stored as 10005
    // with the five-unit terminator; 10001 leave one unit for a second chunk, which is then 6
    // long.
    const Case cases[] = {{9999, 1, 10004}, {10000, 1, 10005}, {10001, 2, 6}, {20000, 2, 10005}, {20001, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        storage = std::make_shared<MemoryStorage>();
        Start();
        SetBodyLength(*storage, c.body);
        ASSERT_EQ(StoredBody(*storage).size(), c.body);
        EXPECT_EQ(storage->GetString(HeaderKey()), HeaderValue(U16(std::to_string(c.chunks))));
        for (int n = 0; n + 1 < c.chunks; n++) EXPECT_EQ(storage->GetString(ChunkKey(n)).size(), 10000u);
        EXPECT_EQ(storage->GetString(ChunkKey(c.chunks - 1)).size(), c.lastChunk);
        // Each case starts on empty storage, so a chunk past the counted ones could only come from
        // this save.
        EXPECT_FALSE(storage->HasKey(ChunkKey(c.chunks)));
        std::string pad = PlayerPrefsPro::GetString("pad");
        Restart();
        EXPECT_EQ(PlayerPrefsPro::GetString("pad"), pad);
        EXPECT_FALSE(RecordWarned());
    }
}

/// Device storage that records the reads and deletions the store makes.
class RecordingStorage final : public platform::KeyValueStorage {
public:
    // The wrapped storage is shared with the test, which can look at the rows directly without
    // adding to the recorded calls.
    explicit RecordingStorage(std::shared_ptr<MemoryStorage> wrapped) : inner(std::move(wrapped)) {}
    std::u16string GetString(const std::u16string& key, const std::u16string& fallback) override {
        // Noted before it is passed on, so the list holds the order in which the store asked,
        // whether or not a row was there. HasKey and the setters are not recorded.
        calls.push_back(u"get " + key);
        return inner->GetString(key, fallback);
    }
    int32_t GetInt(const std::u16string& key, int32_t fallback) override { return inner->GetInt(key, fallback); }
    void SetString(const std::u16string& key, const std::u16string& value) override { inner->SetString(key, value); }
    void SetInt(const std::u16string& key, int32_t value) override { inner->SetInt(key, value); }
    bool HasKey(const std::u16string& key) override { return inner->HasKey(key); }
    void DeleteKey(const std::u16string& key) override {
        calls.push_back(u"delete " + key);
        inner->DeleteKey(key);
    }
    void DeleteAll() override { inner->DeleteAll(); }
    bool Flush() override { return inner->Flush(); }

    std::shared_ptr<MemoryStorage> inner;
    std::vector<std::u16string> calls;
};

TEST_F(PlayerPrefsProTest, NextStartSweepsStaleChunksBeforeReadingTheRecord) {
    SetBodyLength(*storage, 25000);
    ASSERT_EQ(StoredChunkCount(*storage), 3);
    PlayerPrefsPro::SetString("pad", "short");
    PlayerPrefsPro::Save();
    ASSERT_EQ(StoredChunkCount(*storage), 1);
    EXPECT_TRUE(storage->HasKey(ChunkKey(1)) && storage->HasKey(ChunkKey(2))) << "left for the next start";

    Restart();
    // Goes in after the restart and before the first read, so the list starts with the loading
    // itself and has nothing from the saves that prepared the record.
    auto recording = std::make_shared<RecordingStorage>(storage);
    runtime->SetService<platform::KeyValueStorage>(recording);
    EXPECT_EQ(PlayerPrefsPro::GetString("pad"), "short");
    // The header counts one chunk, so the sweep starts at chunk 1 and goes on until it meets an
    // empty one. Chunk 3 was never written: it is read, deleted all the same and ends the sweep.
    // Only then is chunk 0 read.
    const std::vector<std::u16string> expected = {
        u"get " + HeaderKey(),       u"get " + ChunkKey(1), u"delete " + ChunkKey(1), u"get " + ChunkKey(2),
        u"delete " + ChunkKey(2),    u"get " + ChunkKey(3), u"delete " + ChunkKey(3), u"get " + ChunkKey(0),
    };
    EXPECT_EQ(recording->calls, expected);
    EXPECT_FALSE(storage->HasKey(ChunkKey(1)));
    EXPECT_FALSE(storage->HasKey(ChunkKey(2)));
    EXPECT_FALSE(RecordWarned());
}

TEST_F(PlayerPrefsProTest, SaveAsTheFirstCallKeepsTheStoredData) {
    PlayerPrefsPro::SetInt("coins", 11);
    PlayerPrefsPro::Save();
    Restart();
    // Save has to load before it writes. If it took the new bank as it stood, it would find no
    // rows, and saving an empty bank removes the record.
    PlayerPrefsPro::Save();
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 11);
}

TEST_F(PlayerPrefsProTest, HeaderWithoutChunksLoadsAsAnEmptyStore) {
    storage->SetString(HeaderKey(), HeaderValue(u"2"));
    storage->Flush();
    // A header that verifies but has no chunks behind it counts as an empty store and not as
    // damage, so the default comes back and nothing is logged.
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 3), 3);
    EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
    EXPECT_TRUE(log().Lines().empty());
    // A device row lost its chunks: the header is kept before a save writes over it.
    PlayerPrefsPro::SetInt("coins", 4);
    PlayerPrefsPro::Save();
    ASSERT_EQ(storage->KeptCopies().size(), 1u);
    EXPECT_EQ(storage->KeptCopies()[0].rows.at(HeaderKey()).stringValue, HeaderValue(u"2"));
}

TEST_F(PlayerPrefsProTest, SaveWithAnEmptyBankRemovesTheRecord) {
    StoreBody(*storage, Body({}));  // a sound record of no rows
    PlayerPrefsPro::Save();
    EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
    // Saving no rows deletes the record instead of writing an empty one, and it does so without a
    // flush of its own.
    EXPECT_TRUE(storage->Keys().empty());
    EXPECT_EQ(storage->FlushCount(), 1) << "only StoreBody flushed";
    EXPECT_TRUE(log().Lines().empty());
}

TEST_F(PlayerPrefsProTest, DeleteAllRemovesPlainKeysToo) {
    PlayerPrefsPro::SetInt("coins", 1);
    PlayerPrefsPro::Save();
    storage->SetString(u"UserID", u"u-1");
    storage->SetInt(u"pre_int_timer", 30);
    storage->Flush();
    PlayerPrefsPro::DeleteAll();
    // DeleteAll clears the whole device storage, including rows that other code wrote directly,
    // and not just the store's own record.
    EXPECT_TRUE(storage->Keys().empty());
    EXPECT_TRUE(PlayerPrefsPro::Rows().empty());
    EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
    EXPECT_EQ(PlayerPrefsPro::Capacity(), 100u);
    EXPECT_FALSE(PlayerPrefsPro::HasKey("coins"));
    PlayerPrefsPro::SetInt("gems", 2);  // the bank starts over at row 0
    EXPECT_EQ(PlayerPrefsPro::Rows()[0].name, u"int$gems");
}

// --- damaged records --------------------------------------------------------------------------

struct DamagedRecord {
    const char* what;
    // Given in plain form and scrambled in the loop, so a case can damage the count, the
    // underscore or the digest separately.
    std::u16string header;  // unscrambled header value
    std::u16string joined;  // the chunk text as stored, scrambled body plus terminator
    bool loads;             // a warned header checksum still names a usable count
    bool byEntry = false;   // the body still parses: its entries that verify are read one by one
};

TEST_F(PlayerPrefsProTest, DamagedRecordLogsTheRecordWarningAndStaysUnloaded) {
    const Rows rows = Entry(u"int$coins", u"coins", u"{\"data\":5}");
    const std::u16string json = BodyJson(rows);
    const std::u16string body = Body(rows);
    // Scrambles the body but not the terminator, as a save does, so each case below damages only
    // the part that it names.
    auto stored = [](const std::u16string& b) { return Scramble(b, kK12) + kTerminator; };
    const std::u16string sound = stored(body);
    const std::u16string one = u"1_" + Md5U16(u"1");
    const DamagedRecord cases[] = {
        {"header checksum altered", u"1_" + Md5U16(u"2"), sound, true},
        {"header without underscore", u"1" + Md5U16(u"1"), sound, false},
        {"header with two underscores", one + u"_", sound, true},
        {"header count not a number", u"x_" + Md5U16(u"x"), sound, false},
        // Read as it stands, such a count would load the record from chunk 0 after reading
        // every chunk key it names: a forged count of 10^17 would never finish starting.
        {"header count above the chunk cap", u"100001_" + Md5U16(u"100001"), sound, false},
        {"terminator missing", one, Scramble(body, kK12), false, true},
        {"terminator altered", one, Scramble(body, kK12) + u"<\u00A6#\u00A6>", true},
        {"shorter than the terminator", one, u"<\u00A6", false},
        {"body checksum altered", one, stored(json + kBodySep + Md5U16(json + u" ")), false, true},
        {"body separator missing", one, stored(json + Md5U16(json)), false},
        {"body separator twice", one, stored(body + kBodySep), false, true},
        {"body not the data object", one, stored(u"[1]" + kBodySep + Md5U16(u"[1]")), false},
        {"chunk bit flipped", one, stored(body).replace(3, 1, u"\u0001"), false},
    };
    for (const DamagedRecord& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<MemoryStorage>();
        Start();
        storage->SetString(HeaderKey(), Scramble(c.header, kK12));
        storage->SetString(ChunkKey(0), c.joined);
        storage->Flush();

        // The condition covers both ways to recover: (loads || byEntry) ? 5 : 7. A recovered
        // record gives the stored 5 and a lost one the default.
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), c.loads || c.byEntry ? 5 : 7);
        EXPECT_TRUE(log().Contains(LogSeverity::Info, "<Hack_Error>: Registry was modified!"));
        EXPECT_EQ(PlayerPrefsPro::IsLoaded(), c.loads || c.byEntry);
        EXPECT_EQ(log().Contains(
                      LogSeverity::Warning,
                      "<PlayerPrefsPro>: the stored record did not verify; read it entry by entry, 1 from "
                      "it and none from a second copy (there is none)"),
                  c.byEntry);
        if (c.loads || c.byEntry) continue;

        // Unloaded: every access tries again; values set meanwhile live in the bank.
        int before = log().Count("Registry was modified!");
        PlayerPrefsPro::SetInt("gems", 3);
        EXPECT_GT(log().Count("Registry was modified!"), before);
        EXPECT_EQ(PlayerPrefsPro::GetInt("gems"), 3);
        // The next save keeps the damaged rows aside, then replaces them; the next start reads
        // the new record cleanly.
        const std::u16string storedHeader = storage->GetString(HeaderKey());
        PlayerPrefsPro::Save();
        ASSERT_EQ(storage->KeptCopies().size(), 1u);
        const auto& kept = storage->KeptCopies()[0].rows;
        EXPECT_EQ(kept.at(ChunkKey(0)).stringValue, c.joined);
        EXPECT_EQ(kept.at(HeaderKey()).stringValue, storedHeader);
        EXPECT_TRUE(log().Contains(LogSeverity::Warning, "kept the stored rows as kept-1"));
        PlayerPrefsPro::Save();
        EXPECT_EQ(storage->KeptCopies().size(), 1u) << "one copy per damage, not per save";
        Restart();
        EXPECT_EQ(PlayerPrefsPro::GetInt("gems"), 3);
        // The new record holds only what was set after the failed load. The old value of coins was
        // never read into the bank, so it is found in the kept rows and not here.
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);
        EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
        EXPECT_FALSE(RecordWarned());
    }
}

/// Flips the low bit of the first copy's stored unit at `at` (the body's unit there too).
void FlipStoredUnit(MemoryStorage& storage, size_t at) {
    std::u16string chunk = storage.GetString(ChunkKey(0));
    // A flip in the scrambled text is the same flip in the plain text, because scrambling is
    // itself an XOR. The position must lie inside chunk 0.
    chunk[at] = char16_t(chunk[at] ^ 1);
    storage.SetString(ChunkKey(0), chunk);
    storage.Flush();
}

// A record that failed verification used to reset the game to the default; most damages touch
// one entry of one chunk.
TEST_F(PlayerPrefsProTest, ARecordThatFailsVerificationIsReadEntryByEntryWithItsSecondCopyForTheRest) {
    PlayerPrefsPro::SetInt("coins", 1);
    PlayerPrefsPro::SetString("name", "ann");
    PlayerPrefsPro::Save();  // both copies
    runtime->Advance(2, 0.1f);
    PlayerPrefsPro::SetInt("coins", 2);
    PlayerPrefsPro::Save();  // the first copy only: the second is a few seconds old at most
    const std::u16string body = StoredBody(*storage);
    // A full copy of the storage, put back before each damage, so the cases start from the same
    // two copies and their kept rows do not add up.
    const MemoryStorage saved = *storage;
    struct Case {
        const char* what;
        size_t flip;  // the unit of the first copy flipped
        int32_t coins;
        std::string name;
        const char* read;  // how the warning says it was read
    };
    // The first position is that of the digit in :2}, and its flip makes it 3, which no longer
    // fits the checksum of coins. The second is the first a of "data" at the start of the body;
    // once it is changed, the list cannot be found at all.
    const size_t inCoins = body.find(u":2}") + 1, inList = 3;
    const Case cases[] = {
        {"a flip in one entry", inCoins, 1, "ann", "1 from it and 1 from its second copy"},
        {"a flip that breaks the list", inList, 1, "ann", "0 from it and 2 from its second copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *storage = saved;
        FlipStoredUnit(*storage, c.flip);
        Restart();
        // The second copy was written when coins was 1, so falling back to it loses the later 2.
        // The name is equal in both copies, so it reads as ann whichever copy supplies it.
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), c.coins);
        EXPECT_EQ(PlayerPrefsPro::GetString("name"), c.name);
        EXPECT_TRUE(PlayerPrefsPro::IsLoaded());
        EXPECT_TRUE(
            log().Contains(LogSeverity::Warning,
                           std::string("<PlayerPrefsPro>: the stored record did not verify; read it entry by "
                                       "entry, ") +
                               c.read));
        // The damaged rows are kept before the save that replaces them; then all reads cleanly.
        PlayerPrefsPro::Save();
        EXPECT_EQ(storage->KeptCopies().size(), 1u);
        Restart();
        EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), c.coins);
        EXPECT_FALSE(RecordWarned());
    }
    // Both copies hit: nothing to read, as before there was a second copy.
    *storage = saved;
    FlipStoredUnit(*storage, inList);
    std::u16string second = storage->GetString(PlayerPrefsPro::SecondChunkKey(0, kK1));
    // The second copy gets the same damage at the same place, so its list cannot be found either.
    // With no entry to recover, the store stays unloaded and reads give their defaults.
    second[inList] = char16_t(second[inList] ^ 1);
    storage->SetString(PlayerPrefsPro::SecondChunkKey(0, kK1), second);
    storage->Flush();
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins", 7), 7);
    EXPECT_FALSE(PlayerPrefsPro::IsLoaded());
}

// A first copy lost whole (its file was damaged and kept aside) reads the second copy.
TEST_F(PlayerPrefsProTest, AMissingRecordReadsItsSecondCopyAndKeepsTheRowsFirst) {
    PlayerPrefsPro::SetInt("coins", 4);
    PlayerPrefsPro::Save();
    // Header and chunk both go, since a header left alone would be taken for an empty store.
    storage->DeleteKey(HeaderKey());
    storage->DeleteKey(ChunkKey(0));
    storage->Flush();
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 4);
    EXPECT_TRUE(log().Contains(LogSeverity::Warning,
                               "<PlayerPrefsPro>: the stored record is missing; read its second copy"));
    PlayerPrefsPro::Save();
    EXPECT_EQ(storage->KeptCopies().size(), 1u);
    // After recovery the next save writes the first copy anew, complete and with the same content
    // that it had before it was lost.
    EXPECT_EQ(StoredBody(*storage), Body(Entry(u"int$coins", u"coins", u"{\"data\":4}")));
}

// A damaged entry is kept once, however often it is read, before the save rewrites it.
TEST_F(PlayerPrefsProTest, DamagedEntryIsKeptOnceBeforeItsValueIsWrittenOver) {
    Rows rows = Entry(u"str$GameData", u"GameData", u"{\"data\":\"rich\"}");
    // Changes the first digit of the checksum to a digit that it surely was not, so the damage is
    // certain whatever the digest begins with.
    rows[1].second[0] = rows[1].second[0] == u'0' ? u'1' : u'0';
    StoreBody(*storage, Body(rows));
    Start();
    // Three reads find the same damage and must still lead to a single kept copy. Each gives an
    // empty string and not the default x.
    for (int n = 0; n < 3; n++) EXPECT_EQ(PlayerPrefsPro::GetString("GameData", "x"), "");
    PlayerPrefsPro::SetString("GameData", "default");
    PlayerPrefsPro::Save();
    PlayerPrefsPro::Save();
    ASSERT_EQ(storage->KeptCopies().size(), 1u);
    // The copy's reason names the entry, so the kept rows can be traced to the value that was
    // damaged.
    EXPECT_NE(storage->KeptCopies()[0].reason.find("GameData"), std::string::npos);
}

// Without a kept copy the damaged rows are never overwritten: the save is held back and
// counted as failed until the device can keep them.
TEST_F(PlayerPrefsProTest, SaveThatCannotKeepTheDamagedRowsWritesNothing) {
    storage->SetString(HeaderKey(), HeaderValue(u"1"));
    // The header is sound and counts one chunk, but the chunk's text was never scrambled, so
    // unscrambling it gives nothing that parses.
    storage->SetString(ChunkKey(0), u"damaged" + kTerminator);
    storage->Flush();
    Start();
    storage->SetKeepAsideFailing(true);
    PlayerPrefsPro::SetInt("gems", 3);
    PlayerPrefsPro::Save();
    PlayerPrefsPro::Save();
    EXPECT_EQ(storage->GetString(ChunkKey(0)), u"damaged" + kTerminator);
    // Both saves are held back and counted in errors, but the log tells of it once, so an autosave
    // that keeps failing does not flood it.
    EXPECT_EQ(log().Count("no copy of it could be kept"), 1);
    PlayerPrefsPro::SaveHealth health = PlayerPrefsPro::Health();
    EXPECT_EQ(health.errors, 2);
    EXPECT_TRUE(health.lastFailed);
    // Empty and not zero, because no save of this runtime has succeeded yet.
    EXPECT_FALSE(health.lastSavedAt.has_value());

    storage->SetKeepAsideFailing(false);
    PlayerPrefsPro::Save();
    ASSERT_EQ(storage->KeptCopies().size(), 1u);
    EXPECT_EQ(storage->KeptCopies()[0].rows.at(ChunkKey(0)).stringValue, u"damaged" + kTerminator);
    // The value set while saves were held back stayed in the bank, so the first save that can keep
    // the damaged rows also brings it to storage.
    Restart();
    EXPECT_EQ(PlayerPrefsPro::GetInt("gems"), 3);
}

// --- saves that fail --------------------------------------------------------------------------

TEST_F(PlayerPrefsProTest, FailingSavesAreCountedAndTheFirstFailureAndTheRecoveryLogged) {
    auto saveAt = [&](double seconds) {
        // The clock is set by hand, so lastSavedAt can be compared with an exact number. The value
        // saved is the same number, which shows later which save the storage holds.
        runtime->time.time = seconds;
        PlayerPrefsPro::SetInt("coins", int(seconds));
        PlayerPrefsPro::Save();
    };
    saveAt(1);
    storage->SetFlushFailing(true);
    for (double t : {2.0, 3.0, 4.0}) saveAt(t);
    PlayerPrefsPro::SaveHealth health = PlayerPrefsPro::Health();
    EXPECT_EQ(health.errors, 3);
    EXPECT_TRUE(health.lastFailed);
    // A failed save leaves the time of the last good one, here 1, so the age of the stored data
    // can still be worked out.
    EXPECT_EQ(health.lastSavedAt, 1.0);
    EXPECT_EQ(log().Count("saving failed"), 1);
    EXPECT_TRUE(log().Contains(LogSeverity::Warning, "refuses writes"));

    storage->SetFlushFailing(false);
    saveAt(5);
    health = PlayerPrefsPro::Health();
    // The count goes on for the life of the runtime and is not reset by a success; lastFailed is
    // the one that tells the present state.
    EXPECT_EQ(health.errors, 3);
    EXPECT_FALSE(health.lastFailed);
    EXPECT_EQ(health.lastSavedAt, 5.0);
    EXPECT_TRUE(log().Contains(LogSeverity::Warning, "saving works again after 3 failed saves"));
    Restart();
    // The first good save writes the current bank, so the three refused values are not made up for
    // one by one: only the latest, 5, is found after the restart.
    EXPECT_EQ(PlayerPrefsPro::GetInt("coins"), 5);
}

}  // namespace
