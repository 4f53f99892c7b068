/*
 * Checks the in-memory key-value store, which keeps pending writes apart from committed ones.
 * Reads see pending changes over committed data, Flush commits them, and SimulateCrash throws away
 * what is still pending.
 */
#include "platform/MemoryStorage.h"

#include <gtest/gtest.h>

namespace {

using platform::MemoryStorage;

TEST(MemoryStorageTest, ReadsSeePendingWritesOfBothKinds) {
    MemoryStorage storage;
    EXPECT_EQ(storage.GetString(u"s", u"none"), u"none");
    EXPECT_EQ(storage.GetInt(u"i", 7), 7);
    storage.SetString(u"s", u"text");
    storage.SetInt(u"i", -3);
    EXPECT_EQ(storage.GetString(u"s"), u"text");
    EXPECT_EQ(storage.GetInt(u"i"), -3);
    // A key holds one value: reading the other kind gives the fallback, writing it replaces.
    EXPECT_EQ(storage.GetInt(u"s", 9), 9);
    EXPECT_EQ(storage.GetString(u"i", u"f"), u"f");
    storage.SetInt(u"s", 1);
    EXPECT_EQ(storage.GetString(u"s", u"gone"), u"gone");
    EXPECT_TRUE(storage.HasKey(u"s"));
    EXPECT_EQ(storage.FlushCount(), 0);
}

TEST(MemoryStorageTest, CrashDropsWhatWasNotFlushed) {
    MemoryStorage storage;
    storage.SetString(u"kept", u"a");
    storage.SetInt(u"deleted", 1);
    ASSERT_TRUE(storage.Flush());
    storage.SetString(u"kept", u"b");
    storage.SetString(u"new", u"c");
    storage.DeleteKey(u"deleted");
    EXPECT_FALSE(storage.HasKey(u"deleted"));
    // The overwrite, the new key and the delete were all pending, so each one is undone, even the
    // delete.
    storage.SimulateCrash();
    EXPECT_EQ(storage.GetString(u"kept"), u"a");
    EXPECT_FALSE(storage.HasKey(u"new"));
    EXPECT_EQ(storage.GetInt(u"deleted"), 1);
    EXPECT_EQ(storage.FlushCount(), 1);
}

TEST(MemoryStorageTest, PendingDeleteAllHidesCommittedAndKeepsLaterWrites) {
    MemoryStorage storage;
    storage.SetString(u"a", u"1");
    storage.SetString(u"b", u"2");
    ASSERT_TRUE(storage.Flush());
    storage.DeleteAll();
    storage.SetString(u"c", u"3");
    // The pending wipe hides a and b, but a write made after it stays visible.
    EXPECT_EQ(storage.Keys(), std::vector<std::u16string>{u"c"});
    storage.SimulateCrash();
    EXPECT_EQ(storage.Keys(), (std::vector<std::u16string>{u"a", u"b"}));
    storage.DeleteAll();
    storage.SetString(u"c", u"3");
    // Deleting the only write made after the wipe must leave nothing for the flush to commit.
    storage.DeleteKey(u"c");
    ASSERT_TRUE(storage.Flush());
    EXPECT_TRUE(storage.Keys().empty());
    EXPECT_TRUE(storage.Pending().Empty());
}

TEST(MemoryStorageTest, FailingFlushKeepsWritesPending) {
    MemoryStorage storage;
    storage.SetInt(u"k", 5);
    storage.SetFlushFailing(true);
    EXPECT_FALSE(storage.Flush());
    EXPECT_EQ(storage.FailedFlushCount(), 1);
    EXPECT_EQ(storage.FindCommitted(u"k"), nullptr);
    EXPECT_EQ(storage.GetInt(u"k"), 5);
    storage.SetFlushFailing(false);
    // Nothing is set again before this retry, so the value it commits is the one the failed flush
    // kept. Failed attempts are counted separately, hence a FlushCount of 1.
    EXPECT_TRUE(storage.Flush());
    storage.SimulateCrash();
    EXPECT_EQ(storage.GetInt(u"k"), 5);
    EXPECT_EQ(storage.FlushCount(), 1);
}

TEST(MemoryStorageTest, KeepsEveryCodeUnit) {
    MemoryStorage storage;
    // Unpaired surrogates, an embedded zero and an empty key would be lost by converting to UTF-8
    // or stopping at a zero. The explicit length 3 keeps the zero inside the string.
    const std::u16string odd[] = {u"\xD800", u"\xDFFF", u"\xDC00\xD800", std::u16string(u"a\0b", 3), u""};
    // Each value is derived from its key, so two keys that were merged into one would show a wrong
    // value.
    for (const auto& text : odd) storage.SetString(text, text + u"!");
    ASSERT_TRUE(storage.Flush());
    for (const auto& text : odd) EXPECT_EQ(storage.GetString(text), text + u"!");
}

}  // namespace
