/*
 * Plays a batch of headless games, one for each combination of economy, strategy and seed, and
 * writes tables, a summary and an HTML page about them. SimCommand parses the options, loads the
 * economies, prepares the output folder, and hands the list of games to SimPool, whose worker
 * threads fill one result slot per game. The finished results then go into SimTables, from which
 * the output files are made; timings go to run.json alone. A stop request keeps the games that
 * ended, while an exception in a game ends the run before the tables are written. With
 * --report-only no game is played and the page is rebuilt from a folder's tables.
 */
#include "app/native/SimCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/native/AuthorCommand.h"
#include "app/native/DataFolder.h"
#include "app/native/FrameStep.h"
#include "app/native/SaveCommand.h"
#include "app/native/SimEconomy.h"
#include "app/native/SimGame.h"
#include "app/native/SimReport.h"
#include "app/native/SimTables.h"
#include "engine/JsonRecord.h"
#include "engine/RuntimeApi.h"

namespace app {

namespace fs = std::filesystem;

namespace {

/// The storage every game starts on: a save code's progress stored as the game stores it.
std::shared_ptr<const platform::MemoryStorage> SavedStart(const std::string& codeOrFile, const AssetSource& assets) {
    // The code is checked completely here, so a bad one throws before a game starts.
    SaveContents contents = ReadSaveCodeArgument(codeOrFile, assets);
    engine::Log log;
    auto storage = std::make_shared<platform::MemoryStorage>();
    // The storage is new and empty, so there is no replaced progress and the name Import returns
    // for it is dropped.
    SaveCode::Import(*storage, Game::ReadStoreKeys(assets, log), contents);
    return storage;
}

// Empty items are skipped, so "a,,b," gives a and b. Spaces are kept as part of an item, and an
// empty text gives an empty list, which Parse refuses for --strategies.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// Reads the whole file in binary mode, so line endings arrive unchanged. The word passed as what
// only serves the error message.
std::string ReadText(const std::string& path, const char* what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(std::string("cannot read ") + what + " " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// "first-last" or one seed.
std::pair<uint64_t, uint64_t> SeedRange(const std::string& text) {
    // Splits at the first dash: "5-9" gives {5, 9} and "7" gives {7, 7}. In "1-2-3" the second
    // part is "2-3", which the digit test refuses, and "-5" fails on its empty first part.
    size_t dash = text.find('-');
    auto number = [&](const std::string& part) {
        // Eighteen digits fit a uint64_t, so stoull cannot throw out of range. They also leave
        // room for last - first + 1 and for the cast of seeds to int64_t in RunJson.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 18)
            throw UsageError("--seeds needs A-B with whole numbers, not '" + text + "'");
        return static_cast<uint64_t>(std::stoull(part));
    };
    uint64_t first = number(text.substr(0, dash));
    uint64_t last = dash == std::string::npos ? first : number(text.substr(dash + 1));
    if (last < first) throw UsageError("--seeds " + text + " ends before it begins");
    return {first, last};
}

// --- economies ---------------------------------------------------------------------------

/// A label for the tables: the file's name without its extension, in characters a CSV cell
/// and a chart legend take as they are.
std::string EconomyLabel(const std::string& path) {
    std::string stem = fs::path(path).stem().string();
    std::string label;
    // The cast matters for bytes above 127: char may be negative there, and isalnum is undefined
    // for such values. A file "my economy,v2.json" gets the label my_economy_v2.
    for (char c : stem)
        label += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return label.empty() ? "economy" : label;
}

// --- output folder -------------------------------------------------------------------------

void PrepareOut(const std::string& dir) {
    // Called before the games are played, so a folder that cannot be used is found before hours of
    // play are spent on it.
    std::error_code error;
    fs::create_directories(dir, error);
    // The error of create_directories is not looked at; what counts is that a folder is there
    // afterwards, whether new or old.
    if (!fs::is_directory(dir)) throw std::runtime_error("cannot create the output folder " + dir);
    // An existing folder may still refuse writes, and only writing a file shows that.
    fs::path probe = fs::path(dir) / ".tamber-sim-probe";
    {
        // The flush forces the bytes out, so a write that fails only then is noticed too. The
        // inner block closes the file before it is removed, which some systems require.
        std::ofstream file(probe);
        if (!file || !(file << "probe") || !file.flush()) {
            fs::remove(probe, error);
            throw std::runtime_error("cannot write in the output folder " + dir);
        }
    }
    fs::remove(probe, error);
}

/// Writes every output but run.json; each file appears whole or not at all.
void WriteOutputs(const std::string& dir, const SimTables& tables, const std::string& reportTemplate) {
    // Summary and page are built before the first file is written, so an exception from either
    // leaves the folder as it was.
    std::string summary = engine::json::Dump(tables.Summary()) + "\n";
    std::string report = SimReport(reportTemplate, tables.ReportData());
    auto write = [&dir](const char* name, const std::string& text) {
        WriteFileAtomically((fs::path(dir) / name).string(), text);
    };
    write("series.csv", tables.SeriesCsv());
    write("milestones.csv", tables.MilestonesCsv());
    write("games.csv", tables.GamesCsv());
    write("sessions.csv", tables.SessionsCsv());
    // Tables without a setup write no setup.json instead of a file holding just null.
    if (!tables.setup.IsNull()) write("setup.json", engine::json::Dump(tables.setup) + "\n");
    write("summary.json", summary);
    write("report.html", report);
}

/// The machine's load average over the last minute, or -1 where it cannot be read.
double LoadAverage() {
    // The first number in this file is the one minute average on Linux. Elsewhere the open fails
    // and so does the extraction.
    std::ifstream file("/proc/loadavg");
    double load = -1;
    // Returned explicitly, because a failed extraction can overwrite load with 0, which would read
    // as an idle machine.
    if (!(file >> load)) return -1;
    return load;
}

/// This machine's timings, kept out of the tables so that those stay the same on any machine.
std::string RunJson(const SimTables& tables, double wall, unsigned jobs, double loadBefore) {
    engine::json::Value games = engine::json::Value::MakeArray();
    double played = 0;
    for (const SimGameResult& g : tables.games) {
        engine::json::Value game = engine::json::Value::MakeObject();
        game.Add("economy", engine::json::Value::String(g.id.economy));
        game.Add("strategy", engine::json::Value::String(g.id.strategy));
        game.Add("seed", engine::json::Value::Integer(static_cast<int64_t>(g.id.seed)));
        game.Add("wallSeconds", engine::json::Value::Number(g.wallSeconds));
        games.Push(std::move(game));
        // Game time actually played, which can be less than the requested time because time away
        // is not played.
        played += g.played;
    }
    engine::json::Value run = engine::json::Value::MakeObject();
    run.Add("wallSeconds", engine::json::Value::Number(wall));
    run.Add("threads", engine::json::Value::Integer(jobs));
    // May be 0, which is how the standard library says that the number is unknown.
    run.Add("cores", engine::json::Value::Integer(std::thread::hardware_concurrency()));
    run.Add("loadBefore", engine::json::Value::Number(loadBefore));
    // Sampled while this text is built, so the function has to be called after the games have
    // ended.
    run.Add("loadAfter", engine::json::Value::Number(LoadAverage()));
    run.Add("gameSecondsPlayed", engine::json::Value::Number(played));
    run.Add("games", std::move(games));
    return engine::json::Dump(run) + "\n";
}

// --- the games -----------------------------------------------------------------------------

/// Games handed to worker threads one at a time; results land at the game's own index, so the
/// tables do not depend on the number of threads.
class SimPool {
public:
    SimPool(const SimSetup& setup, std::vector<SimGameId> ids,
            std::map<std::string, SimEconomy> economies)
        : setup_(setup),
          ids_(std::move(ids)),
          economies_(std::move(economies)),
          results_(ids_.size()) {}

    /// Plays every game on `jobs` threads; `progress` is called on this thread about four times a second.
    void Run(unsigned jobs, const std::function<bool()>& stopRequested,
             const std::function<void(size_t, double)>& progress) {
        // Meant to run once per pool: the counters and the stop flag are not reset. This thread
        // plays nothing; it watches for a stop request and draws the progress while the workers
        // take games.
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < jobs; i++) workers.emplace_back([this] { Work(); });
        while (done_ < ids_.size() && !failed_) {
            // The callback may be empty, in which case the games cannot be stopped from outside.
            if (stopRequested && stopRequested()) stop_ = true;
            if (stop_) break;
            // Frames times the step give game seconds: 36000 frames at 1/60 are 600 seconds.
            progress(done_, static_cast<double>(frames_.load()) * static_cast<double>(setup_.dt));
            // Woken early by the last game: a short sweep should not wait out a progress tick.
            std::unique_lock<std::mutex> lock(mutex_);
            // The timeout also sets how often a stop request is looked for. failed_ belongs in the
            // condition because a failed game never raises done_.
            wake_.wait_for(lock, std::chrono::milliseconds(250),
                           [this] { return done_ >= ids_.size() || failed_; });
        }
        // After a stop the workers leave through the callback given to each game, so this does not
        // wait for whole games. Once all are joined, results_ and error_ can be read without the
        // lock.
        for (std::thread& t : workers) t.join();
        // Drawn once more, since the loop ends without showing the last games.
        progress(done_, static_cast<double>(frames_.load()) * static_cast<double>(setup_.dt));
        // Rethrown only after the join: destroying a thread that is still joinable would end the
        // process.
        if (error_) std::rethrow_exception(error_);
    }

    /// True when a stop request ended the games early.
    bool Stopped() const { return stop_; }
    /// The games that played to their end, in the order of the ids.
    std::vector<SimGameResult> TakeFinished() {
        // Moves the results out, so it is good for one call, after Run has returned.
        std::vector<SimGameResult> finished;
        // A slot whose game never started still has an empty strategy, and a game cut short is
        // marked partial; neither belongs in the tables.
        for (SimGameResult& r : results_)
            if (!r.id.strategy.empty() && !r.partial) finished.push_back(std::move(r));
        return finished;
    }

private:
    // The loop of one worker: take the next index, play that game, store the result, count it,
    // until the list is used up or the pool stops.
    void Work() {
        // Frames are counted in batches: one shared counter touched every frame would be contended.
        constexpr int64_t kBatch = 1024;
        while (!stop_ && !failed_) {
            // The atomic increment gives each index to exactly one worker. The counter runs past
            // the end, once for each worker that finds nothing left.
            size_t i = next_++;
            if (i >= ids_.size()) return;
            int64_t frames = 0;
            // Handed to the game as its stop test and used to count frames as well, so the count
            // rests on the game calling it once per frame.
            auto stop = [&] {
                // A game of 2500 frames adds 1024 twice here, and the remaining 452 are added
                // after it ends.
                if (++frames % kBatch == 0) frames_ += kBatch;
                // Relaxed is enough: no other data is read on the strength of this flag, and a
                // frame's delay does no harm.
                return stop_.load(std::memory_order_relaxed);
            };
            try {
                // No lock is needed: each slot has one writer, results_ is never resized, and at()
                // only reads the map, where operator[] could insert.
                results_[i] = PlaySimGame(setup_, ids_[i], economies_.at(ids_[i].economy), stop);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Only the first failure is kept for Run to rethrow; a later one is dropped.
                if (!error_) error_ = std::current_exception();
                // The others stop too: their tables would not be written.
                failed_ = true;
                stop_ = true;
                wake_.notify_all();
                return;
            }
            frames_ += frames % kBatch;
            {
                // done_ is atomic, yet it changes under the mutex so that the change cannot fall
                // between Run's test and its sleep. Otherwise the wake could be missed and Run
                // would wait out the tick.
                std::lock_guard<std::mutex> lock(mutex_);
                done_++;
            }
            wake_.notify_all();
        }
    }

    // Held by reference, so the setup must outlive the pool.
    const SimSetup& setup_;
    std::vector<SimGameId> ids_;
    std::map<std::string, SimEconomy> economies_;
    // Sized from ids_, so it has to be declared after it: members are initialised in the order of
    // declaration, and the constructor's own parameter has been moved from by then.
    std::vector<SimGameResult> results_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<int64_t> frames_{0};
    // Set by a stop request and also by a failure; in the second case Run throws, so Stopped() is
    // not reached.
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a game ended or failed
    std::exception_ptr error_;
};

// Two units are enough at either scale: 3725 seconds give "1h02m" and 65 give "1m05s". Negative
// input counts as 0.
std::string Clock(double seconds) {
    char text[32];
    auto s = static_cast<long long>(std::max(0.0, seconds));
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
    return text;
}

/// One line redrawn in place: "[#####.....] 12/48 games  310 game h/s  1m05s left".
void DrawProgress(std::ostream& err, size_t done, size_t total, double gameSeconds, double totalGameSeconds,
                  double wall) {
    // total must not be 0, since it divides below. Parse ensures at least one strategy and one
    // run, and at least one economy is always chosen.
    constexpr int kWidth = 30;
    // Away time is not played, so games of casual players finish ahead of their game seconds.
    double fraction = totalGameSeconds > 0 ? std::min(1.0, gameSeconds / totalGameSeconds) : 1.0;
    // The share of finished games is a lower bound for the bar, so it still reaches the end when
    // the games play fewer seconds than asked.
    fraction = std::max(fraction, static_cast<double>(done) / static_cast<double>(total));
    // Rounds down, so 0.25 draws 7 marks and 23 dots. The fraction is at most 1, which keeps the
    // number of dots from going below zero.
    int filled = static_cast<int>(fraction * kWidth);
    double rate = wall > 0 ? gameSeconds / wall : 0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar += std::string(static_cast<size_t>(kWidth - filled), '.');
    char text[160];
    // Assumes the rest goes at the same pace: 60 seconds for a quarter of the work leave 60 * 0.75
    // / 0.25 = 180. Without any progress the line shows a question mark.
    double left = rate > 0 && fraction > 0 ? wall * (1 - fraction) / fraction : 0;
    // The carriage return puts the cursor back at the start of the line, so each call draws over
    // the last. A rate of 7200 reads as "2.00 game h/s (7200x)".
    std::snprintf(text, sizeof text, "\r[%s] %zu/%zu games  %.2f game h/s (%.0fx)  %s left ", bar.c_str(),
                  done, total, rate / 3600, rate, fraction > 0 ? Clock(left).c_str() : "?");
    err << text << std::flush;
}

int ReportOnly(const SimOptions& options, const std::string& reportTemplate, CommandContext& context) {
    fs::path dir(options.reportOnly);
    auto read = [&](const char* name) { return ReadText((dir / name).string(), "the table"); };
    // Optional: a folder without it is still rebuilt, with an empty text passed for the setup.
    std::string setup = fs::exists(dir / "setup.json") ? read("setup.json") : "";
    // Everything is read before anything is written, because the same folder is source and target.
    // An existing run.json stays as it is, since no games are timed here.
    SimTables tables = SimTables::Read(read("series.csv"), read("milestones.csv"), read("games.csv"),
                                       read("sessions.csv"), setup);
    PrepareOut(options.reportOnly);
    WriteOutputs(options.reportOnly, tables, reportTemplate);
    context.out << "sim: rebuilt " << options.reportOnly << " from " << tables.games.size() << " games\n";
    return kExitOk;
}

}  // namespace

namespace {

/// One line for the games the watch found at fault, then the first few of them; true when none.
bool ReportWatch(const std::vector<SimGameResult>& games, std::ostream& out) {
    constexpr size_t kListed = 10;
    std::vector<const SimGameResult*> faulty;
    size_t stalled = 0, violated = 0;
    for (const SimGameResult& g : games) {
        if (g.watch.Clean()) continue;
        faulty.push_back(&g);
        // Adds 1 when the test holds. A game with both faults counts in both numbers, so their sum
        // can exceed the number of faulty games.
        stalled += g.watch.stalls > 0;
        violated += g.watch.violations > 0;
    }
    out << "sim: watch: " << stalled << " of " << games.size() << " games stalled, " << violated
        << " broke an invariant\n";
    for (size_t i = 0; i < faulty.size() && i < kListed; i++) {
        const SimGameResult& g = *faulty[i];
        // A stall is shown in preference to a violation. Reading the finding relies on a game that
        // is not Clean() having at least one of the two.
        const std::optional<WatchFinding>& first = g.watch.firstStall ? g.watch.firstStall : g.watch.firstViolation;
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", first->at);
        out << "sim:   " << g.id.economy << " " << g.id.strategy << " seed " << g.id.seed << ": " << first->what
            << " at " << at << " s played (" << first->state << ")\n";
    }
    // With 13 faulty games the first 10 are listed and this says 3 more.
    if (faulty.size() > kListed) out << "sim:   and " << faulty.size() - kListed << " more\n";
    return faulty.empty();
}

}  // namespace

// Reads the flags first and checks them afterwards, so their order on the command line does not
// matter.
SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
    SimOptions options;
    CommandLine line("sim", args);
    bool runsGiven = false, seedsGiven = false;
    double dt = 1.0 / 60.0;
    // A flag given twice keeps its last value. The job count is limited to 4096 before it is
    // narrowed to unsigned, so a huge number cannot wrap around to a small one.
    while (std::optional<std::string> flag = line.NextFlag()) {
        if (*flag == "--economy") options.economy = line.Value();
        else if (*flag == "--baseline") options.baseline = line.Value();
        else if (*flag == "--strategies") options.strategies = SplitList(line.Value());
        else if (*flag == "--runs") {
            options.runs = line.Unsigned();
            runsGiven = true;
        } else if (*flag == "--seeds") {
            auto [first, last] = SeedRange(line.Value());
            options.firstSeed = first;
            // Both ends are included: 5-9 starts at seed 5 and makes 5 runs.
            options.runs = last - first + 1;
            seedsGiven = true;
        } else if (*flag == "--hours") options.hours = line.Number(true, "a number of hours");
        else if (*flag == "--dt") dt = line.Seconds(true);
        else if (*flag == "--sample") options.sample = line.Seconds(true);
        else if (*flag == "--consent") options.consent = line.Value();
        else if (*flag == "--ads") options.ads = line.Value();
        else if (*flag == "--jobs") options.jobs = static_cast<unsigned>(std::min<uint64_t>(line.Unsigned(), 4096));
        else if (*flag == "--out") options.out = line.Value();
        else if (*flag == "--assets") options.assetsDir = line.Value();
        else if (*flag == "--report-only") options.reportOnly = line.Value();
        else if (*flag == "--vary") options.vary = line.Value();
        else if (*flag == "--target") options.target = line.Value();
        else if (*flag == "--quiet") options.quiet = true;
        else if (*flag == "--strict") options.strict = true;
        else if (*flag == "--from-save") options.fromSave = line.Value();
        else line.RejectFlag();
    }
    // A rebuild plays nothing, so it returns before the checks of the play options and needs no
    // --out.
    if (!options.reportOnly.empty()) {
        if (options.reportOnly.empty()) throw UsageError("--report-only needs a folder");
        return options;
    }
    if (options.out.empty()) throw UsageError("sim needs --out DIR (see tamber --help)");
    if (runsGiven && seedsGiven) throw UsageError("--runs and --seeds both choose the seeds: give one");
    if (!options.vary.empty() && !options.baseline.empty())
        throw UsageError("--vary plays its own variants of --economy: it takes no --baseline");
    // The result is dropped; parsing here only reports a malformed value early. ChooseEconomies
    // parses it again for the variants.
    if (!options.vary.empty()) ParseVary(options.vary);
    if (options.runs == 0) throw UsageError("--runs must be 1 or more");
    if (options.strategies.empty()) throw UsageError("--strategies needs at least one name");
    for (const std::string& name : options.strategies) {
        // The bot is made only to test the name: a null result means that the name is unknown.
        if (Bot::Make(name, 1)) continue;
        std::string names;
        for (const std::string& known : Bot::Names()) names += (names.empty() ? "" : ", ") + known;
        throw UsageError("unknown strategy '" + name + "' for --strategies (one of: " + names + ")");
    }
    // A set drops repeats, so a smaller size means a duplicate. Playing one twice would give two
    // games with the same economy, strategy and seed.
    std::set<std::string> unique(options.strategies.begin(), options.strategies.end());
    if (unique.size() != options.strategies.size()) throw UsageError("--strategies names a strategy twice");
    // The same rule as `tamber run`: every frame plays its whole step.
    options.dt = FrameStep::Step(dt);
    // The frame count is not needed here; the call is made for its check of the hours, with the
    // flag's name passed for the message.
    FrameStep::Frames(options.hours * 3600, options.dt, "--hours");
    // Compared with the step after FrameStep::Step has settled it, not with the number that was
    // typed.
    if (options.sample < options.dt) throw UsageError("--sample must be at least one step (--dt)");
    if (!options.consent.empty() && options.consent != "yes" && options.consent != "no" && options.consent != "error")
        throw UsageError("--consent must be yes, no or error, not '" + options.consent + "'");
    if (options.runs > 1000000) throw UsageError("--runs must be at most 1000000");
    return options;
}

namespace {

/// The economies to play, by label in playing order, with setup.json's description of each.
struct Economies {
    // Kept beside the map because a map orders by label, while the games follow the order in which
    // the economies were added.
    std::vector<std::string> labels;
    std::map<std::string, SimEconomy> files;
    engine::json::Value described = engine::json::Value::MakeArray();
    engine::json::Value sweep;  ///< {path, values, labels}, or null

