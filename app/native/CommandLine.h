#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

inline constexpr int kExitOk = 0;       ///< done
inline constexpr int kExitFailure = 1;  ///< the command ran and failed (or found problems)
inline constexpr int kExitUsage = 2;    ///< the command line was wrong

/// A wrong command line; printed as one line "tamber: ..." with exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Where a command writes, and the host's hooks.
struct CommandContext {
    std::ostream& out;                    ///< results (status lines, tables, JSON)
    std::ostream& err;                    ///< log lines and errors
    std::function<bool()> stopRequested;  ///< true once the user asked to stop (SIGINT/SIGTERM)
    std::string executablePath;           ///< the program file, to find the installed assets
    /// Told when a game starts booting (true) and when its first frame is done (false); the
    /// host may end the process at once on a stop signal in between. May be empty.
    std::function<void(bool)> startingUp;
};

/// The flags of one sub-command, read front to back: "--name value" or "--name=value".
class CommandLine {
public:
    CommandLine(std::string command, std::vector<std::string> args);

    /// The next flag's name ("--data"), or nothing at the end. A bare word is a usage error.
    std::optional<std::string> NextFlag();
    /// The value of the flag just read; a usage error when there is none or it is empty (an
    /// unset shell variable must not stand for a default).
    std::string Value();
    /// Checks that the switch just read carries no inline value ("--offline=no" is refused:
    /// a switch cannot be turned off by one).
    void Switch() const;
    /// A usage error naming the flag just read as unknown.
    [[noreturn]] void RejectFlag() const;

    /// The flag's value as a finite number of seconds: at least 0, or above 0 when `positive`.
    double Seconds(bool positive);
    /// The same for any quantity; `what` names it in the error ("a number of hours").
    double Number(bool positive, const char* what);
    /// The flag's value as an unsigned 64-bit number.
    uint64_t Unsigned();

private:
    std::string command_;
    std::vector<std::string> args_;
    size_t next_ = 0;
    std::string flag_;
    std::optional<std::string> inlineValue_;
};

/// The usage text of the program.
std::string Usage();

/// The tamber program: runs the sub-command named by args[0]; returns the exit code. Errors
/// are printed as one line "tamber: ..." on context.err.
int RunTamber(const std::vector<std::string>& args, CommandContext& context);

}  // namespace app
