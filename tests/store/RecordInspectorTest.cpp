/*
 * Checks RecordInspector against records held in an in-memory storage. A test either saves through
 * PlayerPrefsPro or lays out rows by hand with WriteRecord, may then damage a stored string, and
 * compares the report from Inspect with the expected entries and problems. The fixture's runtime
 * and the test share one storage object, so whatever the store saves can be read and overwritten
 * directly. Hand-made records must use the same keys, scrambling and checksums as the store, or a
 * test would trip over a fault it did not intend.
 */
#include "store/RecordInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "platform/Md5.h"
#include "platform/MemoryStorage.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"

namespace {

constexpr int32_t K1 = PlayerPrefsPro::kDefaultK1;
constexpr int32_t K2 = PlayerPrefsPro::kDefaultK2;
// Scrambles both the header and the chunk bodies, while chunk keys are derived from K1 and the
// header key from K2. The division is on integers, so an odd sum loses its half.
constexpr int32_t K12 = (K1 + K2) / 2;

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s); }
// The digest is taken over the UTF-8 bytes, not the UTF-16 code units, and its hex digits are then
// widened so they can be joined to stored text.
std::u16string Md5U16(const std::u16string& s) { return U16(platform::Md5Hex(platform::Utf16ToUtf8(s))); }

/// A JSON string literal of the text (the rows here hold quotes and backslashes only).
std::u16string Quote(const std::u16string& text) {
    // For example, the row text {"data":42} becomes "{\"data\":42}", which keeps its inner quotes
    // from ending the literal.
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    return out + u"\"";
}

/// A game whose preference store writes to a storage the test can read and damage.
class RecordInspectorTest : public ::testing::Test {
protected:
    RecordInspectorTest() { runtime.SetService<platform::KeyValueStorage>(storage); }

    /// Saves three values of the three kinds, and a plain key beside the record.
    void SaveGoodRecord() {
        PlayerPrefsPro::SetInt("Coins", 42);
        PlayerPrefsPro::SetString("Name", "Ann \"the\" juggler");
        PlayerPrefsPro::SetFloat("Speed", 1.5f);
        PlayerPrefsPro::Save();
        storage->SetString(u"UserID", u"user-1");
        storage->Flush();
    }

    /// Writes bank rows as a stored record in one chunk, the way the store lays it out, so a
    /// test can store rows the store itself would never write.
    void WriteRecord(const std::vector<PlayerPrefsPro::Row>& rows) {
        // Names and texts alternate in one flat array, so two rows give four strings: name, text,
        // name, text.
        std::u16string json = u"{\"data\":[";
        for (size_t i = 0; i < rows.size(); i++) {
            if (i > 0) json += u",";
            json += Quote(rows[i].name) + u"," + Quote(rows[i].text);
        }
        json += u"]}";
        // The checksum covers the plain JSON and is joined to it before scrambling. The terminator
        // is added after scrambling and so stays readable in the stored chunk.
        std::u16string body = json + std::u16string(PlayerPrefsPro::Layout::kBodySeparator) + Md5U16(json);
        storage->SetString(
            PlayerPrefsPro::ChunkKey(0, K1),
            PlayerPrefsPro::Scramble(body, K12) + std::u16string(PlayerPrefsPro::Layout::kTerminator));
        WriteHeader(u"1");
        storage->Flush();
    }

    // Stores the count and its own checksum as one scrambled string: a count of 1 becomes "1_"
    // followed by the MD5 of "1". The count is text, so a test may pass something that is not a
    // number.
    void WriteHeader(const std::u16string& count) {
        storage->SetString(PlayerPrefsPro::HeaderKey(K2), PlayerPrefsPro::Scramble(count + u"_" + Md5U16(count), K12));
    }

    // Handing over the full key list lets the report cover keys outside the record too, such as
    // plain keys and stale chunks.
    RecordReport Inspect() { return RecordInspector::Inspect(*storage, K1, K2, storage->Keys()); }

