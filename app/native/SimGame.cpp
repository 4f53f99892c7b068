#include "app/native/SimGame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/PlayStats.h"
#include "app/StandInServices.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "platform/native/NativeAppLifecycle.h"
#include "platform/scripted/ScriptedReachability.h"
#include "platform/standin/StandInAdMediation.h"
#include "sdk/LevelManager.h"

namespace app {

namespace {

/// Nobody reads a simulated game's events: only the counters of the ad network are reported.
class DiscardedEvents final : public platform::EventLog {
public:
    void Write(const engine::json::Value&) override {}
};

// The order must match the skins array in Look, which pairs flags with names by index;
// MilestoneKey also sorts skins by it.
constexpr const char* kSkinNames[] = {"watermelon", "tiger", "smiley", "wheel"};
constexpr int kTopFloor = 20;
constexpr int kJugglerCap = 24;

/// Watches one game's record and counters and keeps the first time of everything.
class MilestoneWatch {
public:
    explicit MilestoneWatch(std::vector<SimMilestone>& out) : out_(out) {}

    void Look(Game& game, double now) {
        const Tamber::GameData& d = game.data();
        PlayStats* stats = Stats(game.runtime());
        int merges = stats ? stats->merges : 0;
        int bonuses = stats ? stats->bonusPlays : 0;
        if (merges > 0) Reach(merged_, 1, "merge", now);
        ReachUpTo(floor_, std::min(d.FloorIndex, kTopFloor), "floor ", now);
        ReachUpTo(style_, d.styleIndex, "style ", now);
        bool skins[] = {d.skinWatermelon, d.skinTiger, d.skinSmiley, d.skinWhell};
        for (int i = 0; i < 4; i++)
            if (skins[i]) Reach(skin_[i], 1, "skin ", now, kSkinNames[i]);
        if (d.floors.size() > 1) {
            int jugglers = 0;
            for (int32_t n : d.floors[1].JuggleTypeCounts) jugglers += n;
            if (jugglers >= kJugglerCap) Reach(cap_, 1, "jugglers 24", now);
        }
        ReachUpTo(bonus_, bonuses, "bonus ", now, 0);
        if (LevelManager* levels = Levels(game.runtime()))
            ReachUpTo(level_, levels->CurrentLevel(), "level ", now);
    }

private:
    // Asked every frame: the checks stay small enough to inline, and a milestone's text is
    // made only when it is recorded.

    /// Records "name" (with `suffix`) once, when `seen` first reaches `value`.
    void Reach(int& seen, int value, const char* name, double now, const char* suffix = "") {
        if (seen < value) Record(seen, value, name, now, suffix);
    }
    /// Records "prefix N" for every N above `seen` up to `value` (counters start at `from`).
    void ReachUpTo(int& seen, int value, const char* prefix, double now, int from = 1) {
        if (seen < from) seen = from;
        if (seen < value) RecordUpTo(seen, value, prefix, now);
    }
    void Record(int& seen, int value, const char* name, double now, const char* suffix) {
        seen = value;
        out_.push_back({std::string(name) + suffix, now});
    }
    void RecordUpTo(int& seen, int value, const char* prefix, double now) {
        // A jump leaves no gap: going from 3 to 6 in one frame records 4, 5 and 6, all with the
        // same time.
        while (seen < value) {
            seen++;
            out_.push_back({prefix + std::to_string(seen), now});
        }
    }
    PlayStats* Stats(engine::Runtime& runtime) {
        // The search through the runtime's objects is repeated only while the reference is empty;
        // after that the kept one serves, which matters in a call made every frame.
        if (!stats_) stats_ = engine::Ref<PlayStats>(runtime.FindObjectOfType<PlayStats>());
        return stats_.Get();
    }
    LevelManager* Levels(engine::Runtime& runtime) {
        if (!levels_) levels_ = engine::Ref<LevelManager>(runtime.FindObjectOfType<LevelManager>());
        return levels_.Get();
    }

