#pragma once

#include "engine/Routine.h"
#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"

namespace Tamber {

/// The bonus countdown: shows 20..1, one second of game time each, then ends bonus mode.
class Timer : public engine::Component {
public:
    /// The label showing the count; taken from this object when the scene leaves it empty.
    engine::Ref<engine::Text> TimerText;

    /// Counts down from 20 and broadcasts OnBonusExit after the second in which 1 was shown.
    engine::Routine Cooldown();
    /// Starts Cooldown on this component.
    void SetCooldown();

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(Timer, TimerText)
};

}  // namespace Tamber
