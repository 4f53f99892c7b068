#include "game/floors/OfficeFloor.h"

#include "game/state/GameManager.h"

namespace Tamber {

namespace {
// The puffs sit a little above the floor, at half the effect's size, and last a second.
constexpr float kPuffRaise = 1.5f;
constexpr float kPuffScale = 0.5f;
constexpr float kPuffSeconds = 1.0f;
}  // namespace

void OfficeFloor::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void OfficeFloor::SpawnParticle() {
    auto points = particleSpawnPoints;  // creating objects must not disturb the walk
    for (auto& point : points) {
        if (!point) continue;
        engine::Vector3 at = point->transform().position() + engine::Vector3{0, kPuffRaise, 0};
        engine::GameObject& smoke = runtime().Instantiate("MergeSmoke", at, engine::Quaternion::Identity());
        smoke.transform().SetLocalScale(smoke.transform().localScale * kPuffScale);
        runtime().Destroy(smoke, kPuffSeconds);
    }
}

void OfficeFloor::CheckActiveFloor() {
    if (manager && manager->activeFloor.Get() == &gameObject())
        ShowProps();
    else
        HideProprs();
}

void OfficeFloor::ShowProps() {
    for (auto& prop : allProps)
        if (prop) prop->SetActive(true);
}

void OfficeFloor::HideProprs() {
    for (auto& prop : allProps)
        if (prop) prop->SetActive(false);
}

}  // namespace Tamber
