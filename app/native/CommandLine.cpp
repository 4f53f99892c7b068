#include "app/native/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <ostream>

#include "app/native/AuthorCommand.h"
#include "app/native/RunCommand.h"
#include "app/native/SaveCommand.h"

namespace app {

CommandLine::CommandLine(std::string command, std::vector<std::string> args)
    : command_(std::move(command)), args_(std::move(args)) {}

std::optional<std::string> CommandLine::NextFlag() {
    if (next_ >= args_.size()) return std::nullopt;
    std::string arg = args_[next_++];
    if (arg.rfind("--", 0) != 0)
        throw UsageError("unexpected argument '" + arg + "' for " + command_ + " (see tamber --help)");
    inlineValue_.reset();
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
        inlineValue_ = arg.substr(equals + 1);
        arg.resize(equals);
    }
    flag_ = arg;
    return flag_;
}

std::string CommandLine::Value() {
    if (inlineValue_) return *inlineValue_;
    if (next_ >= args_.size()) throw UsageError(flag_ + " needs a value");
    return args_[next_++];
}

void CommandLine::RejectFlag() const {
    throw UsageError("unknown flag " + flag_ + " for " + command_ + " (see tamber --help)");
}

double CommandLine::Seconds(bool positive) {
    std::string text = Value();
    char* end = nullptr;
    errno = 0;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw UsageError(flag_ + " needs a number of seconds, not '" + text + "'");
    if (value < 0 || (positive && value == 0))
        throw UsageError(flag_ + " must be " + (positive ? "above 0" : "0 or more") + ", not " + text);
    return value;
}

uint64_t CommandLine::Unsigned() {
    std::string text = Value();
    char* end = nullptr;
    errno = 0;
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned long long value = digits ? std::strtoull(text.c_str(), &end, 10) : 0;
    if (!digits || errno == ERANGE) throw UsageError(flag_ + " needs a whole number of 0 or more, not '" + text + "'");
    return value;
}

std::string Usage() {
    return "usage: tamber <command> [flags]\n"
           "\n"
           "  tamber run [--data DIR] --seconds N [--dt S] [--seed N] [--status-every S] [--verbose] [--assets DIR]\n"
           "             [--bot greedy|tapper|idle] [--ads PROFILE] [--offline] [--consent yes|no|error]\n"
           "      Plays the game headless for N seconds of game time at a fixed step (default 1/60 s),\n"
           "      as fast as possible. Prints a JSON status line every S seconds of game time if asked\n"
           "      and always one at the end. SIGINT or SIGTERM ends the run early. Warnings and errors\n"
           "      of the game go to stderr; --verbose adds the information lines.\n"
           "      --bot lets a scripted player play through the screen, seeded by --seed: greedy taps\n"
           "      and buys what it can afford (floors, bonus, skins, upgrades), tapper only taps, idle\n"
           "      does nothing.\n"
           "      --ads picks the simulated ad network's profile (assets/services/ads/PROFILE.json:\n"
           "      default, no-fill, always-fail, start-fails); --offline makes the device report no\n"
           "      network (the game closes itself after its grace period, exit status 3); --consent\n"
           "      answers the consent form (yes agrees, no declines, error fails the update).\n"
           "      Every event sent to the outside services is written to DIR/events.jsonl.\n"
           "\n"
           "  tamber save show|verify|export [--data DIR] [--assets DIR]\n"
           "      Decodes the stored record of DIR/prefs.sqlite without changing it.\n"
           "      show    prints the entries as a table, the problems found and the plain keys.\n"
           "      verify  prints \"record ok: N entries\", or each problem and exits 1; a folder with\n"
           "              no stored record prints \"no stored record\" and exits 1.\n"
           "      export  prints the entries, problems and plain keys as JSON; exits 1 on problems.\n"
           "      show and export exit 0 when there is no stored record.\n"
           "  tamber save list [--data DIR] [--assets DIR]\n"
           "      Lists the copies kept beside prefs.sqlite (prefs.kept-TIME.sqlite): stored rows\n"
           "      that did not verify, kept before the game saved over them, and files that were\n"
           "      not a database; each with whether its record verifies.\n"
           "  tamber save restore [NAME] [--data DIR]\n"
           "      Puts the kept copy NAME (the newest without NAME) back as prefs.sqlite, keeping\n"
           "      the file it replaces aside the same way. The game must not be running.\n"
           "\n"
           "  tamber author reset|full-source|set-economy|set-default-floor-juggles [--file PATH] [--assets DIR]\n"
           "      Runs a designers' operation on the default record file (default: the assets\n"
           "      folder's GameData.json) and writes it back.\n"
           "  tamber author clear-prefs [--data DIR]\n"
           "      Deletes every stored preference of the data folder, the saved game included.\n"
           "\n"
           "  tamber help | --help    prints this text.\n"
           "\n"
           "The data folder defaults to $XDG_DATA_HOME/tamber, else $HOME/.local/share/tamber.\n"
           "The assets folder is --assets DIR, else $TAMBER_ASSETS, else the source tree's assets/,\n"
           "else ../share/tamber/assets next to the program.\n"
           "Exit codes: 0 done, 1 failed or problems found, 2 wrong command line.\n";
}

namespace {

bool IsHelp(const std::string& arg) { return arg == "help" || arg == "--help" || arg == "-h"; }

int Dispatch(const std::vector<std::string>& args, CommandContext& context) {
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "run") return RunCommand(rest, context);
    if (command == "save") return SaveCommand(rest, context);
    if (command == "author") return AuthorCommand(rest, context);
    throw UsageError("unknown command '" + command + "' (see tamber --help)");
}

}  // namespace

int RunTamber(const std::vector<std::string>& args, CommandContext& context) {
    if (args.empty()) {
        context.err << Usage();
        return kExitUsage;
    }
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || (&arg == &args[0] && IsHelp(arg))) {
            context.out << Usage();
            return kExitOk;
        }
    }
    try {
        return Dispatch(args, context);
    } catch (const UsageError& e) {
        context.err << "tamber: " << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        context.err << "tamber: " << e.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace app
