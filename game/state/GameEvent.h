#pragma once

#include <cstdint>

namespace Tamber {

/// The keys of the game event bus.
enum class GameEvent : int32_t {
    OnStart = 0,
    OnPatternBegin = 1,
    OnAddJuggle = 2,
    OnMergeJuggle = 3,
    OnAddKickStyle = 4,
    OnIncomeUp = 5,
    OnSetNewPattern = 6,
    OnReorganizePattern = 7,
    OnSpawnMoney = 8,
    OnFloorUp = 9,
    OnFloorDown = 10,
    OnLoadJuggles = 11,
    OnBonus = 12,
    OnBonusExit = 13,
    OnPlaySound = 14,
};

}  // namespace Tamber
