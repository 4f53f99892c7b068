#pragma once

#include <optional>
#include <string>

namespace app {

class Game;

/// One thing a watched game did wrong, at the game second it was first seen.
struct WatchFinding {
    double at = 0;      ///< game seconds played when it was seen
    std::string what;   ///< which check: "merge lock", "money", "stall: merge", ...
    std::string state;  ///< the game as it stood then, one short line
};

/// What a watched game found over its whole play.
struct WatchReport {
    int stalls = 0;      ///< spans in which a wanted, affordable purchase stayed out of reach too long
    int violations = 0;  ///< frames that broke an invariant of the record or the play flags
    std::optional<WatchFinding> firstStall;
    std::optional<WatchFinding> firstViolation;

    bool Clean() const { return stalls == 0 && violations == 0; }
};

/// Watches a headless game for broken invariants and for stalls while it plays. The host calls
/// AfterFrame after every Step with the game time played.
class GameWatch {
public:
    void AfterFrame(Game& game, double played);
    const WatchReport& Report() const { return report_; }

private:
    WatchReport report_;
};

}  // namespace app
