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
#include "app/native/SimGame.h"
#include "app/native/SimReport.h"
#include "app/native/SimTables.h"
#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"

namespace app {

namespace fs = std::filesystem;

namespace {

/// Lists beyond which play never reads: floor 20 is bought at CostNewFloor[19], and the
/// kick-style button reads indices 0 to 3.
constexpr size_t kFloorPrices = 20;
constexpr size_t kKickStylePrices = 4;

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

std::string ReadText(const std::string& path, const char* what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(std::string("cannot read ") + what + " " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// "first-last" or one seed.
std::pair<uint64_t, uint64_t> SeedRange(const std::string& text) {
    size_t dash = text.find('-');
    auto number = [&](const std::string& part) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 18)
            throw UsageError("--seeds needs A-B with whole numbers, not '" + text + "'");
        return static_cast<uint64_t>(std::stoull(part));
    };
    uint64_t first = number(text.substr(0, dash));
    uint64_t last = dash == std::string::npos ? first : number(text.substr(dash + 1));
    if (last < first) throw UsageError("--seeds " + text + " ends before it begins");
    return {first, last};
}

// --- economies -----------------------------------------------------------------------------

std::set<std::string> RecordFields() {
    std::set<std::string> names;
    std::apply([&](const auto&... field) { (names.insert(std::string(field.name)), ...); }, Tamber::GameData::JsonFields());
    return names;
}

/// The record a game of this economy starts from: the shipped record with the file's tables
/// over it. The file is a whole record (as `tamber author` writes it) or a patch naming only
/// the tables it changes; a list in it replaces the whole list.
std::string EconomyRecord(const std::string& path, const std::string& shipped) {
    std::string text = ReadText(path, "the economy file");
    std::string error;
    std::optional<engine::json::Value> value = engine::json::Parse(text, &error);
    if (!value) throw std::runtime_error(path + " is not a record: " + error);
    if (!value->IsObject()) throw std::runtime_error(path + " is not a record: a JSON object of the record's fields is expected");
    std::set<std::string> fields = RecordFields();
    size_t named = 0;
    for (const auto& [key, member] : value->AsMembers()) {
        if (!fields.count(key)) throw std::runtime_error(path + ": '" + key + "' is not a field of the game record");
        named++;
    }
    if (named == 0) throw std::runtime_error(path + " is not a record: it names no field of the game record");
    Tamber::GameData record;
    if (!engine::json::Overwrite(shipped, record, &error)) throw std::runtime_error("the shipped record is unreadable: " + error);
    if (!engine::json::Overwrite(text, record, &error)) throw std::runtime_error(path + " is not a record: " + error);
    if (!Tamber::SaveManager::IsPlayable(record))
        throw std::runtime_error(path + ": a table is too short for play (each juggler-level list needs 5 entries, floors 21, "
                                        "and no cost list may be empty)");
    if (record.CostNewFloor.size() < kFloorPrices)
        throw std::runtime_error(path + ": CostNewFloor has " + std::to_string(record.CostNewFloor.size()) +
                                 " prices; floor 20 needs " + std::to_string(kFloorPrices));
    if (record.CostAddKickStyle.size() < kKickStylePrices)
        throw std::runtime_error(path + ": CostAddKickStyle has " + std::to_string(record.CostAddKickStyle.size()) +
                                 " prices; the kick-style button needs " + std::to_string(kKickStylePrices));
    return engine::json::ToJson(record);
}

/// A label for the tables: the file's name without its extension, in characters a CSV cell
/// and a chart legend take as they are.
std::string EconomyLabel(const std::string& path) {
    std::string stem = fs::path(path).stem().string();
    std::string label;
    for (char c : stem) label += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return label.empty() ? "economy" : label;
}

// --- output folder -------------------------------------------------------------------------

void PrepareOut(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (!fs::is_directory(dir)) throw std::runtime_error("cannot create the output folder " + dir);
    fs::path probe = fs::path(dir) / ".tamber-sim-probe";
    {
        std::ofstream file(probe);
        if (!file || !(file << "probe") || !file.flush()) {
            fs::remove(probe, error);
            throw std::runtime_error("cannot write in the output folder " + dir);
        }
    }
    fs::remove(probe, error);
}

/// Writes every output; each file appears whole or not at all.
void WriteOutputs(const std::string& dir, const SimTables& tables, const std::string& reportTemplate) {
    std::string summary = engine::json::Dump(tables.Summary()) + "\n";
    std::string report = SimReport(reportTemplate, tables.ReportData());
    WriteFileAtomically((fs::path(dir) / "series.csv").string(), tables.SeriesCsv());
    WriteFileAtomically((fs::path(dir) / "milestones.csv").string(), tables.MilestonesCsv());
    WriteFileAtomically((fs::path(dir) / "games.csv").string(), tables.GamesCsv());
    WriteFileAtomically((fs::path(dir) / "summary.json").string(), summary);
    WriteFileAtomically((fs::path(dir) / "report.html").string(), report);
}

// --- the games -----------------------------------------------------------------------------

/// Games handed to worker threads one at a time; results land at the game's own index, so the
/// tables do not depend on the number of threads.
class SimPool {
public:
    SimPool(const SimSetup& setup, std::vector<SimGameSpec> specs, std::map<std::string, std::string> records)
        : setup_(setup), specs_(std::move(specs)), records_(std::move(records)), results_(specs_.size()) {}

