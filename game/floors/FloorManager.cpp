/*
 * Carries out floor changes and bonus switches when their events arrive. A floor change marks the
 * floor as not ready, points the game at the new active floor, has the jugglers reloaded and
 * hidden, and flies one floor in or out; the tween's completion marks it ready and brings the
 * jugglers back. The handlers expect FloorCount to hold the new floor already when the event is
 * raised.
 */
#include "game/floors/FloorManager.h"

#include <string>

#include "engine/Animator.h"
#include "engine/Tween.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/floors/OfficeFloor.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
constexpr float kArrowCheckPeriod = 0.05f;

void PlaySound(const char* name) {
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string(name)));
}

// An unset arrow, or one without an animator, is skipped.
void SetArrowActive(const engine::Ref<engine::GameObject>& arrow, bool active) {
    if (auto* animator = arrow ? arrow->GetComponent<engine::Animator>() : nullptr)
        animator->SetBool("Active", active);
}
}  // namespace

// The manager and record must be found first, since SetBeginningFloor uses both.
void FloorManager::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
    SetBeginningFloor();
}

void FloorManager::OnEnable() {
    EventManager::AddHandler(GameEvent::OnFloorUp, Handler0(this, &FloorManager::OnFloorUp));
    EventManager::AddHandler(GameEvent::OnFloorDown, Handler0(this, &FloorManager::OnFloorDown));
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &FloorManager::OnBonus));
    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(this, &FloorManager::OnBonusExit));
}

void FloorManager::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnFloorUp, Handler0(this, &FloorManager::OnFloorUp));
    EventManager::RemoveHandler(GameEvent::OnFloorDown, Handler0(this, &FloorManager::OnFloorDown));
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &FloorManager::OnBonus));
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(this, &FloorManager::OnBonusExit));
}

// Shows every floor up to the current one; the last one found becomes the active floor. With
// FloorCount 3, indices 0 to 2 are shown and index 2 is active. Without a record only index 0 is.
void FloorManager::SetBeginningFloor() {
    if (manager) manager->SpawnPointUpdate();
    int count = data ? data->FloorCount : 1;
    for (int i = 0; i < count; i++) {
        engine::GameObject* floor = Floor(i);
        if (!floor) continue;
        floor->SetActive(true);
        if (manager) manager->activeFloor = floor;
    }
    InvokeRepeating(&FloorManager::CheckButtonActivation, kArrowCheckPeriod, kArrowCheckPeriod);
}

void FloorManager::CheckButtonActivation() {
    static const std::string kNextFloorAvailable = "NextFloorAvailable";
    // The arrows' highlight is only ever looked at.
    if (PlayerPrefsPro::GetInt(kNextFloorAvailable) != 1 || !data || runtime().unobserved) return;
    // At the top floor only the down arrow is lit, and on floor 1 the down arrow is dark.
    SetArrowActive(ButtonFloorUp, data->FloorCount < kTopFloor);
    SetArrowActive(ButtonFloorDown, data->FloorCount > 1);
}

void FloorManager::OnFloorUp() {
    if (!manager || !data) return;
    // FloorCount is already raised: on reaching floor 3 this is index 2, the floor that flies in.
    engine::GameObject* floor = Floor(data->FloorCount - 1);
    // Leaves before _isFloorReady is cleared, as no tween would follow to set it again.
    if (!floor) return;
    manager->_isFloorReady = false;
    engine::Vector3 lifted = floor->transform().localPosition;
    // The resting height, kept before the floor is lifted, is where the tween lands.
    float y = lifted.y;
    floor->SetActive(true);
    lifted.y = y + kFlightHeight;
    floor->transform().SetLocalPosition(lifted);
    manager->activeFloor = floor;
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    manager->HideAllJuggles();

    // The callbacks hold Refs and test them, because the manager or the floor may be gone when the
    // tween ends.
    engine::Ref<GameManager> game(manager);
    engine::Ref<engine::GameObject> landed(floor);
    engine::Tween::MoveLocalY(*floor, y, kFlightSeconds)
        .SetEase(engine::Ease::Linear)
        .OnComplete([game, landed] {
            if (!game) return;
            game->_isFloorReady = true;
            if (auto* office = landed ? landed->GetComponent<OfficeFloor>() : nullptr)
                office->SpawnParticle();
            PlaySound("SoundFloorUp");
            // Real time, so a paused or slowed game still brings the jugglers back.
            engine::Tween::DelayedCall(kUnhideDelay, [game] {
                if (!game) return;
                game->UnhideAllJuggles();
                game->ManParticleSpawn();
            }).SetIgnoreTimeScale();
        });
}

void FloorManager::OnFloorDown() {
    if (!manager || !data) return;
    // FloorCount is already lowered: going from floor 3 to 2, index 2 is the floor that flies off
    // and index 1 becomes active.
    engine::GameObject* floor = Floor(data->FloorCount);
    if (!floor) return;
    manager->_isFloorReady = false;
    PlaySound("SoundFloorDown");
    engine::Vector3 p = floor->transform().localPosition;
    manager->activeFloor = Floor(data->FloorCount - 1);
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    manager->HideAllJuggles();

    engine::Ref<GameManager> game(manager);
    engine::Ref<engine::GameObject> lifted(floor);
    engine::Tween::MoveLocalY(*floor, p.y + kFlightHeight, kFlightSeconds)
        .SetEase(engine::Ease::Linear)
        .OnComplete([game, lifted, p] {
            if (!game) return;
            game->_isFloorReady = true;
            if (lifted) {
                // Back to its resting place before hiding, because OnFloorUp takes the current
                // height as the landing height; otherwise the next arrival would end kFlightHeight
                // too high.
                lifted->transform().SetLocalPosition(p);
                lifted->SetActive(false);
            }
            game->UnhideAllJuggles();
            game->ManParticleSpawn();
        });
}

void FloorManager::OnBonus() { SwitchGameState(GameState::BonusState); }

void FloorManager::OnBonusExit() { SwitchGameState(GameState::NormalState); }

// Moves the spawn point for the new state before the jugglers are reloaded.
void FloorManager::SwitchGameState(GameState state) {
    if (!manager) return;
    // Set here too, so the rebuild sees the new state whichever handler runs first.
    manager->gameStateEnum = state;
    manager->SpawnPointUpdate();
    PlaySound("SoundFloorDown");
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    manager->ManParticleSpawn();
}

// Gives null for an index outside the list as well as for an empty entry, so callers can pass
// FloorCount arithmetic unchecked but must test the result.
engine::GameObject* FloorManager::Floor(int index) const {
    if (index < 0 || index >= static_cast<int>(AllFloors.size())) return nullptr;
    return AllFloors[static_cast<size_t>(index)].Get();
}

}  // namespace Tamber
