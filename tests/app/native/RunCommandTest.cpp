/*
 * Runs whole games through the command line and checks the exit code, the status lines on stdout,
 * the messages on stderr and the storage left in the data folder. Tests that need earlier state
 * either run the game briefly first or write keys through PlayerPrefsPro on a runtime of their
 * own, which must be gone before the next run opens the same storage. Cases about signals and the
 * folder lock need a second process, so they fork, and a one-byte pipe tells the parent when the
 * child has reached the right moment. Consecutive runs in one test share the data folder, so their
 * order is part of what is tested.
 */
#include "app/native/RunCommand.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "tests/app/CommandFixture.h"
#include "app/native/StopSignal.h"
#include "engine/RuntimeApi.h"
#include "platform/native/NativeAppLifecycle.h"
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
    // Only the start of the line is compared, because wallSeconds differs from run to run. The
    // frame count is 2 s at 1/60 s a step.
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
    // Two frames of 0.25 s fill one 0.5 s interval, so lines are due at frames 2, 4, 6 and 8. The
    // run also ends at frame 8, and four lines rather than five show that the closing line is not
    // printed twice.
    ASSERT_EQ(lines.size(), 4u) << result.out;
    const char* frames[] = {R"({"frames":2,)", R"({"frames":4,)", R"({"frames":6,)", R"({"frames":8,)"};
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind(frames[i], 0), 0u) << lines[i];
}

TEST_F(RunCommandTest, ASecondRunRestoresTheStoredRecord) {
    // This run creates the data folder and the storage file that the block below opens.
    ASSERT_EQ(Run("0.1").code, kExitOk);
    {
        // Money earned in an earlier run, stored the way the game stores it.
        engine::Runtime runtime;
        // The storage has to be registered before the first PlayerPrefsPro call, which works on
        // the current runtime's service. The enclosing block ends the runtime before the game
        // opens the same file.
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
        PlayerPrefsPro::SetString("GameData", R"({"totalMoney":1234.5})");
        PlayerPrefsPro::Save();
    }
    // Kept to a tenth of a second, six frames, so that the restored amount is still printed
    // unchanged.
    testing::CommandResult result = Run("0.1");
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_NE(result.out.find(R"("money":1234.5,"scene":1,)"), std::string::npos) << result.out;
}

TEST_F(RunCommandTest, StopRequestEndsTheRunWithTheFinalStatusLine) {
    int checks = 0;
    // The stop check is asked before each frame: calls 1 to 30 return false and let 30 frames
    // play, and call 31 ends the run. The 100 s limit is far away, so only the check can have
    // stopped it.
    testing::CommandResult result =
        Tamber({"run", "--data", data, "--assets", Assets(), "--seconds", "100"}, [&] { return ++checks > 30; });
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_EQ(result.out.rfind(R"({"frames":30,)", 0), 0u) << result.out;
}