    /// Plays every game on `jobs` threads; `progress` is called on this thread about four times a second.
    void Run(unsigned jobs, const std::function<bool()>& stopRequested, const std::function<void(size_t, double)>& progress) {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < jobs; i++) workers.emplace_back([this] { Work(); });
        while (done_ < specs_.size() && !failed_) {
            if (stopRequested && stopRequested()) stop_ = true;
            if (stop_) break;
            progress(done_, static_cast<double>(frames_.load()) * static_cast<double>(setup_.dt));
            // Woken early by the last game: a short sweep should not wait out a progress tick.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_ >= specs_.size() || failed_; });
        }
        for (std::thread& t : workers) t.join();
        progress(done_, static_cast<double>(frames_.load()) * static_cast<double>(setup_.dt));
        if (error_) std::rethrow_exception(error_);
    }

    /// True when a stop request ended the games early.
    bool Stopped() const { return stop_; }
    std::vector<SimGameResult> TakeResults() { return std::move(results_); }

private:
    void Work() {
        // Frames are counted in batches: one shared counter touched every frame would be contended.
        constexpr int64_t kBatch = 1024;
        while (!stop_ && !failed_) {
            size_t i = next_++;
            if (i >= specs_.size()) return;
            int64_t frames = 0;
            auto stop = [&] {
                if (++frames % kBatch == 0) frames_ += kBatch;
                return stop_.load(std::memory_order_relaxed);
            };
            try {
                results_[i] = PlaySimGame(setup_, specs_[i], records_.at(specs_[i].economy), stop);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!error_) error_ = std::current_exception();
                // The others stop too: their tables would not be written.
                failed_ = true;
                stop_ = true;
                wake_.notify_all();
                return;
            }
            frames_ += frames % kBatch;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_++;
            }
            wake_.notify_all();
        }
    }

    const SimSetup& setup_;
    std::vector<SimGameSpec> specs_;
    std::map<std::string, std::string> records_;
    std::vector<SimGameResult> results_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<int64_t> frames_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a game ended or failed
    std::exception_ptr error_;
};

std::string Clock(double seconds) {
    char text[32];
    auto s = static_cast<long long>(std::max(0.0, seconds));
    if (s >= 3600) std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
    else std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
    return text;
}