    std::vector<SimMilestone>& out_;
    engine::Ref<PlayStats> stats_;
    engine::Ref<LevelManager> levels_;
    int merged_ = 0, floor_ = 1, style_ = 1, cap_ = 0, bonus_ = 0, level_ = 1;
    int skin_[4] = {};
};

/// The earnings label ("12.50/s") as a number; it keeps its last text while bonus mode hides it.
double IncomePerSecond(const engine::Runtime& runtime) {
    const engine::GameObject* label = runtime.Find("EarnPerSecText");
    const engine::Text* text = label ? label->GetComponent<engine::Text>() : nullptr;
    // strtod stops at the first character that is not part of a number, so "12.50/s" reads as
    // 12.5. A missing label or text counts as 0.
    return text ? std::strtod(text->text.c_str(), nullptr) : 0.0;
}

SimSample Sample(Game& game, const platform::StandInAdMediation* ads, double time, double played, bool away) {
    const Tamber::GameData& d = game.data();
    SimSample s;
    s.time = time;
    s.played = played;
    s.playing = !away;
    s.money = d.TotalMoney();
    // The label keeps its last text while the player is away: no frame runs then.
    s.incomeLabel = IncomePerSecond(game.runtime());
    s.floor = d.FloorCount;
    s.floorsOwned = d.FloorIndex;
    if (d.floors.size() > 1)
        for (size_t i = 0; i < s.jugglers.size() && i < d.floors[1].JuggleTypeCounts.size(); i++)
            s.jugglers[i] = d.floors[1].JuggleTypeCounts[i];
    PlayStats* stats = game.runtime().FindObjectOfType<PlayStats>();
    s.merges = stats ? stats->merges : 0;
    s.styleIndex = d.styleIndex;
    s.incomeIndex = d.IncomeIndex;
    if (ads) {
        s.interstitials = ads->Counters().Shows(platform::AdFormat::Interstitial);
        s.rewarded = ads->Counters().Shows(platform::AdFormat::Rewarded);
        s.banners = ads->Counters().Shows(platform::AdFormat::Banner);
        s.adRevenue = ads->Counters().revenue;
    }
    return s;
}

/// Money earned and spent, frame by frame, and the spans between two purchases on the played clock.
struct MoneyWatch {
    float lastMoney = 0;
    double earned = 0;
    double lastPurchase = 0;

