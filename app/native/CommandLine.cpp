/*
 * Parses flags for the tamber commands and turns a whole command line into an exit code. RunTamber
 * answers help requests itself, then Dispatch passes the remaining arguments to the chosen
 * command. A command walks them with a CommandLine: NextFlag moves to a flag, then Value, Seconds,
 * Unsigned or Switch says what that flag takes, or RejectFlag refuses it. These share a cursor and
 * the current flag, so they make sense only after NextFlag has returned one. Wrong input is thrown
 * as UsageError and caught in RunTamber.
 */
#include "app/native/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <ostream>

#include "app/native/AuthorCommand.h"
#include "app/native/RunCommand.h"
#include "app/native/SaveCommand.h"
#include "app/native/SimCommand.h"

namespace app {

// `command` is used only in error messages; `args` should hold just what follows it, since
// NextFlag throws on anything that does not start with "--".
CommandLine::CommandLine(std::string command, std::vector<std::string> args)
    : command_(std::move(command)), args_(std::move(args)) {}

// Accepts both spellings of a flag with a value. "--dt=0.5" returns "--dt" and keeps "0.5" as the
// inline value; "--dt 0.5" returns "--dt" and leaves "0.5" for Value to take. Returns nullopt once
// the arguments are used up, which ends the caller's loop.
std::optional<std::string> CommandLine::NextFlag() {
    if (next_ >= args_.size()) return std::nullopt;
    std::string arg = args_[next_++];
    if (arg.rfind("--", 0) != 0)
        throw UsageError("unexpected argument '" + arg + "' for " + command_ + " (see tamber --help)");
    // Without the reset, the value of an earlier "--dt=0.5" would be handed to the next flag.
    inlineValue_.reset();
    // Only the first '=' splits, so "--file=a=b" gives the value "a=b".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
        inlineValue_ = arg.substr(equals + 1);
        arg.resize(equals);
    }
    // Kept so that the value readers and RejectFlag can name the flag in their messages.
    flag_ = arg;
    return flag_;
}

// An inline value wins; otherwise the next argument is consumed as it stands, even if it begins
// with "--". Call it once per flag, because without an inline value a second call would take
// another argument.
std::string CommandLine::Value() {
    if (!inlineValue_ && next_ >= args_.size()) throw UsageError(flag_ + " needs a value");
    std::string value = inlineValue_ ? *inlineValue_ : args_[next_++];
    // Catches "--file=" as well as a quoted empty argument, so option structs can use an empty
    // string for "not given".
    if (value.empty()) throw UsageError(flag_ + " needs a value, not an empty text");
    return value;
}

// For flags that are on by being present: "--strict" passes, "--strict=1" throws. Without this
// call an inline value would be ignored silently.
void CommandLine::Switch() const {
    if (inlineValue_) throw UsageError(flag_ + " takes no value, not '" + *inlineValue_ + "'");
}

// Never returns, so it can close a chain of flag comparisons as the final else. The message shows
// the flag without its inline value.
void CommandLine::RejectFlag() const {
    throw UsageError("unknown flag " + flag_ + " for " + command_ + " (see tamber --help)");
}

// Reads the flag's value as finite seconds, with `positive` deciding whether 0 is allowed: "0"
// passes when it is false and throws when it is true. Negative numbers throw either way.
double CommandLine::Seconds(bool positive) {
    std::string text = Value();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would make a good number look bad.
    errno = 0;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    // The whole text has to be consumed: "1.5s" stops at the 's' and is refused. "1e400" is caught
    // by ERANGE, and "inf" and "nan", which strtod accepts, by isfinite. The empty test comes
    // first because `end` is still null in that case and must not be read.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw UsageError(flag_ + " needs a number of seconds, not '" + text + "'");
    if (value < 0 || (positive && value == 0))
        throw UsageError(flag_ + " must be " + (positive ? "above 0" : "0 or more") + ", not " + text);
    return value;
}

// The digit check comes before the conversion because strtoull accepts leading spaces and signs:
// "-1" would turn into 18446744073709551615 instead of an error. With a 64-bit unsigned long long,
// that number is also the largest one accepted; "18446744073709551616" sets ERANGE and throws.
uint64_t CommandLine::Unsigned() {
    std::string text = Value();
    char* end = nullptr;
    errno = 0;
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned long long value = digits ? std::strtoull(text.c_str(), &end, 10) : 0;
    if (!digits || errno == ERANGE) throw UsageError(flag_ + " needs a whole number of 0 or more, not '" + text + "'");
    return value;
}

