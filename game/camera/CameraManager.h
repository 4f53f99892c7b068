#pragma once

#include <vector>

#include "engine/SceneFields.h"
#include "game/state/GameData.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

/// Keeps exactly one virtual camera of its list active: the one `cMCamEnum` chooses.
class CameraManager : public InstanceManager<CameraManager> {
public:
    CMCam cMCamEnum = CMCam::CMMain;                 ///< the camera to use
    engine::Ref<engine::GameObject> CMMain;          ///< the main virtual camera
    std::vector<engine::Ref<engine::GameObject>> CamList;  ///< every virtual camera managed

    void Start() override;

    /// Activates the chosen camera; runs every 0.1 s.
    void CamControl();
    /// Activates every entry equal to `activeCam` and deactivates all the others.
    void CamUpdate(engine::GameObject* activeCam);

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(CameraManager, CMMain, CamList)
};

}  // namespace Tamber
