#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Image;

/// What a tween animates.
enum class TweenKind { Move, MoveLocal, MoveLocalX, MoveLocalY, MoveLocalZ, Rotate, RotateAround, Scale, Color, Value, Call };

/// State of one running tween (owned by the tween system).
struct TweenState {
    uint64_t id = 0;
    TweenKind kind = TweenKind::Call;
    ObjectId target;            ///< the animated object; the tween ends silently when it is gone
    bool hasTarget = false;
    Image* image = nullptr;     ///< colour tweens: the image, valid while `target` lives
    float duration = 0;
    float delay = 0;
    float elapsed = 0;
    bool started = false;
    bool realtime = false;
    Ease ease = Ease::Linear;
    Vector3 fromV, toV, axis;
    Quaternion fromQ, toQ;
    engine::Color fromC, toC;
    float fromF = 0, toF = 0, appliedAngle = 0;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
    bool killed = false;
};

/// Handle returned by the tween factories, for chaining settings right after creation and for
/// Kill later. Chain settings in the same frame the tween was made.
class TweenRef {
public:
    TweenRef() = default;
    TweenRef(Runtime* rt, uint64_t id) : runtime_(rt), id_(id) {}
    TweenRef& SetEase(Ease ease);
    TweenRef& SetDelay(float seconds);
    /// Runs on unscaled (real) time instead of game time.
    TweenRef& SetIgnoreTimeScale(bool realtime = true);
    TweenRef& OnComplete(std::function<void()> fn);
    TweenRef& OnUpdate(std::function<void(float)> fn);
    /// Ends the tween now without completing it.
    void Kill();
    bool IsActive() const;
    uint64_t Id() const { return id_; }

private:
    TweenState* State() const;
    Runtime* runtime_ = nullptr;
    uint64_t id_ = 0;
};

/// Tween factories. Each starts a tween on the current runtime.
namespace Tween {
TweenRef Move(GameObject& obj, Vector3 to, float duration);
TweenRef MoveLocal(GameObject& obj, Vector3 to, float duration);
TweenRef MoveLocalX(GameObject& obj, float to, float duration);
TweenRef MoveLocalY(GameObject& obj, float to, float duration);
TweenRef MoveLocalZ(GameObject& obj, float to, float duration);
/// Turns the local rotation to the given euler angles in degrees.
TweenRef Rotate(GameObject& obj, Vector3 toEuler, float duration);
/// Turns the object by `degrees` about a world axis through its own position.
TweenRef RotateAround(GameObject& obj, Vector3 axis, float degrees, float duration);
TweenRef Scale(GameObject& obj, Vector3 to, float duration);
TweenRef Color(Image& image, engine::Color to, float duration);
TweenRef Value(float from, float to, float duration, std::function<void(float)> onUpdate);
TweenRef DelayedCall(float delay, std::function<void()> fn);
/// Kills every tween of the object.
void KillAll(GameObject& obj);
}  // namespace Tween

/// The runtime's set of tweens, advanced once per frame.
class TweenSystem {
public:
    uint64_t Add(TweenState state);
    TweenState* Find(uint64_t id);
    void KillTarget(ObjectId target);
    /// Advances every tween by the frame time and completes those that end.
    void Advance(Runtime& rt, float dt, float unscaledDt);
    size_t Count() const { return tweens_.size(); }

private:
    void Apply(Runtime& rt, TweenState& t, float progress, bool done);
    void Begin(Runtime& rt, TweenState& t);
    static bool TargetLives(const Runtime& rt, const TweenState& t);
    std::vector<std::unique_ptr<TweenState>> tweens_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