// The adjacent literals form one string, so each line needs its own "\n". Defaults and limits are
// written out as plain text here, and nothing ties them to the code that applies them: change both
// together.
std::string Usage() {
    return "usage: tamber <command> [flags]\n"
           "\n"
           "  tamber run [--data DIR] --seconds N [--dt S] [--seed N] [--status-every S] [--verbose] [--assets DIR]\n"
           "             [--bot greedy|tapper|idle|adwatcher|casual] [--ads PROFILE] [--offline] [--consent yes|no|error]\n"
           "             [--reset-consent] [--strict]\n"
           "      Plays the game headless for N seconds of game time at a fixed step (default 1/60 s,\n"
           "      at most 1/3 s, the longest frame the game plays whole), as fast as possible. Prints a\n"
           "      JSON status line every S seconds of game time if asked and always one at the end.\n"
           "      SIGINT or SIGTERM ends the run early. Every end (time up, a signal, the app closing\n"
           "      itself) pauses and quits the game as a phone would, so it saves what it saves then.\n"
           "      One run at a time per data folder: a second one exits 1. Warnings and errors of the\n"
           "      game go to stderr; --verbose adds the information lines.\n"
           "      --bot lets a scripted player play through the screen, seeded by --seed: greedy taps\n"
           "      and buys what it can afford (floors, bonus, skins, upgrades), tapper only taps, idle\n"
           "      does nothing, adwatcher plays like greedy and takes every rewarded offer it sees,\n"
           "      casual plays like greedy for 3-8 minutes about six times a day (the app paused\n"
           "      between sessions; away time is not played and does not count in --seconds).\n"
           "      --ads picks the simulated ad network's profile (assets/services/ads/PROFILE.json:\n"
           "      default, no-fill, always-fail, start-fails, start-fails-once); --offline makes the\n"
           "      device report no network (the game closes itself after its grace period, exit\n"
           "      status 3); --consent answers the consent form (yes agrees, no declines, error fails\n"
           "      the update). A consent\n"
           "      given in an earlier run holds (the form is not shown again) until --reset-consent,\n"
           "      the consent client's reset, forgets it.\n"
           "      Every event sent to the outside services is written to DIR/events.jsonl.\n"
           "      The game is watched as it plays: \"stalls\" counts purchases the player wants, the\n"
           "      rules allow and the money covers that stay unmade for 120 s of play (and a merge lock\n"
           "      held past 5 s), \"violations\" broken invariants of the record (money negative or\n"
           "      not a number, counts past their caps, a record that does not read back); the first\n"
           "      of each is reported with its time and state. --strict exits 1 when there is any.\n"
           "\n"
           "  tamber sim --out DIR [--economy FILE] [--baseline FILE] [--strategies greedy,tapper,...]\n"
           "             [--runs N | --seeds A-B] [--hours H] [--dt S] [--sample S] [--consent yes|no|error]\n"
           "             [--ads PROFILE] [--jobs J] [--assets DIR] [--quiet] [--strict]\n"
           "  tamber sim --report-only DIR\n"
           "      Plays N games per strategy (seeds 1..N, or A..B) of H hours each (default 8 runs,\n"
           "      4 hours, greedy,tapper,idle), each on its own runtime with in-memory storage, on J\n"
           "      worker threads (default: every core); the same seed plays as `tamber run --seed`.\n"
           "      Hours count from the first start, so a casual player's away time is inside them.\n"
           "      --economy is a record file as `tamber author` writes it, or a patch naming only the\n"
           "      tables it changes (default: the shipped GameData.json); --baseline plays a second\n"
           "      economy to compare. --dt is the step (at most 1/3 s, default 1/60 s), --sample the\n"
           "      seconds between rows of series.csv (default 60). Writes to DIR: series.csv,\n"
           "      milestones.csv (first time of each milestone), games.csv (one row per game),\n"
           "      summary.json (10th, 50th, 90th percentiles per economy and strategy) and\n"
           "      report.html (one self-contained page of charts). A progress bar goes to stderr\n"
           "      unless --quiet. --report-only rebuilds every file of DIR from its three tables\n"
           "      (for tables merged from several machines). Every game is watched as `tamber run`\n"
           "      watches it; the games that stalled or broke an invariant are counted and the first\n"
           "      ten listed; --strict then exits 1.\n"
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

// The bare word "help" counts only as the command; RunTamber looks for the two dashed forms in
// every position itself.
bool IsHelp(const std::string& arg) { return arg == "help" || arg == "--help" || arg == "-h"; }

// Needs at least one argument, which RunTamber has made sure of. The command's name is cut off
// before the rest is passed on: "author reset --file x" calls AuthorCommand with "reset", "--file"
// and "x".
int Dispatch(const std::vector<std::string>& args, CommandContext& context) {
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "run") return RunCommand(rest, context);
    if (command == "save") return SaveCommand(rest, context);
    if (command == "author") return AuthorCommand(rest, context);
    if (command == "sim") return SimCommand(rest, context);
    throw UsageError("unknown command '" + command + "' (see tamber --help)");
}

}  // namespace

// Every std::exception from a command ends here as one line on the error stream and an exit code,
// so commands can simply throw. Exceptions of other types pass through to the caller.
int RunTamber(const std::vector<std::string>& args, CommandContext& context) {
    if (args.empty()) {
        // With no arguments the text goes to the error stream and counts as wrong usage, while
        // help that was asked for goes to the normal output and succeeds.
        context.err << Usage();
        return kExitUsage;
    }
    for (const std::string& arg : args) {
        // Comparing addresses tells whether this is the first argument, so "help" is free to be a
        // value later on, as in "save restore help". "--help" and "-h" win anywhere, even after an
        // unknown command, because this loop runs before Dispatch.
        if (arg == "--help" || arg == "-h" || (&arg == &args[0] && IsHelp(arg))) {
            context.out << Usage();
            return kExitOk;
        }
    }
    try {
        return Dispatch(args, context);
    } catch (const UsageError& e) {
        // Handlers are tried in order, so this one has to stay ahead of the general one for a
        // wrong command line to keep its own exit code.
        context.err << "tamber: " << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        context.err << "tamber: " << e.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace app
