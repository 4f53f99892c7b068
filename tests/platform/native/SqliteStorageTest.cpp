/*
 * Exercises SqliteStorage against real database files: values set and flushed by one storage are
 * read back by another opened on the same path, so what counts is the file and not the memory.
 * Some tests reach around the class with a direct sqlite3 connection or plain file writes, to hold
 * a lock, damage a page or build a file of another layout. Crashes are played in two ways: a
 * forked child that kills itself with SIGKILL, and an I/O hook that throws in the middle of a move
 * or restore. Later tests measure the write-ahead log to bound what a flush costs.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/native/SqliteStorage.h"

namespace {

using platform::SqliteStorage;

// Gives each test a folder of its own, removed afterwards with whatever gathered beside store.db:
// the log, the kept copies, the second copy's file. Tests that call Open again drop the earlier
// storage first, so the new one has to read the file.
class SqliteStorageTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to the literal.
        char folder[] = "/tmp/sqlite-storage-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        directory = folder;
        path = directory + "/store.db";
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::unique_ptr<SqliteStorage> Open() { return std::make_unique<SqliteStorage>(path); }

    std::string directory;
    std::string path;
};

// Every code unit 0..0xFFFF, so the lone surrogates and 0 are in, and then some.
std::u16string AllUnits(size_t length) {
    std::u16string text(length, u'\0');
    // 7919 is odd, so the products cut to 16 bits hit each of the 65536 units once before
    // repeating: i = 9 gives 71271, stored as 5735. A length of 70000 therefore holds them all,
    // while shorter texts hold only a part.
    for (size_t i = 0; i < length; ++i) text[i] = char16_t(i * 7919);
    return text;
}

TEST_F(SqliteStorageTest, KeysAndValuesKeepEveryCodeUnitAcrossReopen) {
    // Each text serves as key and as value, so lone surrogates, an embedded zero and the empty
    // string are tried in both places.
    const std::u16string texts[] = {u"\xD800", u"\xDFFF", u"\xDC00\xD800", std::u16string(u"a\0b", 3), u"",
                                    u"\U0001F600", AllUnits(70000)};
    {
        auto storage = Open();
        for (const auto& text : texts) storage->SetString(text, text);
        // Replaces a value already set under this key; the check loop below starts at 1 because
        // key and value differ here.
        storage->SetString(texts[0], AllUnits(10001));
        ASSERT_TRUE(storage->Flush()) << storage->LastError();
    }
    auto storage = Open();
    EXPECT_EQ(storage->GetString(texts[0]), AllUnits(10001));
    for (size_t n = 1; n < std::size(texts); ++n) {
        EXPECT_TRUE(storage->HasKey(texts[n])) << n;
        // The fallback tells a stored empty text from an absent key, which would return "missing".
        EXPECT_EQ(storage->GetString(texts[n], u"missing"), texts[n]) << n;
    }
    // A storage that replaced lone surrogates by one common character would confuse this key with
    // 0xD800, which is stored.
    EXPECT_FALSE(storage->HasKey(u"\xD801"));
}

TEST_F(SqliteStorageTest, IntAndStringKindsStayApart) {
    {
        auto storage = Open();
        storage->SetInt(u"i", INT32_MIN);
        storage->SetString(u"s", u"12");
        // Flushed as text first, so that the second flush has to turn a row already in the file
        // into the other kind and not just insert it.
        storage->SetString(u"switched", u"text");
        ASSERT_TRUE(storage->Flush());
        storage->SetInt(u"switched", 4);
        ASSERT_TRUE(storage->Flush());
    }
    auto storage = Open();
    EXPECT_EQ(storage->GetInt(u"i"), INT32_MIN);
    // Asking for the wrong kind gives the caller's fallback; the number is not converted to text,
    // nor the text "12" to a number.
    EXPECT_EQ(storage->GetString(u"i", u"fallback"), u"fallback");
    EXPECT_EQ(storage->GetInt(u"s", -1), -1);
    EXPECT_EQ(storage->GetString(u"s"), u"12");
    EXPECT_EQ(storage->GetInt(u"switched"), 4);
    EXPECT_EQ(storage->GetString(u"switched", u"f"), u"f");
}

TEST_F(SqliteStorageTest, DeletesReachTheFileOnlyWhenFlushed) {
    {
        auto storage = Open();
        for (auto key : {u"a", u"b", u"c"}) storage->SetString(key, key);
        ASSERT_TRUE(storage->Flush());
        // Gone from memory at once, but this storage is dropped without a flush, and dropping it
        // must not write the delete.
        storage->DeleteKey(u"a");
        EXPECT_FALSE(storage->HasKey(u"a"));
    }
    {
        auto storage = Open();
        EXPECT_TRUE(storage->HasKey(u"a"));  // not flushed, so not gone
        storage->DeleteKey(u"a");
        ASSERT_TRUE(storage->Flush());
    }
    {
        auto storage = Open();
        EXPECT_FALSE(storage->HasKey(u"a"));
        EXPECT_EQ(storage->GetString(u"b"), u"b");
        // The wipe and the write after it share one flush. Their order has to survive: applied the
        // other way round, the wipe would take "after" with it.
        storage->DeleteAll();
        storage->SetInt(u"after", 1);
        EXPECT_FALSE(storage->HasKey(u"c"));
        ASSERT_TRUE(storage->Flush());
    }
    auto storage = Open();
    EXPECT_FALSE(storage->HasKey(u"b"));
    EXPECT_FALSE(storage->HasKey(u"c"));
    EXPECT_EQ(storage->GetInt(u"after"), 1);
}

// A chunk of text that differs in every unit from one round to the next.
std::u16string Chunk(int round, int n) { return std::u16string(10000 + n, char16_t(0xD000 + round * 8 + n)); }

// A process killed after a flush keeps that flush whole and nothing written after it. The
// rounds before it fill the log past the checkpoint size, so checkpoints run meanwhile.
TEST_F(SqliteStorageTest, KilledProcessKeepsExactlyTheLastFlush) {
    // Three chunks of about 20 KB change completely in each round, some 18 MB over 300 rounds.
    // From round 256 on the units are surrogates as well, since 0xD000 + 256 * 8 is 0xD800.
    const int rounds = 300;
    // The fork comes before any storage is opened, because an SQLite connection must not be
    // carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteStorage storage(path);
        for (int round = 0; round < rounds; ++round) {
            for (int n = 0; n < 3; ++n)
                storage.SetString(u"chunk" + std::u16string(1, static_cast<char16_t>(u'0' + n)),
                                  Chunk(round, n));
            storage.SetInt(u"round", round);
            storage.SetInt(u"doomed", 1);
            // _exit leaves without running the fixture's TearDown in the child, which would delete
            // the folder under the parent. The code 2 then shows in the parent's failure message.
            if (!storage.Flush()) _exit(2);
        }
        // Four kinds of unflushed change: an overwrite, a new key, a delete and a changed int. The
        // parent must find none of them.
        storage.SetString(u"chunk0", u"B");
        storage.SetString(u"new", u"B");
        storage.DeleteKey(u"doomed");
        storage.SetInt(u"round", -1);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only a death by SIGKILL proves that the child got through all its flushes; a failed flush
    // would have ended it by exit code.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    auto storage = Open();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(storage->GetString(u"chunk" + std::u16string(1, static_cast<char16_t>(u'0' + n))),
                  Chunk(rounds - 1, n))
            << n;
    }
    EXPECT_EQ(storage->GetInt(u"round"), rounds - 1);
    EXPECT_EQ(storage->GetInt(u"doomed"), 1);
    EXPECT_FALSE(storage->HasKey(u"new"));
}

TEST_F(SqliteStorageTest, BusyFlushFailsAndKeepsWritesPending) {
    auto storage = Open();
    storage->SetString(u"k", u"v");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, so the flush cannot
    // start its own write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(storage->Flush());
    EXPECT_NE(storage->LastError().find(path), std::string::npos) << storage->LastError();
    EXPECT_EQ(storage->GetString(u"k"), u"v");

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The same write goes through with no new SetString, which shows it stayed pending; success
    // also clears the error text.
    EXPECT_TRUE(storage->Flush()) << storage->LastError();
    EXPECT_TRUE(storage->LastError().empty());
    // Closed first, so the last read comes from the file.
    storage.reset();
    EXPECT_EQ(Open()->GetString(u"k"), u"v");
}

TEST_F(SqliteStorageTest, OpenFailureNamesThePath) {
    const std::string missing = directory + "/no/such/folder/store.db";
    const std::string folder = directory + "/folder.db";
    std::filesystem::create_directory(folder);
    // Two ways to fail: the parent folders do not exist, and the path is itself a folder. Both
    // must throw from the constructor with the path in the message.
    for (const std::string& bad : {missing, folder}) {
        try {
            SqliteStorage storage(bad);
            ADD_FAILURE() << "opened " << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
        }
    }
}

// --- copies kept aside --------------------------------------------------------------------------

/// Rates rows by their int "progress"; rows without one hold no record.
std::optional<double> Progress(const platform::MemoryStorage& rows) {
    const platform::StoredValue* progress = rows.Find(u"progress");
    // Having no record is told apart from a record whose progress is 0.
    if (!progress) return std::nullopt;
    return progress->intValue;
}

TEST_F(SqliteStorageTest, KeepAsideCopiesTheFlushedRowsAndKeepsAFewCopies) {
    auto storage = Open();
    storage->SetString(u"record", u"damaged \xD800");
    std::vector<std::string> kept;
    // The changing "plain" makes the rows differ each time, so no two copies in this loop are the
    // same, and two more are made than may stay.
    for (int n = 0; n < SqliteStorage::kMaxKeptCopies + 2; n++) {
        storage->SetInt(u"plain", n);
        ASSERT_TRUE(storage->Flush());
        kept.push_back(storage->KeepAside("the record did not verify"));
        ASSERT_FALSE(kept.back().empty()) << storage->LastError();
        EXPECT_NE(kept.back().find("store.kept-"), std::string::npos) << kept.back();
    }
    // Left unflushed on purpose: it must neither enter the next copy nor make its rows count as
    // different from the last one.
    storage->SetString(u"record", u"pending, not flushed");
    const std::string again = storage->KeepAside("the same rows once more");
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    // With a limit of M the loop made copies 0 to M + 1. Copies 0 and 1 go by age, and copy M + 1
    // gives way to `again`, which holds the same rows; that leaves 2 to M and then `again`.
    std::vector<std::string> expected(kept.end() - SqliteStorage::kMaxKeptCopies, kept.end() - 1);
    expected.push_back(again);
    EXPECT_EQ(copies, expected) << "the oldest go first, the same rows are kept once (the newest)";
    // A kept copy is a complete database that opens like any other storage.
    SqliteStorage copy(copies.back());
    EXPECT_EQ(copy.GetString(u"record"), u"damaged \xD800");
    EXPECT_EQ(copy.GetInt(u"plain"), SqliteStorage::kMaxKeptCopies + 1);
}

// The age cap used to delete the player's record after five damages that each kept a default.
TEST_F(SqliteStorageTest, ACopyWorthMoreThanTheRowsInUseIsNeverTrimmed) {
    // The third argument rates a set of rows; with it a copy rated above the rows in use is spared
    // when copies are trimmed.
    SqliteStorage storage(path, {}, Progress);
    storage.SetInt(u"progress", 900);
    ASSERT_TRUE(storage.Flush());
    const std::string precious = storage.KeepAside("the record did not verify");
    storage.SetInt(u"progress", 3);  // the game went on from the default
    // Three times the limit, so trimming by age alone would have dropped the first copy long
    // before the end.
    for (int n = 0; n < 3 * SqliteStorage::kMaxKeptCopies; n++) {
        storage.SetInt(u"plain", n);
        ASSERT_TRUE(storage.Flush());
        ASSERT_FALSE(storage.KeepAside("damaged again").empty()) << storage.LastError();
    }
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    EXPECT_EQ(copies.size(), size_t(SqliteStorage::kMaxKeptCopies));
    // The list runs from oldest to newest, so the spared copy stays at the front while newer ones
    // are trimmed around it.
    EXPECT_EQ(copies.front(), precious);
    // Once the game holds more, the copy is trimmed by age like any other.
    storage.SetInt(u"progress", 1000);
    // The rows in use now rate 1000 against the copy's 900, so the next KeepAside may drop it.
    ASSERT_TRUE(storage.Flush());
    storage.KeepAside("damaged again");
    EXPECT_NE(SqliteStorage::KeptCopies(path).front(), precious);
}

// A file that is not a database is never deleted and no longer stops the start.
TEST_F(SqliteStorageTest, FileThatIsNoDatabaseIsKeptAsideAndANewOneStarted) {
    const std::string garbage(8192, 'x');
    std::ofstream(path) << garbage;
    // A log lying beside the file may belong to it, so it has to move along under the copy's name.
    std::ofstream(path + "-wal") << "log";
    std::vector<std::string> warnings;
    {
        // The constructor must not throw here: it moves the file, warns once with the copy's name
        // and starts out empty.
        SqliteStorage storage(path, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_FALSE(storage.HasKey(u"k"));
        storage.SetString(u"k", u"v");
        ASSERT_TRUE(storage.Flush()) << storage.LastError();
    }
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(copies[0]), std::string::npos) << warnings[0];
    std::ifstream in(copies[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    EXPECT_TRUE(std::filesystem::exists(copies[0] + "-wal"));
    EXPECT_EQ(Open()->GetString(u"k"), u"v");
}

std::string Bytes(const std::string& file) {
    // A file that cannot be opened reads as empty text, which CopiesHolding relies on when a file
    // has no log beside it.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies made by moving a file aside were not counted: seven in a row left seven.
TEST_F(SqliteStorageTest, EveryFileMovedAsideCountsAsItIsKept) {
    for (int n = 0; n < SqliteStorage::kMaxKeptCopies + 2; n++) {
        // Writes over the database that the round before left at this path, so each opening again
        // finds something that is no database.
        std::ofstream(path, std::ios::trunc) << "no database, take " << n;
        SqliteStorage storage(path);
        // Checked while the storage is open: the opening itself must have trimmed the copies.
        EXPECT_LE(SqliteStorage::KeptCopies(path).size(), size_t(SqliteStorage::kMaxKeptCopies)) << n;
    }
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    ASSERT_EQ(copies.size(), size_t(SqliteStorage::kMaxKeptCopies));
    EXPECT_EQ(Bytes(copies.back()), "no database, take " + std::to_string(SqliteStorage::kMaxKeptCopies + 1));
}

TEST_F(SqliteStorageTest, RestorePutsACopyBackAndKeepsTheCurrentFileAside) {
    std::string copy;
    {
        auto storage = Open();
        storage->SetString(u"k", u"old");
        ASSERT_TRUE(storage->Flush());
        copy = storage->KeepAside("test");
        storage->SetString(u"k", u"new");
        ASSERT_TRUE(storage->Flush());
        // Refused while a storage has the file open, as that storage would go on with a file
        // replaced under it.
        EXPECT_THROW(SqliteStorage::Restore(path, copy), std::runtime_error) << "the file is open";
    }
    // Only a copy's bare name is accepted; one that leads out of the folder is refused.
    EXPECT_THROW(SqliteStorage::Restore(path, "../store.db"), std::runtime_error);
    const std::string previous = SqliteStorage::Restore(path, std::filesystem::path(copy).filename());
    EXPECT_EQ(Open()->GetString(u"k"), u"old");
    EXPECT_EQ(SqliteStorage(previous).GetString(u"k"), u"new");
    // The restored copy is still kept, and the file it replaced has joined it.
    EXPECT_EQ(SqliteStorage::KeptCopies(path).size(), 2u);
}

/// Overwrites the page of the key index: the rows still read at open, but a write fails with
/// "database disk image is malformed".
void DamageTheKeyIndex(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'kv'",
                           -1, &query, nullptr),
        SQLITE_OK);
    // SQLite made this index itself for the key's uniqueness; its row in the schema gives the
    // first page of its tree.
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    const long page = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    // Pages still in the log would be read in place of those in the file and hide the damage.
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1 and are 16384 bytes long, so page 3 starts at byte 32768.
    file.seekp((page - 1) * 16384);
    const std::string garbage(16384, '\x5A');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

TEST_F(SqliteStorageTest, AFlushThatFindsTheFileMalformedKeepsItAsideAndSavesIntoANewOne) {
    {
        auto storage = Open();
        storage->SetString(u"record", u"saved");
        storage->SetInt(u"plain", 7);
        ASSERT_TRUE(storage->Flush());
    }
    DamageTheKeyIndex(path);
    // Taken before the storage opens the file, to compare with the copy byte by byte later.
    const std::string damaged = Bytes(path);
    std::vector<std::string> warnings;
    {
        SqliteStorage storage(path, [&](const std::string& w) { warnings.push_back(w); });
        ASSERT_EQ(storage.GetString(u"record"), u"saved");
        storage.SetString(u"record", u"played on");
        // This one call meets the damage, moves the file aside and saves into a new one, and still
        // reports success, so the caller need not retry.
        ASSERT_TRUE(storage.Flush()) << storage.LastError();
        storage.SetInt(u"plain", 8);
        EXPECT_TRUE(storage.Flush()) << "the new file takes the next flushes too: " << storage.LastError();
    }
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("malformed"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("kept the file aside as " + copies[0] + " and saved the game into a new one"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(Bytes(copies[0]), damaged);
    auto reopened = Open();
    EXPECT_EQ(reopened->GetString(u"record"), u"played on");
    EXPECT_EQ(reopened->GetInt(u"plain"), 8);
}

/// Stands for the process dying at an I/O call: nothing of the call or after it happens.
struct Killed {};

/// The names of the I/O calls `act` makes, in order.
std::vector<std::string> CallsOf(const std::function<void(const SqliteStorage::IoHook&)>& act) {
    // A run without a kill that lists the calls; the kill tests take from it how many points there
    // are to stop at.
    std::vector<std::string> calls;
    act([&](const char* call) { calls.emplace_back(call); });
    return calls;
}

/// Runs `act` to its `n`-th I/O call, then stops as a killed process would.
void KillAtCall(size_t n, const std::function<void(const SqliteStorage::IoHook&)>& act) {
    size_t seen = 0;
    try {
        act([&](const char*) {
            // n counts from 0: with n = 2 two calls go through and the third throws, before its
            // work is done.
            if (seen++ == n) throw Killed{};
        });
    } catch (const Killed&) {
        return;
    }
    // Reached when the action ended before call n, which would mean the listing and this run
    // differ.
    FAIL() << "no call " << n;
}

/// Every file of the folder holding `bytes`, with a log holding `log`.
int CopiesHolding(const std::string& directory, const std::string& bytes, const std::string& log) {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string file = entry.path().string();
        // Both must match: a database that lost its log does not count, even if its own bytes are
        // intact.
        if (Bytes(file) == bytes && Bytes(file + "-wal") == log) found++;
    }
    return found;
}

TEST_F(SqliteStorageTest, AKillAtEveryCallOfAMoveAsideLosesNothing) {
    const std::string garbage(8192, 'x'), log(4096, 'l');
    // Empties the folder first, so copies kept in an earlier round cannot pass for survivors of
    // this one.
    auto damage = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            std::filesystem::remove(entry.path());
        std::ofstream(path) << garbage;
        std::ofstream(path + "-wal") << log;
    };
    damage();
    auto open = [&](const SqliteStorage::IoHook& io) { SqliteStorage(path, {}, {}, io); };
    const std::vector<std::string> calls = CallsOf(open);
    // The order is what makes a kill harmless: both files are copied, synced and named, and the
    // folder is synced, before the first removal. Until then the originals are whole, and
    // afterwards the copies are.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"copy", "sync the copy", "name the copy", "copy", "sync the copy",
                                        "name the copy", "sync the folder", "remove the log",
                                        "remove the shared memory", "remove the file", "sync the folder"}));
    for (size_t n = 0; n < calls.size(); ++n) {
        damage();
        KillAtCall(n, open);
        // Looked at before the next opening, which could otherwise put right what the kill left
        // behind.
        EXPECT_GE(CopiesHolding(directory, garbage, log), 1) << "killed at " << n << ": " << calls[n];
        // The next start moves whatever is left aside and starts afresh; the bytes stay kept.
        SqliteStorage next(path);
        EXPECT_FALSE(next.HasKey(u"k"));
        const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
        EXPECT_TRUE(std::any_of(
            copies.begin(), copies.end(),
            [&](const std::string& c) { return Bytes(c) == garbage && Bytes(c + "-wal") == log; }))
            << "killed at " << n << ": " << calls[n];
    }
}

TEST_F(SqliteStorageTest, AKillAtEveryCallOfARestoreLosesNothing) {
    // Built once and then copied for each round, so that every kill starts from the same folder
    // with the same copy name in it.
    const std::string templateFolder = directory + "/template";
    std::filesystem::create_directory(templateFolder);
    const std::string templatePath = templateFolder + "/store.db";
    std::string keptName;
    {
        SqliteStorage storage(templatePath);
        storage.SetString(u"k", u"kept");
        ASSERT_TRUE(storage.Flush());
        keptName = std::filesystem::path(storage.KeepAside("test")).filename();
        storage.SetString(u"k", u"current");
        ASSERT_TRUE(storage.Flush());
    }
    const std::string work = directory + "/work";
    const std::string workPath = work + "/store.db";
    auto reset = [&] {
        std::filesystem::remove_all(work);
        // Without the recursive option this makes the folder and copies the files directly in it,
        // which is all the template has.
        std::filesystem::copy(templateFolder, work);
    };
    auto restore = [&](const SqliteStorage::IoHook& io) {
        SqliteStorage::Restore(workPath, keptName, {}, io);
    };
    reset();
    const std::vector<std::string> calls = CallsOf(restore);
    // Only a lower bound, unlike the exact list for a move aside; it makes sure there is a real
    // sequence to interrupt.
    ASSERT_GE(calls.size(), 8u);
    // Every value ever flushed, in the file in use or a kept copy.
    auto values = [&] {
        // Collects "k" from the kept copies and from the file in use; a set, because both may hold
        // the same value after a kill.
        std::set<std::u16string> found;
        std::vector<std::string> files = SqliteStorage::KeptCopies(workPath);
        files.push_back(workPath);
        for (const std::string& file : files) found.insert(SqliteStorage::ReadCopy(file).GetString(u"k"));
        return found;
    };
    for (size_t n = 0; n < calls.size(); ++n) {
        reset();
        KillAtCall(n, restore);
        // Opening comes before the values are gathered, as the next start of the game would. The
        // restore may have happened or not, but an empty or third value means loss.
        const std::u16string inUse = SqliteStorage(workPath).GetString(u"k");
        EXPECT_TRUE(inUse == u"current" || inUse == u"kept") << "killed at " << n << ": " << calls[n];
        EXPECT_TRUE(values().count(u"current") && values().count(u"kept"))
            << "killed at " << n << ": " << calls[n];
    }
}

TEST_F(SqliteStorageTest, TheSecondCopyLivesInAFileOfItsOwnAndIsFlushedWithTheFirst) {
    {
        auto storage = Open();
        storage->SetString(u"k", u"first");
        storage->SecondCopy().SetString(u"k", u"second");
        // A flush of the first storage writes the second copy too; the second is never flushed by
        // itself here.
        ASSERT_TRUE(storage->Flush());
        EXPECT_NE(&storage->SecondCopy(), storage.get());
    }
    EXPECT_EQ(SqliteStorage::ReadCopy(path).GetString(u"k"), u"first");
    EXPECT_EQ(SqliteStorage::ReadCopy(directory + "/store.second.db").GetString(u"k"), u"second");
    {
        // A wipe of both, as the designers' clear-prefs makes it, reaches both files.
        auto storage = Open();
        storage->DeleteAll();
        storage->SecondCopy().DeleteAll();
        ASSERT_TRUE(storage->Flush());
    }
    EXPECT_TRUE(SqliteStorage::ReadCopy(directory + "/store.second.db").Keys().empty());
}

// A row damaged in its kind or value reads as absent, and the game writes its key afresh.
TEST_F(SqliteStorageTest, UnreadableRowIsKeptBeforeAWriteReplacesIt) {
    // Only creates the file with its table, then closes it so that the rows can be inserted
    // directly.
    Open().reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Keys are UTF-16 bytes, low byte first, so these are "c" and "d". The first has a kind that
    // is neither 0 (int) nor 1 (string); the second is a string of three bytes, which cannot be
    // whole 16-bit units.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO kv VALUES (x'6300', 7, NULL, x'4100'), (x'6400', 1, NULL, x'410042')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::vector<std::string> warnings;
    SqliteStorage storage(path, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_FALSE(storage.HasKey(u"c"));
    EXPECT_FALSE(storage.HasKey(u"d"));
    // A flush that leaves the unreadable rows alone needs no copy, even though they are still in
    // the file.
    storage.SetInt(u"other", 1);
    ASSERT_TRUE(storage.Flush());
    EXPECT_TRUE(SqliteStorage::KeptCopies(path).empty()) << "nothing unreadable was written over";
    storage.SetString(u"c", u"new");
    ASSERT_TRUE(storage.Flush()) << storage.LastError();
    // Replaces the other unreadable row. The copy made for "c" already holds it, so there is
    // neither a second copy nor a second warning.
    storage.SetString(u"d", u"new");
    ASSERT_TRUE(storage.Flush());
    const std::vector<std::string> copies = SqliteStorage::KeptCopies(path);
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(copies[0]), std::string::npos) << warnings[0];
    ASSERT_EQ(sqlite3_open(copies[0].c_str(), &db), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // Finds both rows in the copy by what made them unreadable: one by its kind, the other by its
    // odd length.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM kv WHERE kind = 7 OR length(string_value) = 3", -1, &rows, nullptr);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(rows, 0), 2);
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

// --- what a flush writes -----------------------------------------------------------------------

constexpr uintmax_t kFrameBytes = 16384 + 24;  // a page in the write-ahead log, with its frame header

uintmax_t LogSize(const std::string& path) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path + "-wal", error);
    // No log file counts as an empty log.
    return error ? 0 : size;
}

/// A record chunk the size of the game's (7000 code units), differing from round to round in
/// one unit near its end, as an autosave's digest does.
std::u16string RecordChunk(int round) {
    std::u16string chunk = AllUnits(7000);
    // The round is kept in 16 bits, so chunks differ as long as their rounds are less than 65536
    // apart. Unit 6900 starts at byte 13800 of 14000.
    chunk[6900] = char16_t(round);
    return chunk;
}

/// A chunk whose money, near the start, got a digit longer: every unit after it moves, and the
/// chunk is one unit longer.
std::u16string LongerChunk(int round) {
    std::u16string chunk = RecordChunk(round);
    // The inserted digit makes 7001 units, or 14002 bytes, still less than one page of 16384.
    chunk.insert(chunk.begin() + 40, char16_t(u'0' + round % 10));
    return chunk;
}

TEST_F(SqliteStorageTest, ChangedChunkWritesOnePageAndAnUnchangedOneNone) {
    auto storage = Open();
    for (int n = 0; n < 20; n++) storage->SetInt(u"plain" + std::u16string(1, char16_t(u'a' + n)), n);
    storage->SetString(u"header", u"1_digest");
    storage->SetString(u"chunk0", RecordChunk(0));
    ASSERT_TRUE(storage->Flush());
    struct Case {
        const char* what;
        std::function<void(SqliteStorage&, int)> write;
        // Pages that one flush of this case may add to the log.
        uintmax_t frames;
    };
    const Case cases[] = {
        {"unchanged chunk and header", [](SqliteStorage& s, int) { s.SetString(u"chunk0", RecordChunk(0)); s.SetString(u"header", u"1_digest"); }, 0},
        {"changed chunk, unchanged header", [](SqliteStorage& s, int round) { s.SetString(u"chunk0", RecordChunk(round)); s.SetString(u"header", u"1_digest"); }, 1},
        {"chunk a unit longer", [](SqliteStorage& s, int round) { s.SetString(u"chunk0", round % 2 ? LongerChunk(round) : RecordChunk(round)); }, 1},
        {"changed plain int", [](SqliteStorage& s, int round) { s.SetInt(u"plainc", round); }, 1},
    };
    // Starts at 1 because round 0 is already stored, and runs on across the cases, so a changed
    // value is never the one in the file. In the third case rounds 7, 8 and 9 make the chunk
    // longer, shorter and longer again.
    int round = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < 3; n++, round++) {
            const uintmax_t before = LogSize(path);
            c.write(*storage, round);
            ASSERT_TRUE(storage->Flush());
            // One page with its frame header adds 16408 bytes, which the division turns into 1.
            EXPECT_EQ((LogSize(path) - before) / kFrameBytes, c.frames);
        }
    }
}

// However fast the flushes come, the log starts over every few MB; a headless run used to
// leave hundreds of MB.
TEST_F(SqliteStorageTest, LogStaysWithinAFewMegabytesAtAnyPace) {
    auto storage = Open();
    uintmax_t peak = 0;
    // At two pages a flush, 2000 rounds would pile up about 65 MB if the log never started over.
    for (int round = 0; round < 2000; round++) {
        storage->SetString(u"chunk0", RecordChunk(round));
        storage->SetString(u"chunk1", RecordChunk(round + 1));
        ASSERT_TRUE(storage->Flush());
        // Measured after each flush, since the size at the end would miss a log that grew large
        // and was cut.
        peak = std::max(peak, LogSize(path));
    }
    EXPECT_LE(peak, uintmax_t(5) << 20);
}

// A game at real speed commits a tenth of a second apart and never waits for a checkpoint on its
// own thread; commits that follow each other faster copy the log themselves once it is full.
TEST_F(SqliteStorageTest, OnlyAGameFasterThanRealTimeCheckpointsOnItsOwnThread) {
    struct Case {
        const char* what;
        // How far the fake clock moves between two commits; this alone makes the game look
        // real-time or headless.
        std::chrono::milliseconds between;
        bool writerCheckpoints;
    };
    const Case cases[] = {{"real time", std::chrono::milliseconds(100), false},
                          {"headless", std::chrono::milliseconds(1), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        auto storage = Open();
        auto now = std::chrono::steady_clock::time_point();
        // Pace is judged by this clock, so a minute of play (600 rounds of 100 ms) passes without
        // waiting.
        storage->SetWallClock([&now] { return now; });
        // At a page a flush, 600 rounds write about 9.8 MB, enough to fill the log more than once
        // in both cases.
        for (int round = 0; round < 600; round++) {
            now += c.between;
            storage->SetString(u"chunk0", RecordChunk(round));
            ASSERT_TRUE(storage->Flush());
        }
        EXPECT_EQ(storage->WriterCheckpoints() > 0, c.writerCheckpoints) << storage->WriterCheckpoints();
    }
}

// A killed run leaves its log; the next open copies it into the file and cuts it to nothing,
// so a nearly full disk does not have to hold it beside the new commits.
// A 4 MB disk used to stop taking saves at second 24: the log needs 4.2 MB before it starts over.
TEST_F(SqliteStorageTest, ASmallDiskKeepsTakingFlushesOfAChangingRecord) {
    const std::string disk = directory + "/disk";
    std::filesystem::create_directory(disk);
    // Mounting needs privileges that a test run often lacks, so a refusal skips the test.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no tmpfs of 4 MB can be mounted here";
    // Stands outside the storage's block, so it unmounts after the storage has closed and before
    // TearDown removes the folder, also when an assertion returns early.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    {
        SqliteStorage storage(disk + "/store.db");
        // Three chunks of a 48 KB record, each changed at every flush as the autosave changes them.
        std::u16string chunk = AllUnits(10000);
        // If each changed chunk costs one page, 3000 flushes log about 148 MB, so they pass on a 4
        // MB disk only if the space is used again and again.
        for (int n = 0; n < 3000; ++n) {
            for (int c = 0; c < 3; ++c) {
                chunk[static_cast<size_t>(n % 10000)] = char16_t(n + c);
                storage.SetString(u"chunk" + std::u16string(1, char16_t(u'0' + c)), chunk);
            }
            ASSERT_TRUE(storage.Flush()) << "flush " << n << ": " << storage.LastError();
        }
    }
}

TEST_F(SqliteStorageTest, LogLeftByAKilledRunIsCutAtTheNextOpen) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteStorage storage(path);
        // About 1.6 MB at a page a flush, less than the 4.2 MB at which the log starts over, so
        // the kill leaves it long.
        for (int round = 0; round < 100; ++round) {
            storage.SetString(u"chunk0", RecordChunk(round));
            if (!storage.Flush()) _exit(2);
        }
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Makes sure there was a log to cut; otherwise the check for 0 below would prove nothing.
    ASSERT_GT(LogSize(path), 50 * kFrameBytes);
    auto storage = Open();
    // Checked while the storage is open, because SQLite may remove the log on a normal close and
    // hide a failure here.
    EXPECT_EQ(LogSize(path), 0u);
    // The last flushed round was in the log, so its rows must have been copied into the file
    // before the cut.
    EXPECT_EQ(storage->GetString(u"chunk0"), RecordChunk(99));
}

// Files written before the rowid layout hold the rows in a WITHOUT ROWID table; they read as
// before and are moved to the new layout once.
TEST_F(SqliteStorageTest, FileOfTheEarlierLayoutLoadsAndMovesToTheNewOne) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA page_size=16384; PRAGMA journal_mode=WAL;"
                               "CREATE TABLE IF NOT EXISTS kv ( key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                               " int_value INTEGER, string_value BLOB) WITHOUT ROWID;"
                               "INSERT INTO kv VALUES (x'6100', 0, -5, NULL), (x'6200', 1, NULL, x'00d8'),"
                               " (x'6300', 1, NULL, x'');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO kv VALUES (x'6400', 1, NULL, ?1)", -1, &insert, nullptr);
        const std::u16string chunk = RecordChunk(1);
        // SQLITE_STATIC makes SQLite use the chunk's own memory, so the chunk must live until the
        // step is done. The length is in bytes, two for each unit.
        sqlite3_bind_blob(insert, 1, chunk.data(), int(chunk.size() * 2), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // The first pass loads and moves the earlier layout; the second opens a file already moved and
    // must find the same rows.
    for (int open = 0; open < 2; open++) {
        auto storage = Open();
        EXPECT_EQ(storage->GetInt(u"a"), -5);
        EXPECT_EQ(storage->GetString(u"b"), u"\xD800");
        EXPECT_TRUE(storage->HasKey(u"c"));
        EXPECT_EQ(storage->GetString(u"d"), RecordChunk(1));
        storage->SetString(u"d", RecordChunk(2));
        ASSERT_TRUE(storage->Flush());
        // Puts back the value that the second pass expects, after a change has been written
        // through the new layout.
        storage->SetString(u"d", RecordChunk(1));
        ASSERT_TRUE(storage->Flush());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(db, "SELECT group_concat(sql, ';') FROM sqlite_schema WHERE type = 'table'", -1, &schema, nullptr);
    ASSERT_EQ(sqlite3_step(schema), SQLITE_ROW);
    // Copied into a string because the text SQLite returns is gone once the statement is
    // finalized.
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
    EXPECT_EQ(sql.find("WITHOUT ROWID"), std::string::npos) << sql;
    // The finished move must leave no table definition that mentions this name.
    EXPECT_EQ(sql.find("kv_rows"), std::string::npos) << sql;
    sqlite3_finalize(schema);
    sqlite3_close(db);
}

}  // namespace
