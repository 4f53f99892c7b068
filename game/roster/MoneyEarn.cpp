#include "game/roster/MoneyEarn.h"

#include "engine/Rendering.h"

namespace Tamber {

// Every floating text turns the same way, so the rotation is worked out once per frame, and
// again only when the camera looks another way, rather than by each of the dozens of texts.
// The camera has turned for the frame by the time the first text updates: the rig's components
// update first, as every text is made after them.
struct FloatingTextFacing {
    int64_t frame = -1;                 ///< frame the camera was last looked at
    const engine::Camera* camera = nullptr;  ///< the main camera then, if any
    bool known = false;
    engine::Vector3 forward;
    engine::Quaternion rotation;
};

void MoneyEarn::Update() {
    FloatingTextFacing& facing = runtime().Global<FloatingTextFacing>();
    if (facing.frame != runtime().time.frameCount) {
        facing.frame = runtime().time.frameCount;
        facing.camera = runtime().MainCamera();
        // Face the camera: look along the camera's own view direction so the text reads flat.
        if (facing.camera) {
            engine::Vector3 forward = facing.camera->transform().forward();
            if (!facing.known || facing.forward != forward) {
                facing.known = true;
                facing.forward = forward;
                facing.rotation = engine::Quaternion::LookRotation(forward, engine::Vector3::Up());
            }
        }
    }
    if (facing.camera) transform().SetRotation(facing.rotation);
}

}  // namespace Tamber
