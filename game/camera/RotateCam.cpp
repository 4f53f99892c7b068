/*
 * Eases the rig's height toward a target chosen by game state and floor, leaving x and z alone.
 */
#include "game/camera/RotateCam.h"

#include <algorithm>

namespace Tamber {

void RotateCam::Awake() {
    manager = runtime().FindObjectOfType<GameManager>();
    data = GameManager::DataOf(manager);
}

void RotateCam::Update() {
    if (!manager || !data) return;
    // A 0.02 s frame covers 0.1 of the remaining distance; from 0.2 s the clamp gives 1, so a slow
    // frame cannot overshoot.
    float factor = std::clamp(runtime().time.deltaTime * kFollowRate, 0.0f, 1.0f);
    const float target = TargetHeight();
    engine::Transform& t = transform();
    place_.Keep(t, factor, target, [&t, factor, target] {
        engine::Vector3 p = t.position();
        p.y += (target - p.y) * factor;
        t.SetPosition(p);
    });
}

float RotateCam::TargetHeight() const {
    if (manager && manager->gameStateEnum == GameState::BonusState) return kBaseHeight;
    // Floors count from 1, so floor 1 adds nothing.
    int32_t floor = data ? data->FloorCount : 1;
    // The same floor pitch as the jugglers' standing point.
    return static_cast<float>(floor - 1) * GameManager::kFloorHeight + kBaseHeight;
}

}  // namespace Tamber
