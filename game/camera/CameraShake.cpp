/*
 * Raises a camera's noise gain for a shake and drops it to zero in the frame the timer runs out.
 */
#include "game/camera/CameraShake.h"

namespace Tamber {

void CameraShake::Awake() {
    if (!virtualCamera) virtualCamera = gameObject().GetComponent<engine::VirtualCamera>();
}

void CameraShake::Update() {
    if (shakeTimer <= 0) return;
    shakeTimer -= runtime().time.deltaTime;
    if (shakeTimer <= 0) SetGain(0);
}

void CameraShake::ShakeCamera(float intensity, float time) {
    SetGain(intensity);
    // Replaces any time left from an earlier shake.
    shakeTimer = time;
}

void CameraShake::SetGain(float gain) {
    if (virtualCamera) virtualCamera->SetNoiseAmplitudeGain(gain);
}

}  // namespace Tamber
