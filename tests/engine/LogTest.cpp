/*
 * Covers who makes a log line wanted and what becomes of it: it can be kept up to a capacity,
 * handed to a sink with its own lowest severity, or collected for a caller that takes new lines.
 * The tests switch these readers on one at a time and compare what each one receives.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(LogTest, LinesNobodyWantsAreCountedButNeitherKeptNorHandedOn) {
    Log log;
    // With nothing kept, the sink's threshold alone decides which severities are wanted; a nonzero
    // capacity would make Info wanted as well.
    log.SetCapacity(0);
    std::vector<std::string> seen;
    log.AddSink([&](const LogLine& line) { seen.push_back(line.text); }, LogSeverity::Warning);
    EXPECT_FALSE(log.Wants(LogSeverity::Info));
    EXPECT_TRUE(log.Wants(LogSeverity::Warning));
    EXPECT_TRUE(log.Wants(LogSeverity::Error));

    log.Info("quiet");
    log.Warning("loud");
    log.Error("louder");
    EXPECT_EQ(seen, (std::vector<std::string>{"loud", "louder"}));
    EXPECT_TRUE(log.Lines().empty());
    // The total still includes the Info line that no reader received.
    EXPECT_EQ(log.TotalCount(LogSeverity::Info), 1u);
    EXPECT_EQ(log.TotalCount(LogSeverity::Warning), 1u);
}

TEST(LogTest, KeptLinesOrTakingNewOnesMakeEverySeverityWanted) {
    struct Case {
        const char* what;
        size_t capacity;
        bool takeNew;
        bool wantsInfo;
    };
    const Case cases[] = {
        {"kept lines", 5, false, true},
        {"nothing kept, no reader", 0, false, false},
        {"nothing kept, new lines taken", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        log.SetCapacity(c.capacity);
        // The first call switches collecting on; lines logged before it are not what this test
        // looks at. Without it the later TakeNew returns nothing, even in the row where the line
        // is kept.
        if (c.takeNew) log.TakeNew();
        EXPECT_EQ(log.Wants(LogSeverity::Info), c.wantsInfo);
        EXPECT_EQ(log.Wants(LogSeverity::Error), c.wantsInfo);
        log.Info("line");
        EXPECT_EQ(log.Lines().size(), c.capacity > 0 ? 1u : 0u);
        EXPECT_EQ(log.TakeNew().size(), c.takeNew ? 1u : 0u);
    }
}

TEST(LogTest, ShrinkingTheCapacityDropsTheOldestLines) {
    Log log;
    for (const char* text : {"a", "b", "c"}) log.Info(text);
    log.SetCapacity(2);
    ASSERT_EQ(log.Lines().size(), 2u);
    // Of a, b and c the last two remain, oldest first.
    EXPECT_EQ(log.Lines().front().text, "b");
}

}  // namespace
}  // namespace engine
