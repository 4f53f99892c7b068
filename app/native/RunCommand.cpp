#include "app/native/RunCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/StatusLine.h"
#include "app/native/DataFolder.h"
#include "app/StandInServices.h"
#include "platform/native/JsonLinesEventLog.h"
#include "platform/native/NativeAppLifecycle.h"
#include "platform/native/NativeReachability.h"
#include "platform/native/SqliteStorage.h"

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

/// Frames in `seconds` of game time at step `dt`; rounded, so 2 s at 1/60 s are 120 frames.
int64_t FramesIn(double seconds, float dt) { return std::llround(seconds / static_cast<double>(dt)); }

constexpr int64_t kFramesPerReachabilityPoll = 60;

}  // namespace

RunOptions RunOptions::Parse(const std::vector<std::string>& args) {
    RunOptions options;
    CommandLine line("run", args);
    while (std::optional<std::string> flag = line.NextFlag()) {
        if (*flag == "--data") options.dataDir = line.Value();
        else if (*flag == "--assets") options.assetsDir = line.Value();
        else if (*flag == "--seconds") options.seconds = line.Seconds(false);
        else if (*flag == "--dt") options.dt = static_cast<float>(line.Seconds(true));
        else if (*flag == "--seed") options.seed = line.Unsigned();
        else if (*flag == "--status-every") options.statusEvery = line.Seconds(true);
        else if (*flag == "--verbose") options.verbose = true;
        else if (*flag == "--bot") options.bot = line.Value();
        else if (*flag == "--ads") options.ads = line.Value();
        else if (*flag == "--offline") options.offline = true;
        else if (*flag == "--consent") options.consent = line.Value();
        else line.RejectFlag();
    }
    if (options.seconds < 0) throw UsageError("run needs --seconds N (see tamber --help)");
    if (!(options.dt > 0)) throw UsageError("--dt is too small for a 32-bit float step");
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
    std::string dataDir = DataFolder::Choose(options.dataDir);
    DataFolder::Prepare(dataDir);
    auto storage = std::make_shared<platform::SqliteStorage>(DataFolder::PrefsPath(dataDir));

    GameOptions gameOptions;
    gameOptions.seed = options.seed;
    std::ostream& err = context.err;
    bool verbose = options.verbose;
    gameOptions.logSink = [&err](const engine::LogLine& line) { err << SeverityTag(line.severity) << line.text << '\n'; };
    // Information lines nobody asked for are never formatted.
    gameOptions.logSinkLeast = verbose ? engine::LogSeverity::Info : engine::LogSeverity::Warning;
    AssetSource assets = DataFolder::FolderAssets(DataFolder::AssetsFolder(options.assetsDir, context.executablePath));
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
        try {
            InstallStandIns(rt, assets, events, choices);
        } catch (const std::invalid_argument& e) {
            throw UsageError(std::string(e.what()) + " for --ads");
        }
    };
    Game game(storage, assets, gameOptions);
    // Nothing here reads the kept lines: the sink has them.
    game.runtime().log().SetCapacity(0);
    std::unique_ptr<Bot> bot = options.bot.empty() ? nullptr : Bot::Make(options.bot, options.seed);

    StatusLine status = StatusLine::Standard();
    auto started = std::chrono::steady_clock::now();
    auto wallSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    const int64_t frames = FramesIn(options.seconds, options.dt);
    const int64_t framesPerStatus = options.statusEvery > 0 ? std::max<int64_t>(1, FramesIn(options.statusEvery, options.dt)) : 0;
    for (int64_t frame = 1; frame <= frames; frame++) {
        if (context.stopRequested && context.stopRequested()) break;
        if (bot) bot->Act(game.runtime());
        game.Step(options.dt);
        // A player who leaves the game is not played: the run goes on with the next session.
        if (bot) bot->LeaveAfterFrame(game.runtime());
        // The network is looked at about once a second of play, as a phone's listener would hear it.
        if (frame % kFramesPerReachabilityPoll == 0) reachability->Poll();
        if (lifecycle->CloseRequested()) {
            context.err << lifecycle->Message() << '\n';
            context.out << status.Render(game, wallSeconds()) << std::endl;
            return lifecycle->ExitStatus();
        }
        if (framesPerStatus > 0 && frame % framesPerStatus == 0 && frame != frames)
            context.out << status.Render(game, wallSeconds()) << std::endl;
    }
    context.out << status.Render(game, wallSeconds()) << std::endl;
    return kExitOk;
}

}  // namespace app
