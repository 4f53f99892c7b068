#include "app/native/RunCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/GameWatch.h"
#include "app/StatusLine.h"
#include "app/native/DataFolder.h"
#include "app/native/FrameStep.h"
#include "app/StandInServices.h"
#include "platform/native/JsonLinesEventLog.h"
#include "platform/native/NativeAppLifecycle.h"
#include "platform/native/NativeReachability.h"
#include "platform/native/SqliteStorage.h"
#include "platform/standin/StandInConsent.h"
#include "store/PlayerPrefsPro.h"

namespace app {

namespace {

const char* SeverityTag(engine::LogSeverity severity) {
    switch (severity) {
        case engine::LogSeverity::Info: return "[info] ";
        case engine::LogSeverity::Warning: return "[warning] ";
        case engine::LogSeverity::Error: return "[error] ";
    }
    return "";
}

constexpr int64_t kFramesPerReachabilityPoll = 60;

/// A run whose last save failed printed money that was never stored: say so, and fail.
int SaveExitStatus(std::ostream& err) {
    PlayerPrefsPro::SaveHealth health = PlayerPrefsPro::Health();
    if (!health.lastFailed) return kExitOk;
    err << "[error] the last save of the run failed: ";
    if (health.lastSavedAt) err << "progress after game second " << *health.lastSavedAt << " is not stored\n";
    else err << "nothing of this run is stored\n";
    return kExitFailure;
}

/// The start-up window of a run: from booting the game to the end of its first frame, when the
/// game scene has opened and its jugglers stand.
class StartupPhase {
public:
    explicit StartupPhase(const CommandContext& context) : hook_(context.startingUp) {
        if (hook_) hook_(true);
    }
    ~StartupPhase() { End(); }
    StartupPhase(const StartupPhase&) = delete;
    StartupPhase& operator=(const StartupPhase&) = delete;
    void End() {
        if (hook_) hook_(false);
        hook_ = nullptr;
    }

private:
    std::function<void(bool)> hook_;
};

/// Ends the game the way a phone ends an app the player leaves: pause, then quit, each
/// delivered in a frame of no time, then the last flush of the store.
void EndLikeAnApp(Game& game) {
    engine::Runtime& rt = game.runtime();
    rt.QueuePause(true);
    game.Step(0);
    rt.QueueQuit();
    game.Step(0);
    // Save ends in the storage's flush and records whether it held.
    PlayerPrefsPro::Save();
}

/// Warns when an earlier run's consent holds over the answer asked for: the consent client
/// keeps an Obtained decision and shows no form, as the real one does.
void WarnOfStoredConsent(const platform::StandInConsent& consent, const RunOptions& options, std::ostream& err) {
    if (options.consent.empty() || options.consent == "yes" || options.consent == "error") return;
    if (consent.StoredStatus() != platform::ConsentStatus::Obtained) return;
    err << "tamber: --consent " << options.consent
        << " does not hold: an earlier run on this data folder gave consent, which the consent client keeps"
           " without showing the form; add --reset-consent to ask again\n";
}

engine::json::Value FindingValue(const std::optional<WatchFinding>& finding) {
    using engine::json::Value;
    if (!finding) return Value();
    return Value::MakeObject({{"at", Value::Number(std::round(finding->at * 1000) / 1000)},
                              {"what", Value::String(finding->what)},
                              {"state", Value::String(finding->state)}});
}

/// The watch's counts, and the first of each with its time and the game's state then (null
/// while there is none).
void AddWatchFields(StatusLine& status, const GameWatch& watch) {
    using engine::json::Value;
    status.Add("stalls", [&watch](const StatusContext&) { return Value::Integer(watch.Report().stalls); });
    status.Add("violations", [&watch](const StatusContext&) { return Value::Integer(watch.Report().violations); });
    status.Add("firstStall", [&watch](const StatusContext&) { return FindingValue(watch.Report().firstStall); });
    status.Add("firstViolation", [&watch](const StatusContext&) { return FindingValue(watch.Report().firstViolation); });
}

}  // namespace

RunOptions RunOptions::Parse(const std::vector<std::string>& args) {
    RunOptions options;
    double dt = options.dt;
    CommandLine line("run", args);
    while (std::optional<std::string> flag = line.NextFlag()) {
        if (*flag == "--data") options.dataDir = line.Value();
        else if (*flag == "--assets") options.assetsDir = line.Value();
        else if (*flag == "--seconds") options.seconds = line.Seconds(false);
        else if (*flag == "--dt") dt = line.Seconds(true);
        else if (*flag == "--seed") options.seed = line.Unsigned();
        else if (*flag == "--status-every") options.statusEvery = line.Seconds(true);
        else if (*flag == "--verbose") {
            line.Switch();
            options.verbose = true;
        }
        else if (*flag == "--bot") options.bot = line.Value();
        else if (*flag == "--ads") options.ads = line.Value();
        else if (*flag == "--offline") {
            line.Switch();
            options.offline = true;
        }
        else if (*flag == "--consent") options.consent = line.Value();
        else if (*flag == "--reset-consent") {
            line.Switch();
            options.resetConsent = true;
        }
        else if (*flag == "--strict") {
            line.Switch();
            options.strict = true;
        }
        else line.RejectFlag();
    }
    if (options.seconds < 0) throw UsageError("run needs --seconds N (see tamber --help)");
    options.dt = FrameStep::Step(dt);
    options.frames = FrameStep::Frames(options.seconds, options.dt);
    if (options.statusEvery > 0)
        options.framesPerStatus = std::max<int64_t>(1, FrameStep::Frames(options.statusEvery, options.dt, "--status-every"));
    if (!options.bot.empty() && !Bot::Make(options.bot, options.seed)) {
        std::string names;
        for (const std::string& name : Bot::Names()) names += (names.empty() ? "" : ", ") + name;
        throw UsageError("unknown bot '" + options.bot + "' for --bot (one of: " + names + ")");
    }
    if (!options.consent.empty() && options.consent != "yes" && options.consent != "no" && options.consent != "error")
        throw UsageError("--consent must be yes, no or error, not '" + options.consent + "'");
    return options;
}

int RunCommand(const std::vector<std::string>& args, CommandContext& context) {
    RunOptions options = RunOptions::Parse(args);
    std::string assetsDir = DataFolder::ExistingAssetsFolder(options.assetsDir, context.executablePath);
    std::string dataDir = DataFolder::Choose(options.dataDir);
    DataFolder::Prepare(dataDir);
    DataFolder::Lock lock(dataDir);
    auto storage = std::make_shared<platform::SqliteStorage>(
        DataFolder::PrefsPath(dataDir), [&context](const std::string& warning) { context.err << "[warning] " << warning << '\n'; });

    GameOptions gameOptions;
    gameOptions.seed = options.seed;
    std::ostream& err = context.err;
    bool verbose = options.verbose;
    gameOptions.logSink = [&err](const engine::LogLine& line) { err << SeverityTag(line.severity) << line.text << '\n'; };
    // Information lines nobody asked for are never formatted.
    gameOptions.logSinkLeast = verbose ? engine::LogSeverity::Info : engine::LogSeverity::Warning;
    AssetSource assets = DataFolder::FolderAssets(assetsDir);
    auto events = std::make_shared<platform::JsonLinesEventLog>(platform::JsonLinesEventLog::PathIn(dataDir));
    std::shared_ptr<platform::NativeReachability> reachability;
    auto lifecycle = std::make_shared<platform::NativeAppLifecycle>();
    gameOptions.installServices = [&](engine::Runtime& rt) {
        reachability = std::make_shared<platform::NativeReachability>(
            [&rt](std::function<void()> notification) { rt.Post(std::move(notification)); });
        if (options.offline) reachability->Force(false);
        rt.SetService<platform::Reachability>(reachability);
        rt.SetService<platform::AppLifecycle>(lifecycle);
        StandInChoices choices;
        choices.adProfile = options.ads;
        // "yes" is a consent given: the form shows and the player agrees.
        if (options.consent == "yes") choices.consentMode = "required";
        else if (!options.consent.empty()) choices.consentMode = options.consent;
        StandIns installed;
        try {
            installed = InstallStandIns(rt, assets, events, choices);
        } catch (const std::invalid_argument& e) {
            throw UsageError(std::string(e.what()) + " for --ads");
        }
        if (options.resetConsent) installed.consent->Reset();
        else WarnOfStoredConsent(*installed.consent, options, err);
    };
    StartupPhase startup(context);
    Game game(storage, assets, gameOptions);
    // Nothing here reads the kept lines: the sink has them.
    game.runtime().log().SetCapacity(0);
    std::unique_ptr<Bot> bot = options.bot.empty() ? nullptr : Bot::Make(options.bot, options.seed);

    GameWatch watch(options.bot);
    StatusLine status = StatusLine::Standard();
    AddWatchFields(status, watch);
    auto started = std::chrono::steady_clock::now();
    auto wallSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    const int64_t frames = options.frames;
    int exitStatus = kExitOk;
    for (int64_t frame = 1; frame <= frames; frame++) {
        if (context.stopRequested && context.stopRequested()) break;
        if (bot) bot->Act(game.runtime());
        game.Step(options.dt);
        watch.AfterFrame(game, static_cast<double>(frame) * options.dt);
        if (frame == 1) startup.End();
        // A player who leaves the game is not played: the run goes on with the next session.
        if (bot) bot->LeaveAfterFrame(game.runtime());
        // The network is looked at about once a second of play, as a phone's listener would hear it.
        if (frame % kFramesPerReachabilityPoll == 0) reachability->Poll();
        if (lifecycle->CloseRequested()) {
            context.err << lifecycle->Message() << '\n';
            exitStatus = lifecycle->ExitStatus();
            break;
        }
        if (options.framesPerStatus > 0 && frame % options.framesPerStatus == 0 && frame != frames)
            context.out << status.Render(game, wallSeconds()) << std::endl;
    }
    startup.End();
    // The line reports the play; the frames that end the app come after it.
    std::string last = status.Render(game, wallSeconds());
    EndLikeAnApp(game);
    context.out << last << std::endl;
    if (exitStatus != kExitOk) return exitStatus;
    if (options.strict && !watch.Report().Clean()) {
        context.err << "[error] the game watch found " << watch.Report().stalls << " stalls and "
                    << watch.Report().violations << " violations\n";
        return kExitFailure;
    }
    return SaveExitStatus(context.err);
}

}  // namespace app
