/*
 * Ties a PlayStats component to the game event bus: enabling it adds its two counting handlers,
 * disabling it removes them, and Instance looks the component up in the current runtime.
 */
#include "app/PlayStats.h"

#include "game/state/EventManager.h"

namespace app {

using Tamber::EventManager;
using Tamber::GameEvent;
using Tamber::Handler0;

void PlayStats::OnEnable() {
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &PlayStats::OnBonus));
    EventManager::AddHandler(GameEvent::OnMergeJuggle, Handler0(this, &PlayStats::OnMergeJuggle));
}

// Mirrors OnEnable pair for pair; an event added there needs its removal here.
void PlayStats::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &PlayStats::OnBonus));
    EventManager::RemoveHandler(GameEvent::OnMergeJuggle, Handler0(this, &PlayStats::OnMergeJuggle));
}

PlayStats* PlayStats::Instance() {
    engine::Runtime* rt = engine::Runtime::Current();
    return rt ? rt->FindObjectOfType<PlayStats>() : nullptr;
}

}  // namespace app