    void Look(float money, double played, SimGameResult& r) {
        // Play only adds money; a frame that ends with less has spent it. That frame's own
        // earnings (a bounce or two) are not counted as earned.
        if (money < lastMoney) {
            r.purchases++;
            End(played, r);
            lastPurchase = played;
        } else {
            earned += static_cast<double>(money) - static_cast<double>(lastMoney);
        }
        lastMoney = money;
    }
    void End(double played, SimGameResult& r) const {
        if (played - lastPurchase > r.longestWait) {
            r.longestWait = played - lastPurchase;
            r.longestWaitStart = lastPurchase;
        }
    }
};

/// Cuts the game into sessions at each leave; a session's figures are the counters' growth over it.
class SessionWatch {
public:
    void Begin(double time, double played, const SimSample& now, const SimGameResult& r) {
        start_ = now;
        start_.time = time;
        start_.played = played;
        purchases_ = r.purchases;
        milestones_ = r.milestones.size();
    }
    void End(double played, const SimSample& now, SimGameResult& r) const {
        SimSession s;
        s.start = start_.time;
        s.length = played - start_.played;
        s.purchases = r.purchases - purchases_;
        s.interstitials = now.interstitials - start_.interstitials;
        s.rewarded = now.rewarded - start_.rewarded;
        s.adRevenue = now.adRevenue - start_.adRevenue;
        s.moneyEarned = now.moneyEarned - start_.moneyEarned;
        s.milestones = static_cast<int>(r.milestones.size() - milestones_);
        r.sessions.push_back(s);
    }

private:
    SimSample start_;
    int purchases_ = 0;
    size_t milestones_ = 0;
};

SimGameResult Finish(SimGameResult& result, const MoneyWatch& money, const GameWatch& watch,
                     std::chrono::steady_clock::time_point started) {
    money.End(result.played, result);
    result.watch = watch.Report();
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return std::move(result);
}

}  // namespace

SimGameResult PlaySimGame(const SimSetup& setup, const SimGameId& id, const SimEconomy& economy,
                          const std::function<bool()>& stop) {
    auto started = std::chrono::steady_clock::now();
    SimGameResult result;
    result.id = id;

    AssetSource shipped = setup.assets;
    AssetSource assets = [shipped, &economy](const std::string& path) -> std::optional<std::string> {
        if (auto it = economy.find(path); it != economy.end()) return it->second;
        return shipped(path);
    };
    auto lifecycle = std::make_shared<platform::NativeAppLifecycle>();
    std::shared_ptr<platform::StandInAdMediation> ads;
    GameOptions options;
    options.seed = id.seed;
    // Only the record and the counters are read: storage encoding, log lines and floating
    // texts are left out, which plays the same game.
    options.unobserved = true;
    options.installServices = [&](engine::Runtime& rt) {
        rt.SetService<platform::Reachability>(std::make_shared<platform::ScriptedReachability>());
        rt.SetService<platform::AppLifecycle>(lifecycle);
        StandInChoices choices;
        choices.adProfile = setup.ads;
        if (setup.consent == "yes")
            choices.consentMode = "required";
        else if (!setup.consent.empty())
            choices.consentMode = setup.consent;
        ads = InstallStandIns(rt, assets, std::make_shared<DiscardedEvents>(), choices).ads;
    };
    auto storage = setup.fromSave ? std::make_shared<platform::MemoryStorage>(*setup.fromSave)
                                  : std::make_shared<platform::MemoryStorage>();
    Game game(storage, assets, options);
    std::unique_ptr<Bot> bot = Bot::Make(id.strategy, id.seed);
    if (!bot) throw std::runtime_error("unknown strategy '" + id.strategy + "'");

    MilestoneWatch milestones(result.milestones);
    GameWatch watch(id.strategy);
    MoneyWatch money;
    SessionWatch session;
    const double dt = static_cast<double>(setup.dt);
    const int64_t frames = std::llround(setup.seconds / dt);
    // The tables count frames on the nominal clock, so 48 h of frames are 172,800 s played and
    // not the float step's sum, which drifts by milliseconds over hours.
    const double step = setup.seconds / static_cast<double>(std::max<int64_t>(frames, 1));
    double away = 0;  // seconds spent away so far
    double nextSample = 0;
    double lastPlayed = 0, lastEarned = 0, earnedPerSecond = 0;
    auto now = [&](double time, double played, bool isAway) {
        SimSample s = Sample(game, ads.get(), time, played, isAway);
        s.moneyEarned = money.earned;
        return s;
    };
    auto sampleUpTo = [&](double time, double played, bool isAway) {
        // Half a step of slack: a float step is never exactly the sample period.
        while (nextSample <= time + dt * 0.5 && nextSample <= setup.seconds + dt * 0.5) {
            SimSample s = now(nextSample, played, isAway);
            // Earned per second of play: a row with no play since the last keeps the last rate.
            if (played > lastPlayed) earnedPerSecond = (money.earned - lastEarned) / (played - lastPlayed);
            lastPlayed = played;
            lastEarned = money.earned;
            s.earnedPerSecond = earnedPerSecond;
            result.samples.push_back(s);
            nextSample += setup.sample;
        }
    };
    sampleUpTo(0, 0, false);
    session.Begin(0, 0, now(0, 0, false), result);
    for (int64_t frame = 1; frame <= frames; frame++) {
        if (stop && stop()) {
            result.partial = true;
            break;
        }
        bot->Act(game.runtime());
        game.Step(setup.dt);
        double played = static_cast<double>(frame) * step;
        double time = played + away;
        watch.AfterFrame(game, played);
        milestones.Look(game, time);
        money.Look(game.data().TotalMoney(), played, result);
        result.played = played;
        sampleUpTo(time, played, false);
        if (lifecycle->CloseRequested()) break;
        if (double leave = bot->LeaveAfterFrame(game.runtime()); leave > 0) {
            session.End(played, now(time, played, false), result);
            // Less than a step left after the leave: the player is away to the end.
            double left = setup.seconds - time;
            away += leave > left - dt ? left : leave;
            sampleUpTo(played + away, played, true);
            if (played + away >= setup.seconds - dt * 0.5) return Finish(result, money, watch, started);
            session.Begin(played + away, played, now(played + away, played, false), result);
        }
        if (played + away >= setup.seconds - dt * 0.5) break;
    }
    session.End(result.played, now(result.played + away, result.played, false), result);
    return Finish(result, money, watch, started);
}

namespace {

/// The kind's place in the listing and the number after its name.
std::pair<int, int> MilestoneKey(const std::string& name) {
    // The position in this array is the order of the listing. An unknown kind keeps the rank 7 and
    // comes after all of these.
    static const char* kinds[] = {"merge", "floor", "style", "skin", "jugglers", "bonus", "level"};
    std::string kind = name.substr(0, name.find(' '));
    int rank = static_cast<int>(std::size(kinds));
    for (int i = 0; i < static_cast<int>(std::size(kinds)); i++)
        if (kind == kinds[i]) rank = i;
    // Skins carry no number, so their place in kSkinNames stands in for it. An unknown skin name
    // falls through and gets 0.
    if (kind == "skin") {
        for (int i = 0; i < 4; i++)
            if (name == std::string("skin ") + kSkinNames[i]) return {rank, i};
    }
    size_t space = name.find(' ');
    // Read as a number so that "floor 9" comes before "floor 10", which a comparison of the texts
    // would reverse.
    int number = space == std::string::npos ? 0 : std::atoi(name.c_str() + space + 1);
    return {rank, number};
}

}  // namespace

SimOutcome Classify(const WatchReport& watch) {
    if (watch.violations > 0) return SimOutcome::Violated;
    if (watch.stalls > 0) return SimOutcome::Stalled;
    return SimOutcome::Finished;
}

const char* OutcomeName(SimOutcome outcome) {
    switch (outcome) {
        case SimOutcome::Stalled:
            return "stalled";
        case SimOutcome::Violated:
            return "violated";
        case SimOutcome::Finished:
            break;
    }
    return "finished";
}

bool MilestoneBefore(const std::string& a, const std::string& b) {
    std::pair<int, int> ka = MilestoneKey(a), kb = MilestoneKey(b);
    if (ka != kb) return ka < kb;
    // Names with equal keys fall back to their text, so two different names are never treated as
    // equal by a sort or an ordered container.
    return a < b;
}

}  // namespace app
