#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameWatch.h"
#include "platform/MemoryStorage.h"

namespace app {

/// What to play in one simulated game.
struct SimGameSpec {
    std::string economy;   ///< label of the economy (its record is in SimSetup)
    std::string strategy;  ///< a name of Bot::Names()
    uint64_t seed = 1;     ///< seeds the game's random source and the bot's, as `tamber run --seed`
};

/// How every game of a simulation is played; shared read-only by the worker threads.
struct SimSetup {
    AssetSource assets;     ///< the shipped assets; GameData.json is replaced by the economy's record
    double seconds = 3600;  ///< time since the first start to play, away time included
    float dt = 1.0f / 60.0f;
    double sample = 60;     ///< seconds between two rows of the series
    std::string ads = "default";
    std::string consent;    ///< as `tamber run --consent`; empty: the profile's
    /// The storage every game starts on, copied per game (a player's save code); null: empty.
    std::shared_ptr<const platform::MemoryStorage> fromSave;
};


/// One row of the series: the game as it stood at `time`.
struct SimSample {
    double time = 0;         ///< seconds since the first start, away time included
    double played = 0;       ///< seconds of game time played
    float money = 0;
    double incomePerSecond = 0;  ///< as the earnings label shows it; 0 while the player is away
    int floor = 1;           ///< floors owned
    std::array<int, 5> jugglers{};  ///< on the roster, by level
    int merges = 0;
    int styleIndex = 1;
    int incomeIndex = 0;
    int interstitials = 0;   ///< ads shown
    int rewarded = 0;
    double adRevenue = 0;    ///< USD
};

/// The first time something happened in a game ("floor 3", "bonus 1", ...).
struct SimMilestone {
    std::string name;
    double time = 0;  ///< seconds since the first start
};

/// Everything one game produced; small, so results of many machines merge by concatenation.
struct SimGameResult {
    SimGameSpec spec;
    std::vector<SimSample> samples;
    std::vector<SimMilestone> milestones;  ///< in the order they happened
    int purchases = 0;          ///< frames in which money was spent
    double longestWait = 0;     ///< longest played span without a purchase (start and end count)
    double longestWaitStart = 0;///< played seconds at which that span began
    double played = 0;          ///< seconds of game time played
    double wallSeconds = 0;     ///< this machine's time for the game
    WatchReport watch;          ///< stalls and broken invariants the game watch found
};

/// Plays one headless game on in-memory storage with the stand-in services, as `tamber run`
/// plays it, and records the series, the milestones and the waits. `economyRecord` is the
/// text of the record that replaces the shipped GameData.json. `stop` is polled between frames;
/// when it returns true the game ends early. Throws std::runtime_error when the game cannot boot.
SimGameResult PlaySimGame(const SimSetup& setup, const SimGameSpec& spec, const std::string& economyRecord,
                          const std::function<bool()>& stop = {});

/// The order milestones are listed in: merge, floors, kick styles, skins, the juggler cap,
/// bonus rounds, levels, each kind by its number. True when `a` comes before `b`.
bool MilestoneBefore(const std::string& a, const std::string& b);

}  // namespace app
