#pragma once

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/SceneFields.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"

namespace Tamber {

/// The play area's touch handler: a tap boosts the juggling speed for a moment, a held and
/// dragged touch turns the camera rig around the jugglers, the bonus mode spins it by itself,
/// and the keyboard key C locks the speed at its cap.
class InputController : public engine::Component {
public:
    engine::Ref<GameManager> manager;      ///< found at creation; gives the game state
    GameData* data = nullptr;              ///< gives the tap boost (BallSpeed)
    engine::Ref<engine::GameObject> Camera;  ///< the camera rig that is turned
    engine::Ref<engine::GameObject> target;  ///< the rig turns around this object's position
    float rotationSpeed = 10;              ///< degrees per pixel of drag per second of frame time
    engine::Vector3 _lastMousePosition;    ///< pointer position at the last turn step
    bool _isTouching = false;              ///< a press on the play area is held
    float HoldTime = 0;                    ///< seconds the primary pointer has been held
    bool SpeedCheat = false;               ///< the keyboard speed lock is on

    /// A held press turns the camera only after this long, so a tap never nudges it.
    static constexpr float kDragDelay = 0.15f;
    /// Degrees per second of the bonus mode's own spin.
    static constexpr float kBonusSpinSpeed = 15;

    void Awake() override;
    void Update() override;

    void OnPointerDown(const engine::PointerEvent& eventData) override;
    void OnPointerUp(const engine::PointerEvent& eventData) override;
    void OnDrag(const engine::PointerEvent& eventData) override;

private:
    engine::Vector3 PointerPosition() const;
    void SpeedLock();
    /// Turns the camera rig about the vertical axis through the target's position.
    void TurnCamera(float degrees);

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(InputController, Camera, target, rotationSpeed)
};

}  // namespace Tamber