    /// Whether the game's own load of the storage reports the record as modified.
    bool GameSeesModifiedRecord() {
        // A second runtime over the same storage has loaded nothing yet, so the store has to read
        // the record again instead of answering from values already in memory.
        engine::Runtime fresh;
        fresh.SetService<platform::KeyValueStorage>(storage);
        // Called for the load it sets off; the answer itself is not needed.
        PlayerPrefsPro::HasKey("Coins");
        bool modified = fresh.log().Contains("Registry was modified");
        // Makes the fixture's runtime current again before the local one is destroyed, so later
        // PlayerPrefsPro calls in the test do not run against a dead runtime.
        runtime.MakeCurrent();
        return modified;
    }

    engine::Runtime runtime;
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
};

// Matches part of a message, so tests stay independent of the full wording, and passes even when
// other problems are listed beside it.
bool HasProblem(const RecordReport& report, const std::string& fragment) {
    return std::any_of(report.problems.begin(), report.problems.end(),
                       [&](const std::string& p) { return p.find(fragment) != std::string::npos; });
}

TEST_F(RecordInspectorTest, GoodRecordDecodesEveryEntryAndNamesThePlainKeys) {
    SaveGoodRecord();
    RecordReport report = Inspect();
    EXPECT_TRUE(report.present);
    // The streamed message is evaluated only when the check fails, so front() is not called on the
    // empty list of a good record.
    EXPECT_TRUE(report.Ok()) << report.problems.front();
    EXPECT_EQ(report.chunkCount, 1);
    ASSERT_EQ(report.entries.size(), 3u);
    const RecordEntry& coins = report.entries[0];
    EXPECT_EQ(coins.name, "int$Coins");
    EXPECT_EQ(coins.key, "Coins");
    EXPECT_EQ(coins.kind, "int");
    EXPECT_EQ(coins.value, "42");
    EXPECT_TRUE(coins.checksumOk);
    EXPECT_EQ(report.entries[1].kind, "str");
    EXPECT_EQ(report.entries[1].value, "Ann \"the\" juggler");
    // The JSON form keeps the surrounding quotes and escapes the inner ones, whereas value holds
    // the bare text.
    EXPECT_EQ(report.entries[1].valueJson, "\"Ann \\\"the\\\" juggler\"");
    EXPECT_EQ(report.entries[2].name, "flo$Speed");
    EXPECT_EQ(report.entries[2].value, "1.5");
    EXPECT_EQ(report.plainKeys, std::vector<std::string>{"UserID"});
}

TEST_F(RecordInspectorTest, EmptyStorageHasNoRecordAndNoProblem) {
    RecordReport report = Inspect();
    EXPECT_FALSE(report.present);
    EXPECT_TRUE(report.Ok());
    EXPECT_TRUE(report.entries.empty());
}

TEST_F(RecordInspectorTest, ChunksOfALongRecordAndStaleChunksAreNotPlainKeys) {
    PlayerPrefsPro::SetString("Long", std::string(25000, 'x'));
    PlayerPrefsPro::Save();
    PlayerPrefsPro::SetString("Long", "short");
    PlayerPrefsPro::Save();  // one chunk now; chunks 1 and 2 stay until the next load
    RecordReport report = Inspect();
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(report.chunkCount, 1);
    // The long value took three chunks and the short one takes one, which leaves 3 - 1 = 2 behind.
    EXPECT_EQ(report.staleChunks, 2);
    EXPECT_TRUE(report.plainKeys.empty());
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].value, "short");
}

TEST_F(RecordInspectorTest, FlippedCodeUnitInAChunkBreaksTheBodyChecksum) {
    SaveGoodRecord();
    std::u16string key = PlayerPrefsPro::ChunkKey(0, K1);
    std::u16string chunk = storage->GetString(key);
    // Flipping the lowest bit always changes the code unit but keeps the length, and the middle
    // position keeps the damage away from the terminator at the end.
    chunk[chunk.size() / 2] ^= 0x0001;
    storage->SetString(key, chunk);
    RecordReport report = Inspect();
    EXPECT_TRUE(HasProblem(report, "body's checksum does not match")) << report.problems.size();
    EXPECT_TRUE(GameSeesModifiedRecord());
}

TEST_F(RecordInspectorTest, MissingHeaderIsReportedAndTheChunksStillDecode) {
    SaveGoodRecord();
    storage->DeleteKey(PlayerPrefsPro::HeaderKey(K2));
    RecordReport report = Inspect();
    EXPECT_TRUE(report.present);
    EXPECT_TRUE(HasProblem(report, "header is missing"));
    // All three entries are still expected, so decoding must not depend on the count that the
    // header would have supplied.
    EXPECT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.plainKeys, std::vector<std::string>{"UserID"});
}

