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
    registry.Add<InputController>("InputController", [](InputController& c, const Value& f, RefResolver& r) {
        ReadRef(f, "Camera", c.Camera, r);
        ReadRef(f, "target", c.target, r);
        ReadFloat(f, "rotationSpeed", c.rotationSpeed, r);
    });
    registry.Add<RotateCam>("RotateCam");
    registry.Add<CameraManager>("CameraManager", [](CameraManager& c, const Value& f, RefResolver& r) {
        ReadEnum(f, "cMCamEnum", c.cMCamEnum, {{"CMMain", CMCam::CMMain}}, r);
        ReadRef(f, "CMMain", c.CMMain, r);
        ReadRefList(f, "CamList", c.CamList, r);
    });
    registry.Add<CameraShake>("CameraShake", [](CameraShake& c, const Value& f, RefResolver& r) {
        ReadRef(f, "virtualCamera", c.virtualCamera, r);
    });
}

}  // namespace app