/// One line redrawn in place: "[#####.....] 12/48 games  310 game h/s  1m05s left".
void DrawProgress(std::ostream& err, size_t done, size_t total, double gameSeconds, double totalGameSeconds, double wall) {
    constexpr int kWidth = 30;
    // Away time is not played, so games of casual players finish ahead of their game seconds.
    double fraction = totalGameSeconds > 0 ? std::min(1.0, gameSeconds / totalGameSeconds) : 1.0;
    fraction = std::max(fraction, static_cast<double>(done) / static_cast<double>(total));
    int filled = static_cast<int>(fraction * kWidth);
    double rate = wall > 0 ? gameSeconds / wall : 0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar += std::string(static_cast<size_t>(kWidth - filled), '.');
    char text[160];
    double left = rate > 0 && fraction > 0 ? wall * (1 - fraction) / fraction : 0;
    std::snprintf(text, sizeof text, "\r[%s] %zu/%zu games  %.2f game h/s (%.0fx)  %s left ", bar.c_str(), done, total,
                  rate / 3600, rate, fraction > 0 ? Clock(left).c_str() : "?");
    err << text << std::flush;
}

int ReportOnly(const SimOptions& options, const std::string& reportTemplate, CommandContext& context) {
    fs::path dir(options.reportOnly);
    auto read = [&](const char* name) { return ReadText((dir / name).string(), "the table"); };
    SimTables tables = SimTables::Read(read("series.csv"), read("milestones.csv"), read("games.csv"));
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
        stalled += g.watch.stalls > 0;
        violated += g.watch.violations > 0;
    }
    out << "sim: watch: " << stalled << " of " << games.size() << " games stalled, " << violated
        << " broke an invariant\n";
    for (size_t i = 0; i < faulty.size() && i < kListed; i++) {
        const SimGameResult& g = *faulty[i];
        const std::optional<WatchFinding>& first = g.watch.firstStall ? g.watch.firstStall : g.watch.firstViolation;
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", first->at);
        out << "sim:   " << g.spec.economy << " " << g.spec.strategy << " seed " << g.spec.seed << ": " << first->what
            << " at " << at << " s played (" << first->state << ")\n";
    }
    if (faulty.size() > kListed) out << "sim:   and " << faulty.size() - kListed << " more\n";
    return faulty.empty();
}

}  // namespace

SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
    SimOptions options;
    CommandLine line("sim", args);
    bool runsGiven = false, seedsGiven = false;
    double dt = 1.0 / 60.0;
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
            options.runs = last - first + 1;
            seedsGiven = true;
        } else if (*flag == "--hours") options.hours = line.Seconds(true);
        else if (*flag == "--dt") dt = line.Seconds(true);
        else if (*flag == "--sample") options.sample = line.Seconds(true);
        else if (*flag == "--consent") options.consent = line.Value();
        else if (*flag == "--ads") options.ads = line.Value();
        else if (*flag == "--jobs") options.jobs = static_cast<unsigned>(std::min<uint64_t>(line.Unsigned(), 4096));
        else if (*flag == "--out") options.out = line.Value();
        else if (*flag == "--assets") options.assetsDir = line.Value();
        else if (*flag == "--report-only") options.reportOnly = line.Value();
        else if (*flag == "--quiet") options.quiet = true;
        else if (*flag == "--strict") options.strict = true;
        else line.RejectFlag();
    }
    if (!options.reportOnly.empty()) {
        if (options.reportOnly.empty()) throw UsageError("--report-only needs a folder");
        return options;
    }
    if (options.out.empty()) throw UsageError("sim needs --out DIR (see tamber --help)");
    if (runsGiven && seedsGiven) throw UsageError("--runs and --seeds both choose the seeds: give one");
    if (options.runs == 0) throw UsageError("--runs must be 1 or more");
    if (options.strategies.empty()) throw UsageError("--strategies needs at least one name");
    for (const std::string& name : options.strategies) {
        if (Bot::Make(name, 1)) continue;
        std::string names;
        for (const std::string& known : Bot::Names()) names += (names.empty() ? "" : ", ") + known;
        throw UsageError("unknown strategy '" + name + "' for --strategies (one of: " + names + ")");
    }
    std::set<std::string> unique(options.strategies.begin(), options.strategies.end());
    if (unique.size() != options.strategies.size()) throw UsageError("--strategies names a strategy twice");
    // The same rule as `tamber run`: every frame plays its whole step.
    options.dt = FrameStep::Step(dt);
    FrameStep::Frames(options.hours * 3600, options.dt, "--hours");
    if (options.sample < options.dt) throw UsageError("--sample must be at least one step (--dt)");
    if (!options.consent.empty() && options.consent != "yes" && options.consent != "no" && options.consent != "error")
        throw UsageError("--consent must be yes, no or error, not '" + options.consent + "'");
    if (options.runs > 1000000) throw UsageError("--runs must be at most 1000000");
    return options;
}

