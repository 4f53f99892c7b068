/*
 * Plays a real game on memory storage frame by frame and checks what the watch reports about it:
 * stalls, which need a condition to last, and violations, which one look at broken data reveals.
 * Each frame steps the game first and then shows it to the watch together with the seconds played
 * so far. Faults are written straight into the game's data or manager, either before each frame
 * or, for violations, with no step in between. The bot's name only tells the watch what to expect,
 * as no bot plays here.
 */
#include "app/GameWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/Game.h"
#include "app/native/DataFolder.h"
#include "game/state/EventManager.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"
#include "platform/MemoryStorage.h"

namespace app {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// The seed is fixed so that each run starts from the same random state.
GameOptions Seeded(uint64_t seed) {
    GameOptions options;
    options.seed = seed;
    return options;
}

/// A fresh game on memory storage, in the game scene, watched as `bot` would be; nobody plays.
class WatchedGame {
public:
    explicit WatchedGame(const std::string& bot)
        : game(std::make_shared<platform::MemoryStorage>(),
               DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"), Seeded(1)),
          watch(bot) {
        // One second passes before a test gets the game, so played is already about 1 when its own
        // steps begin.
        Play(1);
    }

    /// Plays `seconds`, calling `eachFrame` before every frame (a fault held in place).
    void Play(double seconds, const std::function<void()>& eachFrame = {}) {
        // Rounding gives a whole number of frames although kDt is not exact: 2 seconds are 120
        // frames, half a second is 30.
        for (int64_t frame = std::llround(seconds / kDt); frame > 0; frame--) {
            if (eachFrame) eachFrame();
            game.Step(kDt);
            // Time is summed from frames, not read from a clock, so the watch's bounds do not
            // depend on how fast the test runs.
            played += kDt;
            watch.AfterFrame(game, played);
        }
    }

    Tamber::GameData& data() { return game.data(); }
    Tamber::GameManager& manager() { return *Tamber::GameManager::Instance(); }

    Game game;
    GameWatch watch;
    double played = 0;
};

TEST(GameWatchTest, AnUntouchedGameIsClean) {
    WatchedGame g("greedy");
    g.Play(60);
    EXPECT_TRUE(g.watch.Report().Clean());
}

TEST(GameWatchTest, AMergeLockHeldPastItsBoundIsOneStallFromTheTimeItBegan) {
    WatchedGame g("idle");
    g.Play(2);
    // About 3 here: the first second from the constructor plus the two just played.
    double lockedAt = g.played;
    // The lock is set again before each frame so that nothing in the game's own step can end it.
    // Three seconds past the bound must still count as one stall.
    g.Play(GameWatch::kMergeLockSeconds + 3, [&] { g.manager()._isAvailableToMerge = false; });
    const WatchReport& report = g.watch.Report();
    EXPECT_EQ(report.stalls, 1);
    ASSERT_TRUE(report.firstStall);
    EXPECT_EQ(report.firstStall->what, "merge lock");
    // The stall is dated from when the lock began, not from when the bound ran out
    // kMergeLockSeconds later.
    EXPECT_NEAR(report.firstStall->at, lockedAt, 0.3);
    EXPECT_NE(report.firstStall->state.find("merge locked"), std::string::npos) << report.firstStall->state;

    // A lock within its bound, released and taken again, is no stall.
    WatchedGame brief("idle");
    for (int i = 0; i < 5; i++) {
        brief.Play(GameWatch::kMergeLockSeconds - 1, [&] { brief.manager()._isAvailableToMerge = false; });
        brief.Play(0.5, [&] { brief.manager()._isAvailableToMerge = true; });
    }
    EXPECT_TRUE(brief.watch.Report().Clean());
}

TEST(GameWatchTest, AnAffordableMergeNobodyCanMakeStallsOnlyAPlayerWhoBuys) {
    for (const char* bot : {"greedy", "idle"}) {
        SCOPED_TRACE(bot);
        WatchedGame g(bot);
        // Three first-level jugglers and the money for a merge that nobody makes.
        g.data().floors[1].JuggleTypeCounts = {3, 0, 0, 0, 0};
        // The counts were written directly into the record, so the load event is raised by hand.
        Tamber::EventManager::Broadcast(Tamber::GameEvent::OnLoadJuggles);
        // One more than the first merge price, so the merge stays affordable and only the missing
        // action can stall it.
        g.data().TotalMoney(g.data().CostMerge[0] + 1);
        g.Play(GameWatch::kStallSeconds + 5);
        const WatchReport& report = g.watch.Report();
        if (std::string(bot) == "idle") {
            EXPECT_EQ(report.stalls, 0);
            continue;
        }
        ASSERT_TRUE(report.firstStall);
        EXPECT_EQ(report.firstStall->what, "stall: merge");
    }
}

TEST(GameWatchTest, EachBrokenInvariantIsAViolationNamedForItsCheck) {
    struct Case {
        // Serves both as the trace label and as the exact name the violation must carry.
        const char* what;
        std::function<void(Tamber::GameData&)> damage;
    };
    // Money has two cases because NaN compares false with any number, so a plain test for less
    // than zero would let it through.
    const Case cases[] = {
        {"money", [](Tamber::GameData& d) { d.totalMoney = std::nanf(""); }},
        {"money", [](Tamber::GameData& d) { d.totalMoney = -1; }},
        {"floor above the floors owned", [](Tamber::GameData& d) { d.FloorCount = d.FloorIndex + 1; }},
        {"roster above its cap", [](Tamber::GameData& d) { d.floors[1].JuggleTypeCounts = {20, 5, 0, 0, 0}; }},
        {"record out of bounds", [](Tamber::GameData& d) { d.styleIndex = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedGame g("idle");
        c.damage(g.data());
        // The watch looks at the damage directly; a game step in between could change or react to
        // the broken value first.
        g.watch.AfterFrame(g.game, g.played + 1);
        const WatchReport& report = g.watch.Report();
        // Exactly one, so a damaged value must not set off a second check as well.
        ASSERT_EQ(report.violations, 1);
        EXPECT_EQ(report.firstViolation->what, c.what);
        EXPECT_EQ(report.stalls, 0);
    }
}

}  // namespace
}  // namespace app