TEST_F(RecordInspectorTest, HeaderFaults) {
    struct Case {
        const char* what;
        std::u16string header;  // the plain header text, scrambled before it is stored
        const char* problem;
    };
    // Each header breaks one rule and keeps the others where it can. "2_" and "x_" carry checksums
    // that match their counts, so the complaint has to come from the missing chunk or the
    // unreadable count. Chunks are numbered from 0, so with one stored the missing one is chunk 1.
    const Case cases[] = {
        {"more chunks than stored", u"2_" + Md5U16(u"2"), "chunk 1 of 2 is missing"},
        {"checksum of another count", u"1_" + Md5U16(u"2"), "header's checksum does not match"},
        {"no separator", u"1", "does not split"},
        {"no count", u"x_" + Md5U16(u"x"), "names no chunk count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveGoodRecord();
        storage->SetString(PlayerPrefsPro::HeaderKey(K2), PlayerPrefsPro::Scramble(c.header, K12));
        EXPECT_TRUE(HasProblem(Inspect(), c.problem));
    }
}

TEST_F(RecordInspectorTest, EntryFaultsAreNamedPerEntry) {
    SaveGoodRecord();
    const std::vector<PlayerPrefsPro::Row> good = PlayerPrefsPro::Rows();
    // Three values give six rows, since a checksum row follows its value row. The cases below rely
    // on that order when they replace rows 0 and 1.
    ASSERT_EQ(good.size(), 6u);
    ASSERT_EQ(good[1].name, u"int$Coins_sys");
    const std::u16string separator(PlayerPrefsPro::Layout::kValueSeparator);
    struct Case {
        const char* what;
        std::u16string coinsText;  // replaces the value entry's text; its checksum follows it
        bool damageChecksum;
        const char* problem;
    };
    // Only the first case damages the checksum. The others get one computed from their altered
    // text, so the fault in the text is the sole thing left to report.
    const Case cases[] = {
        {"checksum altered", good[0].text, true, "entry \"int$Coins\": the checksum does not match its text"},
        {"text of another key", u"Cash" + separator + u"{\"data\":42}", false, "names the key \"Cash\""},
        {"no separator", u"Coins{\"data\":42}", false, "has no value separator"},
        {"not an int", u"Coins" + separator + u"{\"data\":\"x\"}", false, "is not a readable int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a fresh copy keeps one case's damage out of the next.
        std::vector<PlayerPrefsPro::Row> rows = good;
        rows[0].text = c.coinsText;
        // The substitute has the 32 characters of an MD5 in hex, so the value is wrong but the
        // length is not. A matching checksum covers the whole text, key name and separator
        // included.
        rows[1].text = c.damageChecksum ? std::u16string(32, u'0') : Md5U16(c.coinsText);
        WriteRecord(rows);
        RecordReport report = Inspect();
        EXPECT_TRUE(HasProblem(report, c.problem));
        // Exactly one problem shows that a fault in one entry does not set off further messages
        // about the same entry or its neighbours.
        EXPECT_EQ(report.problems.size(), 1u);
        ASSERT_EQ(report.entries.size(), 3u);
        EXPECT_EQ(report.entries[0].checksumOk, !c.damageChecksum);
        EXPECT_TRUE(report.entries[1].checksumOk);
    }
}

TEST_F(RecordInspectorTest, ChecksumEntryWithoutItsValueEntry) {
    SaveGoodRecord();
    std::vector<PlayerPrefsPro::Row> rows = PlayerPrefsPro::Rows();
    rows.erase(rows.begin());  // drops int$Coins, keeps int$Coins_sys
    WriteRecord(rows);
    RecordReport report = Inspect();
    EXPECT_TRUE(HasProblem(report, "checksum entry \"int$Coins_sys\" has no value entry"));
    // Five rows remain: one checksum without a partner and two complete pairs. Only the pairs
    // count as entries.
    EXPECT_EQ(report.entries.size(), 2u);
}

}  // namespace
