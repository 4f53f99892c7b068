#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameWatch.h"
#include "platform/MemoryStorage.h"

namespace app {

/// What to play in one simulated game.
struct SimGameId {
    std::string economy;   ///< label of the economy (its record is in SimSetup)
    std::string strategy;  ///< a name of Bot::Names()
    uint64_t seed = 1;     ///< seeds the game's random source and the bot's, as `tamber run --seed`
};

/// How every game of a simulation is played; shared read-only by the worker threads.
struct SimSetup {
    AssetSource assets;     ///< the shipped assets; GameData.json is replaced by the economy's record
    double seconds = 3600;  ///< time since the first start to play, away time included
    float dt = 1.0f / 60.0f;
    double sample = 60;  ///< seconds between two rows of the series
    std::string ads = "default";
    std::string consent;  ///< as `tamber run --consent`; empty: the profile's
    /// The storage every game starts on, copied per game (a player's save code); null: empty.
    std::shared_ptr<const platform::MemoryStorage> fromSave;
};

/// The files one economy's games read in place of the shipped assets ("GameData.json",
/// "sdk/ads.json", "scenes/Game.json"), by asset path.
using SimEconomy = std::map<std::string, std::string>;

/// One row of the series: the game as it stood at `time`. Names follow `tamber run`'s status line.
struct SimSample {
    double time = 0;             ///< seconds since the first start, away time included
    double played = 0;           ///< seconds of game time played
    bool playing = true;         ///< false while the player is away
    float money = 0;             ///< money held
    double moneyEarned = 0;      ///< money earned since the start, purchases not subtracted
    double earnedPerSecond = 0;  ///< money earned per second played since the previous row played
    double incomeLabel =
        0;          ///< the earnings label's value (the sum of per-bounce amounts), last seen while playing
    int floor = 1;  ///< the floor the player is on
    int floorsOwned = 1;
    std::array<int, 5> jugglers{};  ///< on the roster, by level
    int merges = 0;
    int styleIndex = 1;
    int incomeIndex = 0;
    int interstitials = 0;  ///< ads shown
    int rewarded = 0;
    int banners = 0;
    double adRevenue = 0;  ///< USD
};

/// One stretch of play between the player's arrival and leaving (a player who never leaves
/// plays one session).
struct SimSession {
    double start = 0;   ///< seconds since the first start
    double length = 0;  ///< seconds played
    int purchases = 0;
    int interstitials = 0;  ///< ads shown in it
    int rewarded = 0;
    double adRevenue = 0;  ///< USD
    double moneyEarned = 0;
    int milestones = 0;  ///< milestones first reached in it
};

/// The first time something happened in a game ("floor 3", "bonus 1", ...).
struct SimMilestone {
    std::string name;
    double time = 0;  ///< seconds since the first start
};

/// Everything one game produced; small, so results of many machines merge by concatenation.
struct SimGameResult {
    SimGameId id;
    std::vector<SimSample> samples;
    std::vector<SimMilestone> milestones;  ///< in the order they happened
    std::vector<SimSession> sessions;
    int purchases = 0;            ///< frames in which money was spent
    double longestWait = 0;       ///< longest played span without a purchase (start and end count)
    double longestWaitStart = 0;  ///< played seconds at which that span began
    double played = 0;            ///< seconds of game time played
    double wallSeconds = 0;       ///< this machine's time for the game
    bool partial = false;         ///< a stop request ended it before its time
    WatchReport watch;            ///< stalls and broken invariants the game watch found
};

/// Plays one headless game on in-memory storage with the stand-in services, as `tamber run`
/// plays it, and records the series, the milestones, the sessions and the waits. `economy` holds the
/// files that replace the shipped ones for this game's economy. `stop` is polled between frames;
/// when it returns true the game ends early. Throws std::runtime_error when the game cannot boot.
SimGameResult PlaySimGame(const SimSetup& setup, const SimGameId& id, const SimEconomy& economy,
                          const std::function<bool()>& stop = {});

/// How a game ended, from what its watch found.
enum class SimOutcome { Finished, Stalled, Violated };
/// A broken invariant outweighs a stall: the record itself is suspect then.
SimOutcome Classify(const WatchReport& watch);
/// "finished", "stalled", "violated".
const char* OutcomeName(SimOutcome outcome);

/// The order milestones are listed in: merge, floors, kick styles, skins, the juggler cap,
/// bonus rounds, levels, each kind by its number. True when `a` comes before `b`.
bool MilestoneBefore(const std::string& a, const std::string& b);

}  // namespace app