TEST_F(RunCommandTest, WarningsOfTheGameGoToStderr) {
    // The assets are copied because the test deletes one of them; the shared folder must stay
    // whole for the other tests.
    std::filesystem::copy(Assets(), root / "assets", std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "assets" / "store.json");
    // Zero seconds boots the game and plays no frame, so the warning can only come from loading.
    // It does not change the exit code, and the final status line is still printed.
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
    // A usage error is exactly one prefixed line on stderr and nothing on stdout, so a script
    // reading stdout never takes an error for a status line.
    for (const auto& args : cases) {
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
    // A path below a regular file can never become a folder. The command line itself is well
    // formed, so this is a runtime failure and not a usage error.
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
    // Help that was asked for succeeds, while an empty command line counts as a mistake.
    EXPECT_EQ(Tamber({}).code, kExitUsage);
}

// --- the command line takes nothing wrongly ------------------------------------------------

TEST_F(RunCommandTest, ValuesTheRunCannotTakeAreRefusedWithTheFlagNamed) {
    // `says` is the start of the expected message after the "tamber: " prefix, so a case may leave
    // out the rest of the text.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The step is held as a float, which explains several rows: 1e-50 rounds to zero, and messages
    // show 0.1 as 0.100000001. A step of 3e38 still fits a float but breaks the 1/3 s cap, and it
    // is blamed on --dt although --seconds 1e300 is out of range too, so the step is judged before
    // the frame count. With a valid step of 0.1, 1e300 s would need about 1e301 frames, against
    // some 9.2e18 in a signed 64-bit counter.
    const Case cases[] = {
        // A switch cannot be turned off by an inline value.
        {{"--seconds", "1", "--offline=no"}, "--offline takes no value"},
        {{"--seconds", "1", "--verbose=0"}, "--verbose takes no value"},
        {{"--seconds", "1", "--reset-consent=yes"}, "--reset-consent takes no value"},
        // An unset shell variable must not mean the default folder.
        {{"--seconds", "1", "--data", ""}, "--data needs a value, not an empty text"},
        {{"--seconds", "1", "--data="}, "--data needs a value, not an empty text"},
        // 1e39 is infinite as a float step.
        {{"--seconds", "1", "--dt", "1e39"}, "--dt 1e+39 is too large"},
        {{"--seconds", "1", "--dt", "1e-50"}, "--dt 1e-50 is too small"},
        // The clock plays at most 1/3 s of a frame: a longer step would play less than asked.
        {{"--seconds", "1", "--dt", "0.5"}, "--dt must be at most 0.333333343 s"},
        {{"--seconds", "1e300", "--dt", "3e38"}, "--dt must be at most"},
        // Frame counts that a 64-bit counter cannot hold.
        {{"--seconds", "1e300", "--dt", "0.1"}, "--seconds 1e+300 at a step of 0.100000001 s is more frames"},
        {{"--seconds", "1", "--status-every", "1e300"}, "--status-every 1e+300 at a step"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.says);
        testing::CommandResult result = Tamber(args);
        EXPECT_EQ(result.code, kExitUsage);
        EXPECT_EQ(result.err.rfind(std::string("tamber: ") + c.says, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The longest step the clock plays whole is taken, and plays its whole time.
    testing::CommandResult third = Run("1", {"--dt", "0.33333334"});
    ASSERT_EQ(third.code, kExitOk) << third.err;
    EXPECT_EQ(third.out.rfind(R"({"frames":3,"gameSeconds":1,)", 0), 0u) << third.out;
}

TEST_F(RunCommandTest, AnEmptyDataFolderIsRefusedBeforeClearPrefsWipesTheDefaultOne) {
    // The refusal has to come from parsing, before any storage is opened, because this operation
    // deletes what it finds.
    testing::CommandResult result = Tamber({"author", "clear-prefs", "--data", ""});
    EXPECT_EQ(result.code, kExitUsage);
    EXPECT_EQ(result.err, "tamber: --data needs a value, not an empty text\n");
}

TEST_F(RunCommandTest, AMissingAssetsFolderIsBlamedOnAssets) {
    testing::CommandResult result =
        Tamber({"run", "--data", data, "--assets", (root / "nowhere").string(), "--seconds", "1"});
    EXPECT_EQ(result.code, kExitUsage);
    EXPECT_EQ(result.err, "tamber: --assets " + (root / "nowhere").string() + " is not a folder\n");
}

// --- one game per data folder ---------------------------------------------------------------

/// A second process running `tamber run` on `data` for a long time; it writes one byte to the
/// returned pipe when its game has booted (the lock is held by then).
pid_t StartRunInChild(const std::string& data, const std::string& assets, int& startedPipe) {
    // The child writes to fds[1] and the parent reads from fds[0]. Each side closes the end it
    // does not use; with the parent's copy of the write end closed, a child that dies early gives
    // the reader an end of file instead of blocking it forever.
    int fds[2];
    // A failed pipe and a failed fork both come back as -1, so the caller has to check the pid
    // before it reads the pipe.
    if (::pipe(fds) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::ostringstream out, err;
        bool told = false;
        // The stop check doubles as the start signal, since it is first asked once the game has
        // booted. `told` becomes true only after a successful write, so a failed one is tried
        // again at the next frame. Returning false leaves the run going until the caller kills it.
        CommandContext context{out, err, [&] {
            if (!told) told = ::write(fds[1], "s", 1) == 1;
            return false;
        }, "", {}};
        int code = RunTamber({"run", "--data", data, "--assets", assets, "--seconds", "100000"},
                             context);
        ::_exit(code);
    }
    ::close(fds[1]);
    // The read end now belongs to the caller, who must close it, and also has to kill and reap the
    // child.
    startedPipe = fds[0];
    return child;
}

TEST_F(RunCommandTest, ASecondRunOnTheSameFolderIsRefusedUntilTheFirstProcessDiesEvenWithoutItsLockFile) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    int started = -1;
    pid_t first = StartRunInChild(data, Assets(), started);
    ASSERT_GT(first, 0);
    char byte = 0;
    // Blocks until the child's game is running. Without this wait the second run could take the
    // lock first and the test would fail by chance.
    ASSERT_EQ(::read(started, &byte, 1), 1) << "the first run did not start";
    ::close(started);

    testing::CommandResult second = Run("0.1");
    EXPECT_EQ(second.code, kExitFailure);
    // The message must name the process that holds the lock, which is the pid fork returned here.
    EXPECT_NE(second.err.find("tamber: the data folder " + data + " is in use by another tamber (pid " +
                              std::to_string(first) + "); one game runs per data folder"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");
    // Nor may the designers' wipe run under it: the game would write its store back.
    testing::CommandResult clear = Tamber({"author", "clear-prefs", "--data", data});
    EXPECT_EQ(clear.code, kExitFailure);
    EXPECT_NE(clear.err.find("is in use by another tamber"), std::string::npos) << clear.err;
    // The lock is the folder's: its label file deleted or replaced under the game changes nothing.
    const std::string label = data + "/run.lock";
    // Each round removes the label, and the second puts back a file with another pid in it. A lock
    // tied to that file would then be free to take, so a refusal in both rounds shows that it is
    // held elsewhere. Removing a label that is already gone is no error.
    for (const char* how : {"deleted", "replaced"}) {
        std::filesystem::remove(label);
        if (std::string(how) == "replaced") std::ofstream(label) << "1\n";
        testing::CommandResult again = Run("0.1");
        EXPECT_EQ(again.code, kExitFailure) << how;
        EXPECT_NE(again.err.find("is in use by another tamber"), std::string::npos)
            << how << ": " << again.err;
        EXPECT_EQ(again.out, "") << how;
    }

    // The kernel drops the lock of a process that dies, however it dies.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    int status = 0;
    // Waiting for the child makes sure it is gone, and its lock with it, before the next run tries
    // the folder.
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    testing::CommandResult third = Run("0.1");
    EXPECT_EQ(third.code, kExitOk) << third.err;
}

TEST_F(RunCommandTest, ALockLabelThatIsALinkOrAFolderIsReportedAndTheGameStillRuns) {
    // The first run makes the data folder; the link and the folder below are then put where its
    // label was.
    ASSERT_EQ(Run("0.1").code, kExitOk);
    const std::string label = data + "/run.lock";
    const std::string target = (root / "precious.txt").string();
    std::ofstream(target) << "keep me";
    std::filesystem::remove(label);
    std::filesystem::create_symlink(target, label);
    testing::CommandResult linked = Run("0.1");
    EXPECT_EQ(linked.code, kExitOk) << linked.err;
    EXPECT_NE(linked.err.find("[warning] " + label + " is a symbolic link; it and its target are left alone"),
              std::string::npos)
        << linked.err;
    // Writing a pid through the link would have replaced this text, so the target is read back as
    // well as the warning.
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");

    std::filesystem::remove(label);
    std::filesystem::create_directory(label);
    testing::CommandResult folder = Run("0.1");
    EXPECT_EQ(folder.code, kExitOk) << folder.err;
    EXPECT_NE(folder.err.find("is a folder, so no pid is noted; remove it (rmdir " + label + ")"),
              std::string::npos)
        << folder.err;
}

// --- every way out saves what the game saves on pause and quit -------------------------------

/// The stored values the level timer and the lifetime counters keep across runs.
struct Kept {
    // The flags tell a key that was never stored from one stored as 0, which the getters alone may
    // not show.
    bool hasLevel = false, hasTime = false, hasPlayTime = false;
    int32_t level = 0;
    float remaining = 0, playTime = 0;
};

// Opens the storage on a runtime of its own, which ends on return. Call it only between runs, so
// that the values are those the finished run left.
Kept ReadKept(const std::string& prefs) {
    engine::Runtime runtime;
    runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(prefs));
    Kept kept;
    kept.hasLevel = PlayerPrefsPro::HasKey("CurrentLevel");
    kept.hasTime = PlayerPrefsPro::HasKey("RemainingTime");
    kept.hasPlayTime = PlayerPrefsPro::HasKey("TimeFinishedLevel");
    kept.level = PlayerPrefsPro::GetInt("CurrentLevel");
    kept.remaining = PlayerPrefsPro::GetFloat("RemainingTime");
    kept.playTime = PlayerPrefsPro::GetFloat("TimeFinishedLevel");
    return kept;
}

TEST_F(RunCommandTest, TimeUpPausesAndQuitsSoTheLevelTimerAndPlayTimeAreKept) {
    testing::CommandResult result = Run("30");
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_EQ(result.out.rfind(R"({"frames":1800,)", 0), 0u) << result.out;
    Kept kept = ReadKept(Prefs());
    ASSERT_TRUE(kept.hasLevel && kept.hasTime && kept.hasPlayTime);
    // Level 1 lasts 60 s of real time: half of it is left.
    EXPECT_EQ(kept.level, 1);
    EXPECT_NEAR(kept.remaining, 30, 0.1);
    EXPECT_NEAR(kept.playTime, 30, 0.1);

    // The next run goes on from there instead of starting level 1 afresh.
    ASSERT_EQ(Run("40").code, kExitOk);
    // The 40 s use up the 30 s left of level 1 and then 10 s of level 2, leaving 50 of its 60 s.
    // Play time adds up over both runs: 30 + 40 = 70. A level started afresh would show 20 s left
    // on level 1 instead.
    kept = ReadKept(Prefs());
    EXPECT_EQ(kept.level, 2);
    EXPECT_NEAR(kept.remaining, 50, 0.1);
    EXPECT_NEAR(kept.playTime, 70, 0.1);
}

/// Level-start events for level 1 in the event log, each counted once (it may be queued first).
size_t LevelOneStarts(const std::string& eventsPath) {
    std::ifstream in(eventsPath);
    // A set, because the same event may appear on several lines; its deduplication id is the same
    // on each.
    std::set<std::string> ids;
    for (std::string line; std::getline(in, line);) {
        if (line.find(R"("name":"level_started","level_name":"1")") == std::string::npos) continue;
        size_t at = line.find(R"("deduplicationId":")");
        // The key with its quotes, colon and the value's opening quote is 19 characters, so the
        // search for the closing quote starts at the value's first character. A line without an id
        // is counted by its whole text.
        ids.insert(at == std::string::npos ? line : line.substr(at, line.find('"', at + 19) - at));
    }
    return ids.size();
}

TEST_F(RunCommandTest, TheAppClosingItselfOfflineStillSavesAndTheNextStartGoesOn) {
    // The 200 s are an upper limit: the app is expected to close itself before them, which the
    // special exit status proves.
    testing::CommandResult result = Run("200", {"--offline"});
    ASSERT_EQ(result.code, platform::NativeAppLifecycle::EXIT_STATUS) << result.err;
    EXPECT_NE(result.err.find("tamber: the app closed itself"), std::string::npos) << result.err;
    Kept kept = ReadKept(Prefs());
    ASSERT_TRUE(kept.hasLevel && kept.hasTime && kept.hasPlayTime);
    EXPECT_EQ(kept.level, 1);
    // Between 0 and 60 s left on level 1 means the close came during the first level and its timer
    // was stored part-way.
    EXPECT_GT(kept.remaining, 0);
    EXPECT_LT(kept.remaining, 60);

    ASSERT_EQ(Run("1").code, kExitOk);
    // Both runs append to the same log. A second start event would mean that the next run began
    // level 1 again instead of resuming it.
    EXPECT_EQ(LevelOneStarts(data + "/events.jsonl"), 1u);
}

TEST_F(RunCommandTest, SigtermEndsARunWithItsStatusLineAndSavesLikeAPause) {
    std::string outPath = (root / "out.txt").string();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The handler goes in after the fork, so the test runner keeps its own signal handling.
        StopSignal::Install();
        std::ofstream out(outPath);
        std::ostringstream err;
        int64_t checks = 0;
        // At 1/60 s a frame, check 300 comes after 299 frames, just under 5 s of play. The bounds
        // at the end, more than 4 s played and less than 56 s left, follow from that with some
        // room. Exit code 99 marks a pipe that could not be written.
        CommandContext context{out, err, [&] {
            // Told once a few seconds of play have passed, so the signal lands mid-run.
            if (++checks == 300 && ::write(fds[1], "s", 1) != 1) ::_exit(99);
            return StopSignal::Requested();
        }, "", StopSignal::SetStartingUp};
        int code = RunTamber({"run", "--data", data, "--assets", Assets(), "--seconds", "100000"}, context);
        // _exit runs no destructors, so the stream's buffer would be lost without this flush.
        out.flush();
        ::_exit(code);
    }
    ::close(fds[1]);
    char byte = 0;
    // The signal may be sent only after this byte; earlier it could hit the child during its
    // start, where it ends the process without a status line.
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit, not a death by signal: the handler only asks for a stop, and the run then
    // saves and returns as usual.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);

    std::ifstream in(outPath);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind(R"({"frames":)", 0), 0u) << line;
    Kept kept = ReadKept(Prefs());
    ASSERT_TRUE(kept.hasLevel && kept.hasTime && kept.hasPlayTime);
    EXPECT_GT(kept.playTime, 4);
    EXPECT_LT(kept.remaining, 56);
}

/// The value of `"name":` in a line of JSON, as written.
std::string JsonField(const std::string& line, const std::string& name) {
    // Finds the first field of that name and copies up to the next comma or brace. In
    // {"money":12.5,"scene":1} the key is at 1, the value at 1 + 5 + 3 = 9, and the result is
    // 12.5. The 3 stands for two quotes and a colon. It suits numbers and plain words; a list
    // would be cut at its first comma. A missing field gives an empty string.
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 3;
    return line.substr(from, line.find_first_of(",}", from) - from);
}

/// `tamber run` in a child process that sends itself `signal` after a few seconds of play;
/// its stdout.
std::string RunUntilSignal(const std::string& data, const std::string& assets, int signal,
                           const std::string& outPath) {
    pid_t child = ::fork();
    if (child == 0) {
        StopSignal::Install();
        std::ofstream out(outPath);
        std::ostringstream err;
        int64_t checks = 0;
        // The child signals itself from the stop check, so no pipe is needed and the moment is
        // exact. raise returns after the handler has run, so the request is seen at this same
        // check, after 499 frames or about 8 s of play.
        CommandContext context{out, err,
                               [&] {
                                   if (++checks == 500) ::raise(signal);
                                   return StopSignal::Requested();
                               },
                               "", StopSignal::SetStartingUp};
        int code = RunTamber({"run", "--data", data, "--assets", assets, "--seconds", "100000", "--bot",
                              "greedy", "--consent", "yes"},
                             context);
        out.flush();
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after the child has been waited for, when its output is complete.
    std::ifstream in(outPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stored record was the last autosave's, up to 0.1 s of earnings short of the line.
TEST_F(RunCommandTest, EveryWayARunEndsStoresTheMoneyOfItsFinalStatusLine) {
    // The bot keeps the money changing, so a record saved slightly too early would differ from the
    // status line.
    const std::vector<std::string> played{"--bot", "greedy", "--consent", "yes"};
    auto withPlay = [&](std::vector<std::string> more) {
        more.insert(more.end(), played.begin(), played.end());
        return more;
    };
    struct Exit {
        const char* how;
        std::function<std::string()> run;  // the run's stdout
    };
    // 30.05 s is no multiple of the 0.1 s autosave interval, so that run ends between two
    // autosaves and only a save on the way out can match. The four runs share one data folder and
    // each goes on from the one before.
    const Exit exits[] = {
        {"time up", [&] { return Run("30.05", withPlay({})).out; }},
        {"SIGTERM", [&] { return RunUntilSignal(data, Assets(), SIGTERM, (root / "term.txt").string()); }},
        {"SIGINT", [&] { return RunUntilSignal(data, Assets(), SIGINT, (root / "int.txt").string()); }},
        {"offline close", [&] { return Run("300", withPlay({"--offline"})).out; }},
    };
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.how);
        const std::vector<std::string> lines = Lines(exit.run());
        ASSERT_FALSE(lines.empty());
        const std::string money = JsonField(lines.back(), "money");
        std::string stored;
        {
            // This runtime must end before the loop's next run opens the storage, hence the inner
            // block.
            engine::Runtime runtime;
            runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
            stored = JsonField(PlayerPrefsPro::GetString("GameData"), "totalMoney");
        }
        // If the field were missing on both sides, the comparison of two empty strings would pass;
        // this check rules that out.
        EXPECT_NE(money, "");
        // Compared as text, so the two amounts must agree in every printed digit.
        EXPECT_EQ(stored, money) << lines.back();
        // The last save must belong to the last moment played, not to an earlier autosave.
        EXPECT_EQ(JsonField(lines.back(), "lastSavedAt"), JsonField(lines.back(), "gameSeconds"));
    }
}

TEST_F(RunCommandTest, SigtermDuringALongStartEndsTheProgramAtOnce) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    {
        // A playable record of some megabytes: reading it makes a start that takes a while.
        engine::Runtime runtime;
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
        // One number and a million more at four characters each make about 4 MB of valid JSON, so
        // the start is slow because of its size and not because the record is refused.
        std::string text = R"({"IncomeEarnAmount":[1)";
        for (int i = 0; i < 1000000; i++) text += ",1.5";
        PlayerPrefsPro::SetString("GameData", text + "]}");
        PlayerPrefsPro::Save();
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        StopSignal::Install();
        std::ostringstream out, err;
        // SetStartingUp is called before the byte is written, so the parent's signal cannot arrive
        // before the start-up mode is on. The callback also takes false, for which nothing is
        // written.
        CommandContext context{out, err, StopSignal::Requested, "", [&](bool startingUp) {
            StopSignal::SetStartingUp(startingUp);
            if (startingUp && ::write(fds[1], "s", 1) != 1) ::_exit(99);
        }};
        ::_exit(RunTamber({"run", "--data", data, "--assets", Assets(), "--seconds", "1"}, context));
    }
    ::close(fds[1]);
    char byte = 0;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    // If the signal were only noted during the start, the child would load the record and leave
    // with an exit code, and the check for a death by signal below would fail.
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ended by the signal itself, not after the start and a frame of play.
    ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Nothing is left held: the next run starts.
    EXPECT_EQ(Run("0").code, kExitOk);
}

// --- a forged record cannot exhaust memory ----------------------------------------------------

TEST_F(RunCommandTest, AForgedJugglerCountIsKeptAsideAndTheGameStartsFromTheDefault) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    std::string forged;
    {
        // A record with right checksums, written the way the game writes it.
        engine::Runtime runtime;
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
        forged = PlayerPrefsPro::GetString("GameData");
        std::string counts = R"("JuggleTypeCounts":[1,0,0,0,0])";
        // The inner search finds the first floor's counts, and searching again one character later
        // finds the second's, which the game calls floor 1. If the text does not occur at all,
        // npos + 1 wraps to 0, the outer search fails as well, and the assertion below stops the
        // test before the replace.
        size_t floor1 = forged.find(counts, forged.find(counts) + 1);
        ASSERT_NE(floor1, std::string::npos) << forged;
        // Two billion still fits a signed 32-bit integer, so the record reads back as valid JSON
        // and has to be refused for the count itself.
        forged.replace(floor1, counts.size(), R"("JuggleTypeCounts":[2000000000,0,0,0,0])");
        PlayerPrefsPro::SetString("GameData", forged);
        PlayerPrefsPro::Save();
    }
    testing::CommandResult result = Run("0.1");
    ASSERT_EQ(result.code, kExitOk) << result.err;
    // The default record's single juggler shows that the whole stored record was dropped, not just
    // trimmed.
    EXPECT_NE(result.out.find(R"("jugglers":[1,0,0,0,0])"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("floor 1 has 2000000000 jugglers"), std::string::npos) << result.err;
    engine::Runtime runtime;
    runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(Prefs()));
    // The refused text is kept unchanged under another key, so nothing of the player's record is
    // lost when the default takes its place.
    EXPECT_EQ(PlayerPrefsPro::GetString("GameDataUnreadable"), forged);
}

// --- consent can be withdrawn --------------------------------------------------------------------

/// The consent flag and user-id flag of the ad mediation start in the event log's last start.
std::string LastMediationStart(const std::string& eventsPath) {
    // Runs append to the log, so the last matching line belongs to the latest run that started the
    // mediation. With no such line the result is empty, and the callers' searches in it then fail.
    std::ifstream in(eventsPath);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(R"({"service":"mediation","kind":"start")", 0) == 0) last = line;
    return last;
}

