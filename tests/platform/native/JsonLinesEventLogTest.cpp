/*
 * Checks that JsonLinesEventLog puts one JSON line in the file per Write, that a second log on the
 * same path appends to the first one's lines, and that a path it cannot open throws an error
 * naming it. Events are read back as plain text lines, parsed, and compared with the same event
 * built again from its number.
 */
#include "platform/native/JsonLinesEventLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::json::Value;
using platform::JsonLinesEventLog;

Value Event(int n) {
    Value event = Value::MakeObject();
    event.Add("kind", Value::String("design"));
    event.Add("eventId", Value::String("line\nbreak"));  // escaped, so one event stays one line
    event.Add("n", Value::Integer(n));
    return event;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(JsonLinesEventLogTest, AppendsOneParsableLinePerEventAcrossRuns) {
    // The process id keeps parallel runs apart. A leftover file has to go first, since the log
    // appends and old lines would raise the count.
    const std::string path = "/tmp/tamber_events_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    {
        JsonLinesEventLog log(path);
        log.Write(Event(1));
        EXPECT_EQ(ReadLines(path).size(), 1u);  // on disk before the log closes
    }
    {
        JsonLinesEventLog log(path);
        log.Write(Event(2));
        EXPECT_TRUE(log.Healthy());
    }
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    for (int i = 0; i < 2; i++) {
        auto parsed = engine::json::Parse(lines[i]);
        ASSERT_TRUE(parsed) << lines[i];
        // Events are numbered from 1 and lines from 0.
        EXPECT_EQ(*parsed, Event(i + 1));
    }
    std::remove(path.c_str());
}

TEST(JsonLinesEventLogTest, NamesTheFileInTheDataFolderAndTheUnopenablePath) {
    EXPECT_EQ(JsonLinesEventLog::PathIn("/data"), "/data/events.jsonl");
    // A slash at the end of the folder is not doubled.
    EXPECT_EQ(JsonLinesEventLog::PathIn("/data/"), "/data/events.jsonl");
    try {
        JsonLinesEventLog log("/nonexistent-folder/events.jsonl");
        FAIL() << "opened a file in a missing folder";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/events.jsonl"), std::string::npos);
    }
}

}  // namespace
