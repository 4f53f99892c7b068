#include "game/roster/MoneyEarn.h"

#include "engine/Rendering.h"

namespace Tamber {

namespace {
// Every floating text turns the same way, so the rotation is worked out once per direction of
// the camera rather than by each of the dozens of texts in every frame.
struct Facing {
    bool known = false;
    engine::Vector3 forward;
    engine::Quaternion rotation;
};
}  // namespace

void MoneyEarn::Update() {
    engine::Camera* cam = runtime().MainCamera();
    if (!cam) return;
    // Face the camera: look along the camera's own view direction so the text reads flat.
    engine::Vector3 forward = cam->transform().forward();
    Facing& facing = runtime().Global<Facing>();
    if (!facing.known || facing.forward != forward) {
        facing.known = true;
        facing.forward = forward;
        facing.rotation = engine::Quaternion::LookRotation(forward, engine::Vector3::Up());
    }
    transform().SetRotation(facing.rotation);
}

}  // namespace Tamber