TEST_F(RunCommandTest, AnEarlierConsentHoldsWithAWarningUntilResetConsent) {
    // Leaves a stored consent behind, which the following runs on this folder have to deal with.
    ASSERT_EQ(Run("3", {"--consent", "yes"}).code, kExitOk);
    EXPECT_NE(LastMediationStart(data + "/events.jsonl").find(R"("userIdSent":true,"consent":true)"), std::string::npos);

    // Without the reset flag the stored answer wins over the command line. The run still succeeds,
    // so the warning is the only sign that the flag had no effect.
    testing::CommandResult kept = Run("3", {"--consent", "no"});
    ASSERT_EQ(kept.code, kExitOk) << kept.err;
    EXPECT_NE(kept.err.find("tamber: --consent no does not hold: an earlier run on this data folder gave consent"),
              std::string::npos)
        << kept.err;
    EXPECT_NE(kept.out.find(R"("consent":"Obtained")"), std::string::npos) << kept.out;

    // Resetting makes the new answer count in this same run: no warning is given, and the
    // mediation starts without the user id.
    testing::CommandResult withdrawn = Run("3", {"--consent", "no", "--reset-consent"});
    ASSERT_EQ(withdrawn.code, kExitOk) << withdrawn.err;
    EXPECT_EQ(withdrawn.err.find("does not hold"), std::string::npos) << withdrawn.err;
    EXPECT_NE(withdrawn.out.find(R"("consent":"Required")"), std::string::npos) << withdrawn.out;
    EXPECT_NE(LastMediationStart(data + "/events.jsonl").find(R"("userIdSent":false,"consent":false)"),
              std::string::npos);

    // The declined answer holds in the next run too: the form shows again and is declined.
    testing::CommandResult again = Run("3", {"--consent", "no"});
    EXPECT_EQ(again.err.find("does not hold"), std::string::npos) << again.err;
    EXPECT_NE(again.out.find(R"("consent":"Required")"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace app
