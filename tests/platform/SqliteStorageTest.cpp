/*
 * Checks what SqliteStorage keeps across reopening, a killed process and a locked file, with a
 * temporary folder per test. Reads see pending changes at once, but the file gets them at Flush,
 * and a storage destroyed without one drops them. Tests therefore close a storage, often by
 * leaving an inner scope, and open another on the same path to see what is really on disk. Raw
 * sqlite3 calls play a second user of the file.
 */
#include "platform/native/SqliteStorage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using platform::SqliteStorage;

class SqliteStorageTest : public testing::Test {
protected:
    // mkdtemp writes the final name over the X's, so the array has to be writable and `directory`
    // is set afterwards. SQLite's side files land in the same folder and go with it in TearDown.
    void SetUp() override {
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
    // 7919 is odd, so the low 16 bits of i * 7919 take 65536 different values before they repeat:
    // i = 9 gives 71271 - 65536 = 5735. A length of 70000 covers them and 4464 more; shorter texts
    // hold a part.
    for (size_t i = 0; i < length; ++i) text[i] = char16_t(i * 7919);
    return text;
}

TEST_F(SqliteStorageTest, KeysAndValuesKeepEveryCodeUnitAcrossReopen) {
    // Lone or reversed surrogates would not survive a detour through UTF-8, and the text with a
    // zero inside needs its explicit length, or it would end at the zero.
    const std::u16string texts[] = {u"\xD800", u"\xDFFF", u"\xDC00\xD800", std::u16string(u"a\0b", 3), u"",
                                    u"\U0001F600", AllUnits(70000)};
    {
        auto storage = Open();
        for (const auto& text : texts) storage->SetString(text, text);
        // Written over the first value before the flush, so the later one has to win; the loop
        // below starts at 1 for this reason.
        storage->SetString(texts[0], AllUnits(10001));
        ASSERT_TRUE(storage->Flush()) << storage->LastError();
    }
    auto storage = Open();
    EXPECT_EQ(storage->GetString(texts[0]), AllUnits(10001));
    for (size_t n = 1; n < std::size(texts); ++n) {
        EXPECT_TRUE(storage->HasKey(texts[n])) << n;
        EXPECT_EQ(storage->GetString(texts[n], u"missing"), texts[n]) << n;
    }
    // Would be found if lone surrogates were folded into one replacement character, since \xD800
    // is stored.
    EXPECT_FALSE(storage->HasKey(u"\xD801"));
}

TEST_F(SqliteStorageTest, IntAndStringKindsStayApart) {
    {
        auto storage = Open();
        storage->SetInt(u"i", INT32_MIN);
        storage->SetString(u"s", u"12");
        storage->SetString(u"switched", u"text");
        ASSERT_TRUE(storage->Flush());
        // The key is already in the file as a string, so this flush has to change its kind.
        storage->SetInt(u"switched", 4);
        ASSERT_TRUE(storage->Flush());
    }
    auto storage = Open();
    EXPECT_EQ(storage->GetInt(u"i"), INT32_MIN);
    EXPECT_EQ(storage->GetString(u"i", u"fallback"), u"fallback");
    // The text "12" is not parsed as a number; asking for the other kind gives the fallback.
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
        // Both changes go into one flush and their order counts: b and c must go, while `after`,
        // set later, must stay.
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
    const int rounds = 300;
    // The child opens its own storage after the fork, because an SQLite connection must not be
    // carried across one.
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
            // _exit skips the exit handlers copied from the parent. Status 2 means a failed flush,
            // 3 that the kill did not happen.
            if (!storage.Flush()) _exit(2);
        }
        // An overwrite, a new key, a delete and an int change stay pending, and SIGKILL lets no
        // destructor run.
        storage.SetString(u"chunk0", u"B");
        storage.SetString(u"new", u"B");
        storage.DeleteKey(u"doomed");
        storage.SetInt(u"round", -1);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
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
    // Takes the write lock at once, so the storage cannot commit until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(storage->Flush());
    EXPECT_NE(storage->LastError().find(path), std::string::npos) << storage->LastError();
    EXPECT_EQ(storage->GetString(u"k"), u"v");

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // No value is set again before this call: the failed flush must have kept the write pending.
    EXPECT_TRUE(storage->Flush()) << storage->LastError();
    EXPECT_TRUE(storage->LastError().empty());
    storage.reset();
    EXPECT_EQ(Open()->GetString(u"k"), u"v");
}

TEST_F(SqliteStorageTest, OpenFailureNamesThePath) {
    const std::string missing = directory + "/no/such/folder/store.db";
    const std::string garbage = directory + "/garbage.db";
    std::ofstream(garbage) << std::string(8192, 'x');
    for (const std::string& bad : {missing, garbage}) {
        try {
            SqliteStorage storage(bad);
            ADD_FAILURE() << "opened " << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
        }
    }
}

}  // namespace