int SimCommand(const std::vector<std::string>& args, CommandContext& context) {
    SimOptions options = SimOptions::Parse(args);
    std::string reportTemplate = ReadReportTemplate(context.executablePath);
    if (!options.reportOnly.empty()) return ReportOnly(options, reportTemplate, context);

    std::string assetsDir = DataFolder::AssetsFolder(options.assetsDir, context.executablePath);
    AssetSource assets = DataFolder::FolderAssets(assetsDir);
    std::optional<std::string> shipped = assets("GameData.json");
    if (!shipped) throw std::runtime_error("the shipped record " + assetsDir + "/GameData.json is missing");
    if (!assets("services/ads/" + options.ads + ".json")) throw UsageError("no ad profile '" + options.ads + "' for --ads");

    SimTables tables;
    std::map<std::string, std::string> records;
    std::vector<std::string> economies;
    std::string economyPath = options.economy.empty() ? assetsDir + "/GameData.json" : options.economy;
    std::string economyLabel = EconomyLabel(economyPath);
    if (!options.baseline.empty()) {
        tables.baseline = EconomyLabel(options.baseline);
        if (tables.baseline == economyLabel) {
            tables.baseline = "baseline";
            economyLabel = "economy";
        }
        records[tables.baseline] = EconomyRecord(options.baseline, *shipped);
        economies.push_back(tables.baseline);
    }
    records[economyLabel] = EconomyRecord(economyPath, *shipped);
    economies.push_back(economyLabel);
    PrepareOut(options.out);

    SimSetup setup;
    setup.assets = assets;
    setup.seconds = options.hours * 3600;
    setup.dt = options.dt;
    setup.sample = options.sample;
    setup.ads = options.ads;
    setup.consent = options.consent;
    std::vector<SimGameSpec> specs;
    for (const std::string& economy : economies)
        for (const std::string& strategy : options.strategies)
            for (uint64_t i = 0; i < options.runs; i++) specs.push_back({economy, strategy, options.firstSeed + i});

    unsigned jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, specs.size()));
    const size_t total = specs.size();
    const double totalGameSeconds = setup.seconds * static_cast<double>(total);
    auto started = std::chrono::steady_clock::now();
    auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    SimPool pool(setup, std::move(specs), records);
    pool.Run(jobs, context.stopRequested, [&](size_t done, double gameSeconds) {
        if (!options.quiet) DrawProgress(context.err, done, total, gameSeconds, totalGameSeconds, wall());
    });
    if (!options.quiet) context.err << '\n';
    if (pool.Stopped()) {
        context.err << "tamber: sim stopped before its games ended; nothing written\n";
        return kExitFailure;
    }
    double seconds = wall();
    tables.games = pool.TakeResults();
    tables.seconds = setup.seconds;
    tables.sample = setup.sample;
    tables.dt = setup.dt;
    tables.Sort();
    WriteOutputs(options.out, tables, reportTemplate);
    double played = 0;
    for (const SimGameResult& g : tables.games) played += g.played;
    char line[200];
    std::snprintf(line, sizeof line, "sim: %zu games, %.1f game hours in %.1f s on %u threads: %.0fx real time\n", total,
                  played / 3600, seconds, jobs, seconds > 0 ? played / seconds : 0.0);
    context.out << line << "sim: wrote " << options.out << "\n";
    bool clean = ReportWatch(tables.games, context.out);
    return options.strict && !clean ? kExitFailure : kExitOk;
}

}  // namespace app
