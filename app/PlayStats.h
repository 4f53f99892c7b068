#pragma once

#include "engine/RuntimeApi.h"

namespace app {

/// Counts what the status line reports beyond the record: bonus plays and merges. It lives on
/// an object that survives scene switches and listens on the game event bus like any player-facing
/// component would.
class PlayStats : public engine::Component {
public:
    int bonusPlays = 0;
    int merges = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnBonus() { bonusPlays++; }
    void OnMergeJuggle() { merges++; }

    /// The counter of the current runtime, or nullptr before boot.
    static PlayStats* Instance();
};

}  // namespace app
