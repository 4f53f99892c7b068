#include "game/MoneyEarn.h"

#include "engine/Rendering.h"

namespace Tamber {

void MoneyEarn::Update() {
    engine::Camera* cam = runtime().MainCamera();
    if (!cam) return;
    // Face the camera: look along the camera's own view direction so the text reads flat.
    engine::Vector3 forward = cam->transform().forward();
    transform().LookAt(transform().position() + forward);
}

}  // namespace Tamber
