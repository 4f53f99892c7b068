#pragma once

#include "engine/Rendering.h"
#include "engine/SceneFields.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

/// Shakes a virtual camera with a given strength for a given time.
class CameraShake : public InstanceManager<CameraShake> {
public:
    /// The shaken camera; its noise (the amplitude gain) is read from it whenever needed.
    /// Left unset, the virtual camera of this object.
    engine::Ref<engine::VirtualCamera> virtualCamera;
    float shakeTimer = 0;  ///< seconds of shake left

    void Awake() override;
    void Update() override;

    /// Shakes with amplitude gain `intensity` for `time` seconds.
    void ShakeCamera(float intensity, float time);

private:
    void SetGain(float gain);

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(CameraShake, virtualCamera)
};

}  // namespace Tamber
