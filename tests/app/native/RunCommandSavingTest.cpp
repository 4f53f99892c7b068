// `tamber run` on a device that stops taking writes: a file size limit of the process (the
// kernel refuses growth past it, as a full disk would) and a data folder removed mid-run. Each
// run is a real child process, so the limit and its signal stay out of the test runner.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/app/CommandFixture.h"
#include "app/native/RunCommand.h"

namespace app {
namespace {

using testing::CommandResult;

int Count(const std::string& text, const std::string& fragment) {
    int n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) n++;
    return n;
}

/// The status line's lastSavedAt; -1 when it is missing or null.
double LastSavedAt(const std::string& status) {
    const std::string key = "\"lastSavedAt\":";
    const size_t at = status.rfind(key);
    if (at == std::string::npos || status.compare(at + key.size(), 4, "null") == 0) return -1;
    return std::stod(status.substr(at + key.size()));
}

class RunCommandSavingTest : public testing::CommandFixture {
protected:
    /// `tamber run` for `seconds` in a child process; `prepare` runs in the child first and
    /// `frame` before each frame (as the stop check), returning nothing.
    CommandResult RunInChild(const std::string& seconds, std::function<void()> prepare,
                             std::function<void(int)> frame = {}) {
        const std::string out = (root / "child.out").string(), err = (root / "child.err").string();
        const pid_t child = fork();
        if (child == 0) {
            prepare();
            int frames = 0;
            CommandResult result = Tamber({"run", "--data", data, "--assets", Assets(), "--seconds", seconds},
                                          [&] {
                                              if (frame) frame(++frames);
                                              return false;
                                          });
            std::ofstream(out) << result.out;
            std::ofstream(err) << result.err;
            _exit(result.code);
        }
        CommandResult result;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "child status " << status;
        result.code = WEXITSTATUS(status);
        std::ifstream outFile(out), errFile(err);
        std::stringstream outText, errText;
        outText << outFile.rdbuf();
        errText << errFile.rdbuf();
        result.out = outText.str();
        result.err = errText.str();
        return result;
    }

    /// Writes past `bytes` of any file fail with EFBIG instead of killing the process.
    static void LimitFileSize(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    static void LiftFileSizeLimit() {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

TEST_F(RunCommandSavingTest, FullDeviceIsReportedAndTheRunFailsWhenItsLastSaveFailed) {
    ASSERT_EQ(Run("0.1").code, kExitOk) << "a storage file to start from";
    CommandResult result = RunInChild("2", [] { LimitFileSize(32768); });
    EXPECT_EQ(result.code, kExitFailure) << result.err;
    EXPECT_EQ(Count(result.err, "[warning] <PlayerPrefsPro>: saving failed"), 1) << "the first failure only:\n"
                                                                                  << result.err;
    EXPECT_NE(result.err.find("[error] the last save of the run failed"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(R"("saveErrors":)"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(R"("saveErrors":0,)"), std::string::npos) << result.out;
}

TEST_F(RunCommandSavingTest, RecoveryIsReportedAndARunThatEndsSavingExitsZero) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    CommandResult result = RunInChild("2", [] { LimitFileSize(32768); },
                                      [](int frame) {
                                          if (frame == 60) LiftFileSizeLimit();
                                      });
    EXPECT_EQ(result.code, kExitOk) << result.err;
    EXPECT_NE(result.err.find("saving failed"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("saving works again after"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find(R"("saveErrors":0,)"), std::string::npos) << result.out;
    EXPECT_GT(LastSavedAt(result.out), 1.8) << result.out;
}

TEST_F(RunCommandSavingTest, DataFolderRemovedDuringTheRunIsAFailedSave) {
    CommandResult result = RunInChild("1", [] {}, [this](int frame) {
        if (frame == 30) std::filesystem::remove_all(data);
    });
    EXPECT_EQ(result.code, kExitFailure) << result.err;
    EXPECT_NE(result.err.find("removed or replaced"), std::string::npos) << result.err;
    // The folder went at half a second; the saves before it reached the disk.
    EXPECT_GT(LastSavedAt(result.out), 0.3) << result.out;
    EXPECT_LT(LastSavedAt(result.out), 0.5) << result.out;
}

}  // namespace
}  // namespace app
