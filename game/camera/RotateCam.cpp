#include "game/camera/RotateCam.h"

#include <algorithm>

namespace Tamber {

void RotateCam::Awake() {
    manager = runtime().FindObjectOfType<GameManager>();
    data = GameManager::DataOf(manager);
}

void RotateCam::Update() {
    if (!manager || !data) return;
    float factor = std::clamp(runtime().time.deltaTime * kFollowRate, 0.0f, 1.0f);
    engine::Vector3 p = transform().position();
    p.y += (TargetHeight() - p.y) * factor;
    transform().SetPosition(p);
}

float RotateCam::TargetHeight() const {
    if (manager && manager->gameStateEnum == GameState::BonusState) return kBaseHeight;
    int32_t floor = data ? data->FloorCount : 1;
    // The same floor pitch as the jugglers' standing point.
    return static_cast<float>(floor - 1) * GameManager::kFloorHeight + kBaseHeight;
}

}  // namespace Tamber
