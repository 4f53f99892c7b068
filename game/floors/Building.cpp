/*
 * Polls the game state on a repeating timer and hides the listed objects during the bonus state,
 * showing them otherwise.
 */
#include "game/floors/Building.h"

#include "game/state/GameManager.h"

namespace Tamber {

namespace {
constexpr float kCheckPeriod = 0.1f;
}  // namespace

void Building::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void Building::Start() {
    CheckActivation();
    InvokeRepeating(&Building::CheckActivation, kCheckPeriod, kCheckPeriod);
}

void Building::CheckActivation() {
    // Without a manager this is false, so the objects are shown.
    bool bonus = manager && manager->gameStateEnum == GameState::BonusState;
    FloorActivation(!bonus);
}

void Building::FloorActivation(bool state) {
    for (auto& obj : AllFloors)
        if (obj) obj->SetActive(state);
}

}  // namespace Tamber
