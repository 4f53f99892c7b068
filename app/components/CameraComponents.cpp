#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraShake.h"
#include "game/camera/InputController.h"
#include "game/camera/RotateCam.h"

namespace app {

using engine::json::Value;

void AddCameraComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // The controllers find the game controller themselves; the scene gives the rig and cameras.
    registry.Add<InputController>("InputController");
    registry.Add<RotateCam>("RotateCam");
    registry.Add<CameraManager>("CameraManager", [](CameraManager& c, const Value& f, RefResolver& r) {
        ReadEnum(f, "cMCamEnum", c.cMCamEnum, {{"CMMain", CMCam::CMMain}}, r);
    });
    registry.Add<CameraShake>("CameraShake");
}

}  // namespace app
