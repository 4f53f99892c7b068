#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tamber {
class GameData;
}

namespace app {

class Game;

/// One thing a watched game did wrong.
struct WatchFinding {
    double at = 0;      ///< game seconds played when the broken state began
    std::string what;   ///< which check: "merge lock", "money", "stall: merge", ...
    std::string state;  ///< the game as it stood when it was seen, one short line
};

/// What a watched game found over its whole play.
struct WatchReport {
    int stalls = 0;      ///< spans in which a wanted, affordable purchase stayed out of reach too long
    int violations = 0;  ///< checks that found the record or the play flags broken
    std::optional<WatchFinding> firstStall;
    std::optional<WatchFinding> firstViolation;

    bool Clean() const { return stalls == 0 && violations == 0; }
};

/// Watches a headless game for broken invariants and for stalls while it plays. The host calls
/// AfterFrame after every Step with the game time played so far; the checks run four times a
/// second of play, so a frame that falls between them costs a compare.
///
/// Invariants: money finite and not negative, the record within the bounds a stored record must
/// meet, the floor on one of the floors owned, the roster within its cap, and the record reading
/// back as written. Stalls: the merge lock held past its bound whoever plays, and, for a player
/// who buys, a purchase the rules allow and the money covers (a merge, the move to a floor
/// owned, the next floor, an income level, a juggler) that has not been made for kStallSeconds.
class GameWatch {
public:
    /// `bot` is the player's name as `tamber run --bot` takes it; empty: nobody plays.
    explicit GameWatch(std::string_view bot = {});

    void AfterFrame(Game& game, double played);
    const WatchReport& Report() const { return report_; }

    /// Seconds of play a wanted, affordable purchase may wait: a keen player looks at the
    /// screen every half second, and a rewarded ad covers it for about fifteen.
    static constexpr double kStallSeconds = 120;
    /// A merge takes 1.3 s and its lock 1.5 s; past this the merge and floor buttons are stuck.
    static constexpr double kMergeLockSeconds = 5;

private:
    /// One kind of purchase: since when it has been possible without being made.
    struct Span {
        double since = -1;  ///< played seconds it became possible; -1: not possible now
        bool reported = false;
        int32_t made = 0;   ///< the record's counter of this kind's purchases when last looked at
    };
    enum Kind { kMergeLock, kMerge, kFloorUp, kNewFloor, kIncome, kJuggler, kKinds };

    void Check(Game& game, double played);
    void CheckInvariants(Game& game, double played);
    /// Opens, holds or closes the span of `kind`; a span that outlives `limit` is one stall.
    void Track(Kind kind, bool stuck, double played, double limit, Game& game);
    void Violation(const char* what, double played, Game& game);
    static std::string State(Game& game);
    /// The record's counter that a purchase of `kind` moves.
    static int32_t Made(Kind kind, const Tamber::GameData& d);

    bool buys_ = false;
    double nextCheck_ = 0;
    double nextBounds_ = 0;
    double nextReadBack_ = 0;
    Span spans_[kKinds];
    WatchReport report_;
};

}  // namespace app
