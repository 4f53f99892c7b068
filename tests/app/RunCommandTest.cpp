/*
 * Drives the tamber command line inside the test process and checks the exit code, the JSON status
 * lines on stdout and the messages on stderr. The tests use the fixture's data folder and storage
 * file, and one that needs earlier state makes it with a short first run. Good runs are judged by
 * the start of a status line, since the wall clock time in it differs from run to run. Failing
 * command lines must give one line on stderr.
 */
#include "app/native/RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "CommandFixture.h"
#include "engine/Runtime.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"

namespace app {
namespace {

using RunCommandTest = testing::CommandFixture;
using testing::Lines;

TEST_F(RunCommandTest, TwoSecondsAtTheDefaultStepAre120FramesAndLeaveTheStorage) {
    testing::CommandResult result = Run("2");
    ASSERT_EQ(result.code, kExitOk) << result.err;
    std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The prefix ends before the wall time, which has no fixed value; 120 frames over 2 seconds
    // make a default step of 1/60 s.
    EXPECT_EQ(lines[0].rfind(R"({"frames":120,"gameSeconds":2,"wallSeconds":)", 0), 0u) << lines[0];
    // The jugglers have earned in those two seconds.
    EXPECT_EQ(lines[0].find(R"("money":0,)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("scene":1)"), std::string::npos) << lines[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(Prefs()));
    // The SDK reports to stderr (its bracket choice, and the network's answers, which depend on
    // this machine's interfaces), so only the program's own failure line is ruled out.
    EXPECT_EQ(result.err.find("tamber: "), std::string::npos) << result.err;
}

TEST_F(RunCommandTest, StatusEveryIntervalOfGameTimeAndOneAtTheEnd) {
    testing::CommandResult result = Run("2", {"--dt", "0.25", "--status-every", "0.5"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    std::vector<std::string> lines = Lines(result.out);
    // At 0.25 s a frame, an interval of 0.5 s is two frames, and 2 s are eight. The last interval
    // falls on the end of the run, and that moment gets one line, not two.
    ASSERT_EQ(lines.size(), 4u) << result.out;
    const char* frames[] = {R"({"frames":2,)", R"({"frames":4,)", R"({"frames":6,)", R"({"frames":8,)"};
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind(frames[i], 0), 0u) << lines[i];
}

TEST_F(RunCommandTest, ASecondRunRestoresTheStoredRecord) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    {
        // Money earned in an earlier run, stored the way the game stores it.
        engine::Runtime runtime;
        // The runtime holds this second connection to the storage file. The enclosing block ends
        // it before the next run opens the same file.
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
        PlayerPrefsPro::SetString("GameData", R"({"totalMoney":1234.5})");
        PlayerPrefsPro::Save();
    }
    testing::CommandResult result = Run("0.1");
    ASSERT_EQ(result.code, kExitOk) << result.err;
    // The exact amount also shows that 0.1 s of play, six frames at the default step, adds no
    // earnings to the restored money.
    EXPECT_NE(result.out.find(R"("money":1234.5,"scene":1,)"), std::string::npos) << result.out;
}

TEST_F(RunCommandTest, StopRequestEndsTheRunWithTheFinalStatusLine) {
    int checks = 0;
    // The check comes before each frame: the first 30 calls return false and let 30 frames run,
    // the 31st stops the run. The 100 seconds are only an upper bound.
    testing::CommandResult result =
        Tamber({"run", "--data", data, "--assets", Assets(), "--seconds", "100"}, [&] { return ++checks > 30; });
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_EQ(result.out.rfind(R"({"frames":30,)", 0), 0u) << result.out;
}

TEST_F(RunCommandTest, WarningsOfTheGameGoToStderr) {
    // Work on a copy, because the next line deletes a file from the folder.
    std::filesystem::copy(Assets(), root / "assets", std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "assets" / "store.json");
    // Zero seconds still load the assets and print the final status line, so the warning shows
    // without a frame being run.
    testing::CommandResult result =
        Tamber({"run", "--data", data, "--assets", (root / "assets").string(), "--seconds", "0"});
    ASSERT_EQ(result.code, kExitOk);
    EXPECT_EQ(result.err.rfind("[warning] store.json is missing", 0), 0u) << result.err;
    EXPECT_EQ(result.out.rfind(R"({"frames":0,)", 0), 0u) << result.out;
}

TEST_F(RunCommandTest, WrongCommandLinesExitWithUsageAndOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"run", "--seconds", "1", "--bogus"},
        {"run", "--seconds"},
        {"run", "--seconds", "-1"},
        {"run", "--seconds", "abc"},
        {"run", "--seconds", "1", "--dt", "0"},
        {"run", "--seconds", "1", "--seed", "-3"},
        {"run"},
        {"run", "stray"},
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        // A failure inside the loop is labelled with the last argument of its case.
        SCOPED_TRACE(args.back());
        testing::CommandResult result = Tamber(args);
        EXPECT_EQ(result.code, kExitUsage);
        EXPECT_EQ(result.err.rfind("tamber: ", 0), 0u) << result.err;
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(data));
}

TEST_F(RunCommandTest, DataFolderUnderARegularFileFailsAtRuntime) {
    // The temporary stream closes the file at the end of the statement. No folder can be made
    // below a regular file, so a well-formed command line fails with the runtime code and not the
    // usage code.
    std::ofstream(root / "file") << "not a folder";
    testing::CommandResult result = Tamber({"run", "--data", (root / "file" / "data").string(), "--seconds", "1"});
    EXPECT_EQ(result.code, kExitFailure);
    EXPECT_EQ(result.err.rfind("tamber: cannot create the data folder", 0), 0u) << result.err;
    EXPECT_EQ(Lines(result.err).size(), 1u);
}

TEST_F(RunCommandTest, HelpPrintsTheUsage) {
    for (const char* help : {"help", "--help"}) {
        testing::CommandResult result = Tamber({help});
        EXPECT_EQ(result.code, kExitOk);
        EXPECT_NE(result.out.find("tamber run"), std::string::npos);
    }
    // Asking for help succeeds, while giving no command at all is a usage error.
    EXPECT_EQ(Tamber({}).code, kExitUsage);
}

}  // namespace
}  // namespace app