    void Add(const std::string& label, SimEconomy economy, const SimEconomyBuilder& builder,
             const std::string& file) {
        engine::json::Value entry = engine::json::Value::MakeObject();
        entry.Add("label", engine::json::Value::String(label));
        entry.Add("file", engine::json::Value::String(file));
        // Has to come before the economy is moved into files below, which leaves it empty.
        entry.Add("changes", builder.Changes(economy));
        described.Push(std::move(entry));
        labels.push_back(label);
        // Labels must be distinct: a repeated one would overwrite the earlier economy here while
        // labels still listed both.
        files[label] = std::move(economy);
    }
};

// Gives either the variants of one economy, or the economy alone, or the baseline followed by it.
// The baseline argument is written only when --baseline was given.
Economies ChooseEconomies(const SimOptions& options, const SimEconomyBuilder& builder,
                          const std::string& shippedPath, std::string& baseline) {
    Economies out;
    std::string economyPath = options.economy.empty() ? shippedPath : options.economy;
    std::string economyLabel = EconomyLabel(economyPath);
    SimEconomy economy = builder.FromFile(economyPath);
    std::string file = fs::path(economyPath).filename().string();
    if (!options.vary.empty()) {
        std::vector<SimVariant> variants = ParseVary(options.vary);
        engine::json::Value values = engine::json::Value::MakeArray(),
                            labels = engine::json::Value::MakeArray();
        for (const SimVariant& v : variants) {
            // Each variant is patched from the same loaded economy, so the changes do not add up
            // from one to the next.
            out.Add(v.label, builder.Patched(economy, v.patch, "--vary " + v.label), builder, file);
            values.Push(engine::json::Value::Number(v.value));
            labels.Push(engine::json::Value::String(v.label));
        }
        out.sweep = engine::json::Value::MakeObject();
        // The path is the part of --vary before the equals sign; an x right after that sign marks
        // the values as factors.
        out.sweep.Add("path", engine::json::Value::String(options.vary.substr(0, options.vary.find('='))));
        out.sweep.Add("factors", engine::json::Value::Bool(options.vary.find("=x") != std::string::npos));
        out.sweep.Add("values", std::move(values));
        out.sweep.Add("labels", std::move(labels));
        return out;
    }
    if (!options.baseline.empty()) {
        baseline = EconomyLabel(options.baseline);
        // Files of the same name in two folders would share a label, and one would replace the
        // other in the map. Comparing old/GameData.json with new/GameData.json therefore plays
        // "baseline" and "economy".
        if (baseline == economyLabel) {
            baseline = "baseline";
            economyLabel = "economy";
        }
        out.Add(baseline, builder.FromFile(options.baseline), builder,
                fs::path(options.baseline).filename().string());
    }
    out.Add(economyLabel, std::move(economy), builder, file);
    return out;
}

/// The command that plays these games again, seeds aside (the page adds the range it holds):
/// files by name, as a sweep's tasks and one run name them alike.
std::string CanonicalCommand(const SimOptions& options) {
    // Strategies, hours, step and sample are always written out, so the command does not depend on
    // their defaults. The flags tested below appear only when they were given or differ from the
    // default.
    std::string line = "tamber sim";
    auto flag = [&line](const std::string& name, const std::string& value) {
        line += " " + name + " " + value;
    };
    if (!options.economy.empty()) flag("--economy", fs::path(options.economy).filename().string());
    if (!options.baseline.empty()) flag("--baseline", fs::path(options.baseline).filename().string());
    std::string strategies;
    for (const std::string& s : options.strategies) strategies += (strategies.empty() ? "" : ",") + s;
    flag("--strategies", strategies);
    flag("--hours", engine::json::FormatDouble(options.hours));
    flag("--dt", engine::json::FormatFloat(options.dt));
    flag("--sample", engine::json::FormatDouble(options.sample));
    if (!options.consent.empty()) flag("--consent", options.consent);
    if (options.ads != "default") flag("--ads", options.ads);
    if (!options.vary.empty()) flag("--vary", options.vary);
    if (!options.target.empty()) flag("--target", fs::path(options.target).filename().string());
    return line;
}

// Clang is tested first because it defines __GNUC__ as well. The second half goes by NDEBUG, the
// macro that switches assert off.
std::string BuildName() {
    std::string compiler =
#if defined(__clang__)
        "clang " __clang_version__;
#elif defined(__GNUC__)
        "g++ " __VERSION__;
#else
        "unknown compiler";
#endif
#if defined(NDEBUG)
    return compiler + ", optimised";
#else
    return compiler + ", debug checks";
#endif
}

}  // namespace

int SimCommand(const std::vector<std::string>& args, CommandContext& context) {
    SimOptions options = SimOptions::Parse(args);
    // Read before any game is played, so a missing template is reported at once and not after a
    // long run.
    std::string reportTemplate = ReadReportTemplate(context.executablePath);
    if (!options.reportOnly.empty()) return ReportOnly(options, reportTemplate, context);

    std::string assetsDir = DataFolder::AssetsFolder(options.assetsDir, context.executablePath);
    AssetSource assets = DataFolder::FolderAssets(assetsDir);
    // Looked up here so that a misspelt profile is a usage error instead of a failure inside the
    // first game.
    if (!assets("services/ads/" + options.ads + ".json"))
        throw UsageError("no ad profile '" + options.ads + "' for --ads");
    SimEconomyBuilder builder(assets);

    SimTables tables;
    Economies economies = ChooseEconomies(options, builder, assetsDir + "/GameData.json", tables.baseline);
    if (!options.target.empty())
        tables.target = ParseTarget(ReadText(options.target, "the target file"), options.target);
    // Comes after the economies and the target have been read, so an error in those creates no
    // folder.
    PrepareOut(options.out);

    SimSetup setup;
    setup.assets = assets;
    setup.seconds = options.hours * 3600;
    setup.dt = options.dt;
    setup.sample = options.sample;
    setup.ads = options.ads;
    setup.consent = options.consent;
    if (!options.fromSave.empty()) setup.fromSave = SavedStart(options.fromSave, assets);
    std::vector<SimGameId> ids;
    // Each pair of economy and strategy gets the same seeds, so the pairs can be compared like
    // with like. Two economies, three strategies and 10 runs make 60 games.
    for (const std::string& economy : economies.labels)
        for (const std::string& strategy : options.strategies)
            for (uint64_t i = 0; i < options.runs; i++)
                ids.push_back({economy, strategy, options.firstSeed + i});

    // hardware_concurrency may return 0 when it does not know, so the default is at least one
    // thread.
    unsigned jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // More threads than games would have nothing to do: 6 games on 16 cores use 6 threads.
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, ids.size()));
    // Taken now because ids is moved into the pool below.
    const size_t total = ids.size();
    const double totalGameSeconds = setup.seconds * static_cast<double>(total);
    // Sampled before the workers start, so it shows what else the machine was doing.
    const double loadBefore = LoadAverage();
    auto started = std::chrono::steady_clock::now();
    auto wall = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    SimPool pool(setup, std::move(ids), economies.files);
    // Called on this thread by Run, so drawing needs no lock.
    pool.Run(jobs, context.stopRequested, [&](size_t done, double gameSeconds) {
        if (!options.quiet) DrawProgress(context.err, done, total, gameSeconds, totalGameSeconds, wall());
    });
    // Ends the line that was redrawn in place, so later output starts on a new one.
    if (!options.quiet) context.err << '\n';
    // Read before the tables are built, so the time covers the games and not the writing.
    double seconds = wall();
    tables.games = pool.TakeFinished();
    // Returning here leaves the tables of an earlier run in the folder instead of replacing them
    // with empty ones.
    if (pool.Stopped() && tables.games.empty()) {
        context.err << "tamber: sim stopped before any game ended; nothing written\n";
        return kExitFailure;
    }
    tables.seconds = setup.seconds;
    tables.sample = setup.sample;
    tables.dt = setup.dt;
    tables.setup = engine::json::Value::MakeObject();
    tables.setup.Add("command", engine::json::Value::String(CanonicalCommand(options)));
    tables.setup.Add("build", engine::json::Value::String(BuildName()));
    tables.setup.Add("economies", std::move(economies.described));
    tables.setup.Add("sweep", std::move(economies.sweep));
    engine::json::Value target = engine::json::Value::MakeArray();
    for (const SimTarget& t : tables.target) {
        engine::json::Value entry = engine::json::Value::MakeObject();
        entry.Add("milestone", engine::json::Value::String(t.milestone));
        entry.Add("by", engine::json::Value::Number(t.by));
        target.Push(std::move(entry));
    }
    tables.setup.Add("target", std::move(target));
    // A stopped run keeps its finished games; the page and summary.json say the run is partial.
    tables.setup.Add("partial", engine::json::Value::Bool(pool.Stopped()));
    tables.Sort();
    WriteOutputs(options.out, tables, reportTemplate);
    // Written after the other files, with the timings that differ from run to run.
    WriteFileAtomically((fs::path(options.out) / "run.json").string(),
                        RunJson(tables, seconds, jobs, loadBefore));
    double played = 0;
    for (const SimGameResult& g : tables.games) played += g.played;
    char line[200];
    // The last number is game time over wall time: 36000 seconds played in 10 are 3600x.
    std::snprintf(line, sizeof line,
                  "sim: %zu games, %.1f game hours in %.1f s on %u threads: %.0fx real time\n",
                  tables.games.size(), played / 3600, seconds, jobs, seconds > 0 ? played / seconds : 0.0);
    context.out << line << "sim: wrote " << options.out << "\n";
    // The tables are on disk by now, yet the exit code is a failure so that a script does not take
    // a partial run for a whole one. The watch report is skipped.
    if (pool.Stopped()) {
        context.err << "tamber: sim stopped: kept the " << tables.games.size() << " of " << total
                    << " games that ended, marked partial\n";
        return kExitFailure;
    }
    bool clean = ReportWatch(tables.games, context.out);
    // Faults the watch found are printed in either case; they change the exit code only with
    // --strict.
    return options.strict && !clean ? kExitFailure : kExitOk;
}

}  // namespace app
