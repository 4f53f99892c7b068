#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/native/CommandLine.h"

namespace app::testing {

/// What one run of the program printed and returned.
struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

/// A fresh folder per test and the program called as from a shell.
class CommandFixture : public ::testing::Test {
protected:
    CommandFixture() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id too: test runs of several checkouts share the machine's temporary folder.
        root = std::filesystem::path(::testing::TempDir()) / "tamber-tests" /
               (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        data = (root / "data").string();
    }
    ~CommandFixture() override { std::filesystem::remove_all(root); }

    /// Runs `tamber args...`; `stop` stands in for the signal handler.
    CommandResult Tamber(std::vector<std::string> args, std::function<bool()> stop = {}) {
        std::ostringstream out, err;
        CommandContext context{out, err, std::move(stop), "", {}};
        CommandResult result;
        result.code = RunTamber(args, context);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    /// `tamber run` on the test's data folder for `seconds`, with the source tree's assets.
    CommandResult Run(const std::string& seconds, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"run", "--data", data, "--assets", Assets(), "--seconds", seconds};
        args.insert(args.end(), more.begin(), more.end());
        return Tamber(args);
    }

    static std::string Assets() { return std::string(TAMBER_SOURCE_DIR) + "/assets"; }
    std::string Prefs() const { return data + "/prefs.sqlite"; }

    std::filesystem::path root;  ///< removed after the test
    std::string data;            ///< the data folder, not yet created
};

/// The lines of a text, without their newlines.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace app::testing
