/*
 * Reports the state of a running game as one JSON object. Standard fills a list of key and
 * producer pairs, and Render calls each producer in list order and dumps the result, so values are
 * read afresh for every report. Most producers go through the context's game, but some ask globals
 * instead, such as PlayerPrefsPro, PatternManager::Instance or the current runtime, so the game
 * passed in should be the one that is running. When a source is absent, a producer gives a neutral
 * value, such as zero, an empty container or a default Value, which keeps the key in the line.
 */
#include "app/StatusLine.h"

#include "app/PlayStats.h"
#include "game/patterns/PatternManager.h"
#include "platform/ConsentService.h"
#include "platform/CountingVibration.h"
#include "platform/Reachability.h"
#include "platform/standin/StandInAdMediation.h"
#include "sdk/LevelManager.h"
#include "game/patterns/PatternName.h"
#include "store/PlayerPrefsPro.h"

#include <cmath>

#include "app/Game.h"
#include "game/state/GameData.h"

namespace app {

namespace {

engine::json::Value AdShows(const StatusContext& c, platform::AdFormat format) {
    auto* ads = dynamic_cast<platform::StandInAdMediation*>(c.game.runtime().Service<platform::AdMediation>());
    return engine::json::Value::Integer(ads ? ads->Counters().Shows(format) : 0);
}

// Seconds to the millisecond: enough to read, and a float step's rounding stays out of sight.
engine::json::Value Seconds(double seconds) { return engine::json::Value::Number(std::round(seconds * 1000) / 1000); }

}  // namespace

// The order of the Add calls is the order of the keys in the output, so moving a line here changes
// the report's layout.
StatusLine StatusLine::Standard() {
    using engine::json::Value;
    StatusLine line;
    line.Add("frames", [](const StatusContext& c) { return Value::Integer(c.game.runtime().time.frameCount); });
    // Seconds rounds to three decimals: 12.34567 becomes 12345.67, then 12346, and is written as
    // 12.346.
    line.Add("gameSeconds", [](const StatusContext& c) { return Seconds(c.game.runtime().time.time); });
    line.Add("wallSeconds", [](const StatusContext& c) { return Seconds(c.wallSeconds); });
    line.Add("money", [](const StatusContext& c) { return Value::Float(c.game.data().TotalMoney()); });
    line.Add("scene", [](const StatusContext& c) { return Value::Integer(c.game.runtime().activeSceneBuildIndex()); });
    line.Add("jugglers", [](const StatusContext& c) {
        // The roster's count per level, as the roster keeps it in the record.
        Value counts = Value::MakeArray();
        // Only the entry at index 1 is reported. With fewer than two entries the array stays
        // empty, so a reader must not count on a fixed length.
        const auto& floors = c.game.data().floors;
        if (floors.size() > 1)
            for (int32_t n : floors[1].JuggleTypeCounts) counts.Push(Value::Integer(n));
        return counts;
    });
    // Gives a default Value, not an empty string, while no PatternManager exists.
    line.Add("pattern", [](const StatusContext&) {
        Tamber::PatternManager* patterns = Tamber::PatternManager::Instance();
        return patterns ? Value::String(Tamber::PatternName::DisplayName(patterns->patternType)) : Value();
    });
    line.Add("patternBegin", [](const StatusContext&) { return Value::Integer(PlayerPrefsPro::GetInt("PatternBegin")); });
    line.Add("floor", [](const StatusContext& c) { return Value::Integer(c.game.data().FloorCount); });
    line.Add("floorsOwned", [](const StatusContext& c) { return Value::Integer(c.game.data().FloorIndex); });
    line.Add("styleIndex", [](const StatusContext& c) { return Value::Integer(c.game.data().styleIndex); });
    line.Add("incomeIndex", [](const StatusContext& c) { return Value::Integer(c.game.data().IncomeIndex); });
    // Without a PlayStats object, 0 is reported, which looks the same as a run with no merges yet.
    line.Add("merges", [](const StatusContext&) {
        PlayStats* stats = PlayStats::Instance();
        return Value::Integer(stats ? stats->merges : 0);
    });
    line.Add("skinsOwned", [](const StatusContext& c) {
        const Tamber::GameData& d = c.game.data();
        return Value::Integer(int(d.skinWatermelon) + int(d.skinTiger) + int(d.skinSmiley) + int(d.skinWhell));
    });
    line.Add("bonusPlays", [](const StatusContext&) {
        PlayStats* stats = PlayStats::Instance();
        return Value::Integer(stats ? stats->bonusPlays : 0);
    });
    // One key per clip, taken from the runtime's own counts, so the set of keys can differ from
    // one report to the next.
    line.Add("sounds", [](const StatusContext& c) {
        Value counts = Value::MakeObject();
        for (const auto& [clip, n] : c.game.runtime().SoundCounts()) counts.Add(clip, Value::Integer(n));
        return counts;
    });
    line.Add("interstitialsShown", [](const StatusContext& c) { return AdShows(c, platform::AdFormat::Interstitial); });
    line.Add("rewardedShown", [](const StatusContext& c) { return AdShows(c, platform::AdFormat::Rewarded); });
    line.Add("bannerShown", [](const StatusContext& c) { return AdShows(c, platform::AdFormat::Banner); });
    line.Add("adRevenue", [](const StatusContext& c) {
        auto* ads = dynamic_cast<platform::StandInAdMediation*>(c.game.runtime().Service<platform::AdMediation>());
        // Rounded to a millionth, finer than the seconds, because the revenue of a single ad can
        // be a small fraction of a unit: 0.0123456 is written as 0.012346.
        return Value::Number(ads ? std::round(ads->Counters().revenue * 1e6) / 1e6 : 0.0);
    });
    line.Add("connected", [](const StatusContext& c) {
        auto* reach = c.game.runtime().Service<platform::Reachability>();
        // A runtime with no reachability service counts as connected; only a service that says
        // otherwise gives false.
        return Value::Bool(!reach || reach->IsReachable());
    });
    line.Add("level", [](const StatusContext&) {
        LevelManager* levels = engine::Runtime::Current()->FindObjectOfType<LevelManager>();
        return levels ? Value::Integer(levels->CurrentLevel()) : Value();
    });
    line.Add("consent", [](const StatusContext& c) {
        auto* consent = c.game.runtime().Service<platform::ConsentService>();
        return consent ? Value::String(platform::ConsentStatusName(consent->GetConsentStatus())) : Value();
    });
    line.Add("haptics", [](const StatusContext& c) {
        Value counts = Value::MakeObject();
        // Counts exist only when the installed vibration service is the counting one; with any
        // other, or none, the object stays empty.
        if (auto* v = dynamic_cast<platform::CountingVibration*>(c.game.runtime().Service<platform::Vibration>()))
            for (const auto& [kind, n] : v->Counts()) counts.Add(kind, Value::Integer(n));
        return counts;
    });
    // Saves that did not reach the device, and the game second of the last one that did: a
    // run whose money was never stored says so.
    line.Add("saveErrors", [](const StatusContext&) { return Value::Integer(PlayerPrefsPro::Health().errors); });
    line.Add("lastSavedAt", [](const StatusContext&) {
        std::optional<double> at = PlayerPrefsPro::Health().lastSavedAt;
        // The optional is empty until a save time is known; a default Value then keeps that case
        // apart from a save at second 0.
        return at ? Seconds(*at) : Value();
    });
    return line;
}

// Both arguments are taken by value and moved into the list. Existing keys are not searched, so
// adding a key twice leaves two entries and runs both producers.
void StatusLine::Add(std::string key, Producer producer) { fields_.emplace_back(std::move(key), std::move(producer)); }

std::string StatusLine::Render(const Game& game, double wallSeconds) const {
    // The context only refers to the game and lives for this call, so a producer must not keep it.
    StatusContext context{game, wallSeconds};
    engine::json::Value object = engine::json::Value::MakeObject();
    for (const auto& [key, producer] : fields_) object.Add(key, producer(context));
    return engine::json::Dump(object);
}

}  // namespace app
