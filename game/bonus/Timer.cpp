#include "game/bonus/Timer.h"

#include <string>

#include "game/state/EventManager.h"

namespace Tamber {

namespace {
// Bonus mode lasts this many seconds of game time.
constexpr int kBonusSeconds = 20;
}  // namespace

engine::Routine Timer::Cooldown() {
    // The countdown object may never have been active before the first bonus: look here.
    if (!TimerText) TimerText = gameObject().GetComponentInChildren<engine::Text>();
    for (int counter = kBonusSeconds; counter > 0; counter--) {
        if (TimerText) TimerText->text = std::to_string(counter);
        co_await engine::WaitForSeconds(1);
        if (counter == 1) EventManager::Broadcast(GameEvent::OnBonusExit);
    }
}

void Timer::SetCooldown() { StartRoutine(Cooldown()); }

}  // namespace Tamber
