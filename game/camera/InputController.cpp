#include "game/camera/InputController.h"

#include "game/settings/Haptics.h"
#include "game/interface/UIManager.h"

namespace Tamber {

namespace {
constexpr float kTapBoost = 0.2f;
/// Seconds the tap hint stays away after a tap.
constexpr float kTapHintCooldown = 4;
constexpr int kTapVibrationMs = 15;
constexpr float kTopSpeed = 1.7f;
}  // namespace

void InputController::Awake() {
    manager = runtime().FindObjectOfType<GameManager>();
    data = GameManager::DataOf(manager);
}

// --- every frame ------------------------------------------------------------------------------

void InputController::Update() {
    float dt = runtime().time.deltaTime;
    if (runtime().input.GetMouseButton(0)) HoldTime += dt;
    SpeedLock();
    if (manager && manager->gameStateEnum == GameState::BonusState) TurnCamera(dt * kBonusSpinSpeed);
}

void InputController::SpeedLock() {
    // Key events come only from an attached keyboard (native, desktop browsers); a phone never
    // sends them, so the lock needs no platform check of its own.
    if (runtime().input.GetKeyDown("c")) {
        SpeedCheat = !SpeedCheat;
        if (SpeedCheat && data) data->BallSpeed(kTopSpeed);
    } else if (SpeedCheat && data) {
        // Put back every frame, against the panel's decay of the boost.
        data->BallSpeed(kTopSpeed);
    }
}

// --- pointer events ---------------------------------------------------------------------------

void InputController::OnPointerDown(const engine::PointerEvent&) {
    if (data) data->BallSpeed(data->BallSpeed() + kTapBoost);
    if (UIManager* ui = UIManager::Instance()) ui->TapCooldown = kTapHintCooldown;
    Haptics::Vibrate(kTapVibrationMs);
    _lastMousePosition = PointerPosition();
    _isTouching = true;
}

void InputController::OnPointerUp(const engine::PointerEvent&) {
    HoldTime = 0;
    _isTouching = false;
}

void InputController::OnDrag(const engine::PointerEvent&) {
    if (!_isTouching || HoldTime <= kDragDelay) return;
    // Until the delay has passed the last position stays at the press point, so the first
    // step covers the whole horizontal movement since the press.
    engine::Vector3 pointer = PointerPosition();
    TurnCamera((pointer.x - _lastMousePosition.x) * rotationSpeed * runtime().time.deltaTime);
    _lastMousePosition = pointer;
}

// --- helpers ----------------------------------------------------------------------------------

engine::Vector3 InputController::PointerPosition() const {
    engine::Vector2 p = runtime().input.mousePosition;
    return {p.x, p.y, 0};
}

void InputController::TurnCamera(float degrees) {
    if (!Camera || !target) return;
    Camera->transform().RotateAround(target->transform().position(), engine::Vector3::Up(), degrees);
}

}  // namespace Tamber
