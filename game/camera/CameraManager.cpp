/*
 * Ten times a second, activates the chosen camera's object and switches off the other cameras in
 * the list.
 */
#include "game/camera/CameraManager.h"

namespace Tamber {

void CameraManager::Start() {
    // A second entry for the same object does no harm, as both get the same state.
    CamList.push_back(CMMain);
    InvokeRepeating(&CameraManager::CamControl, 0.1f, 0.1f);
}

void CameraManager::CamControl() {
    if (cMCamEnum == CMCam::CMMain) CamUpdate(CMMain.Get());
}

void CameraManager::CamUpdate(engine::GameObject* activeCam) {
    for (const auto& cam : CamList)
        if (cam) cam->SetActive(cam.Get() == activeCam);
}

}  // namespace Tamber
