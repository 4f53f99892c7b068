/*
 * Creates animations and moves them forward once per frame. A factory fills a TweenState and Add
 * stores it under a fresh id; the returned handle keeps just the runtime and that id, so each
 * chained setting looks the state up again and does nothing once it is erased. Advance then uses
 * up the delay, lets Begin capture the start values, has Apply write the eased value and finally
 * runs the completion callback. Ending a tween sets its killed flag, and the entry stays in the
 * list until the sweep that closes Advance.
 */
#include "engine/Tween.h"

#include <algorithm>

#include "engine/RuntimeApi.h"
#include "engine/Ui.h"

namespace engine {

// --- TweenRef ----------------------------------------------------------------------------

TweenState* TweenRef::State() const { return runtime_ ? runtime_->tweens().Find(id_) : nullptr; }

TweenRef& TweenRef::SetEase(Ease ease) {
    if (auto* s = State()) s->ease = ease;
    return *this;
}
TweenRef& TweenRef::SetDelay(float seconds) {
    if (auto* s = State()) s->delay = std::max(0.0f, seconds);
    return *this;
}
TweenRef& TweenRef::SetIgnoreTimeScale(bool realtime) {
    if (auto* s = State()) s->realtime = realtime;
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    if (auto* s = State()) s->onComplete = std::move(fn);
    return *this;
}
TweenRef& TweenRef::OnUpdate(std::function<void(float)> fn) {
    if (auto* s = State()) s->onUpdate = std::move(fn);
    return *this;
}
// Sets a flag and erases nothing, so a callback may kill any tween, its own included, while
// Advance is walking the list.
void TweenRef::Kill() {
    if (auto* s = State()) s->killed = true;
}
bool TweenRef::IsActive() const {
    auto* s = State();
    return s && !s->killed;
}

// --- factories ---------------------------------------------------------------------------

namespace Tween {
namespace {
TweenRef Start(Runtime& rt, TweenState s) {
    uint64_t id = rt.tweens().Add(std::move(s));
    return {&rt, id};
}
// A tween on an object belongs to the object's runtime, whichever is current.
TweenRef Start(GameObject& obj, TweenState s) { return Start(obj.runtime(), std::move(s)); }
// Tweens without an object go to the current runtime, which is dereferenced unchecked: one must be
// current when Value or DelayedCall is used.
TweenRef Start(TweenState s) { return Start(*Runtime::Current(), std::move(s)); }
TweenState OnObject(GameObject& obj, TweenKind kind, float duration) {
    TweenState s;
    s.kind = kind;
    s.target = obj.Id();
    s.hasTarget = true;
    s.duration = std::max(0.0f, duration);
    return s;
}
}  // namespace

TweenRef Move(GameObject& obj, Vector3 to, float d) {
    auto s = OnObject(obj, TweenKind::Move, d);
    s.toV = to;
    return Start(obj, std::move(s));
}
TweenRef MoveLocal(GameObject& obj, Vector3 to, float d) {
    auto s = OnObject(obj, TweenKind::MoveLocal, d);
    s.toV = to;
    return Start(obj, std::move(s));
}
TweenRef MoveLocalX(GameObject& obj, float to, float d) {
    auto s = OnObject(obj, TweenKind::MoveLocalX, d);
    s.toF = to;
    return Start(obj, std::move(s));
}
TweenRef MoveLocalY(GameObject& obj, float to, float d) {
    auto s = OnObject(obj, TweenKind::MoveLocalY, d);
    s.toF = to;
    return Start(obj, std::move(s));
}
TweenRef MoveLocalZ(GameObject& obj, float to, float d) {
    auto s = OnObject(obj, TweenKind::MoveLocalZ, d);
    s.toF = to;
    return Start(obj, std::move(s));
}
// The angles become a quaternion here, and Apply slerps to it from the rotation Begin read. A
// quaternion holds an orientation, not a number of turns, so a full spin needs RotateAround.
TweenRef Rotate(GameObject& obj, Vector3 toEuler, float d) {
    auto s = OnObject(obj, TweenKind::Rotate, d);
    s.toV = toEuler;
    s.toQ = Quaternion::Euler(toEuler);
    return Start(obj, std::move(s));
}
TweenRef RotateAround(GameObject& obj, Vector3 axis, float degrees, float d) {
    auto s = OnObject(obj, TweenKind::RotateAround, d);
    s.axis = axis;
    s.toF = degrees;
    return Start(obj, std::move(s));
}
TweenRef Scale(GameObject& obj, Vector3 to, float d) {
    auto s = OnObject(obj, TweenKind::Scale, d);
    s.toV = to;
    return Start(obj, std::move(s));
}
// The tween targets the image's object, so the target check in Advance runs before the raw image
// pointer is used.
TweenRef Color(Image& image, engine::Color to, float d) {
    auto s = OnObject(image.gameObject(), TweenKind::Color, d);
    s.image = &image;
    s.toC = to;
    return Start(image.gameObject(), std::move(s));
}
TweenRef Value(float from, float to, float d, std::function<void(float)> onUpdate) {
    TweenState s;
    s.kind = TweenKind::Value;
    s.fromF = from;
    s.toF = to;
    s.duration = std::max(0.0f, d);
    s.onUpdate = std::move(onUpdate);
    return Start(std::move(s));
}
// Duration stays 0, so the tween completes in the first Advance that uses up the delay. It has no
// target, so Apply returns without doing anything.
TweenRef DelayedCall(float delay, std::function<void()> fn) {
    TweenState s;
    s.kind = TweenKind::Call;
    s.delay = std::max(0.0f, delay);
    s.onComplete = std::move(fn);
    return Start(std::move(s));
}
void KillAll(GameObject& obj) { obj.runtime().tweens().KillTarget(obj.Id()); }
}  // namespace Tween

// --- system ------------------------------------------------------------------------------

uint64_t TweenSystem::Add(TweenState state) {
    state.id = nextId_++;
    // Each state has its own allocation, so the reference Advance holds stays valid when a
    // callback adds a tween and the vector grows.
    tweens_.push_back(std::make_unique<TweenState>(std::move(state)));
    return tweens_.back()->id;
}

TweenState* TweenSystem::Find(uint64_t id) {
    // Recent tweens are looked up most (chained settings), so search from the back.
    for (auto it = tweens_.rbegin(); it != tweens_.rend(); ++it)
        if ((*it)->id == id) return it->get();
    return nullptr;
}

void TweenSystem::KillTarget(ObjectId target) {
    for (auto& t : tweens_)
        if (t->hasTarget && t->target == target) t->killed = true;
}

// An object marked for destruction can still resolve, so its flag is tested as well.
bool TweenSystem::TargetLives(const Runtime& rt, const TweenState& t) {
    GameObject* obj = rt.Resolve(t.target);
    return obj && !obj->IsDestroyed();
}

// Runs once the delay is over, not at creation, so a delayed tween starts from wherever the object
// is by then.
void TweenSystem::Begin(Runtime& rt, TweenState& t) {
    t.started = true;
    GameObject* obj = t.hasTarget ? rt.Resolve(t.target) : nullptr;
    if (!obj) return;
    Transform& tr = obj->transform();
    switch (t.kind) {
        case TweenKind::Move: t.fromV = tr.position(); break;
        case TweenKind::MoveLocal: t.fromV = tr.localPosition; break;
        case TweenKind::MoveLocalX: t.fromF = tr.localPosition.x; break;
        case TweenKind::MoveLocalY: t.fromF = tr.localPosition.y; break;
        case TweenKind::MoveLocalZ: t.fromF = tr.localPosition.z; break;
        case TweenKind::Rotate: t.fromQ = tr.localRotation; break;
        case TweenKind::Scale: t.fromV = tr.localScale; break;
        case TweenKind::Color: t.fromC = t.image->color; break;
        // RotateAround needs no start value, because Apply tracks the angle already turned.
        default: break;
    }
}

// Eased progress `p` may overshoot 1 (back, spring, elastic); `done` lands exactly on the
// target, which a lerp at 1 can miss by an ulp.
void TweenSystem::Apply(Runtime& rt, TweenState& t, float p, bool done) {
    auto lerpV = [&](Vector3 from, Vector3 to) { return done ? to : Vector3::Lerp(from, to, p); };
    auto lerpF = [&](float from, float to) { return done ? to : Mathf::LerpUnclamped(from, to, p); };
    if (t.kind == TweenKind::Value) {
        // A Value tween hands its callback the interpolated number; the other kinds pass the eased
        // progress at the end of this method.
        if (t.onUpdate) t.onUpdate(lerpF(t.fromF, t.toF));
        return;
    }
    GameObject* obj = t.hasTarget ? rt.Resolve(t.target) : nullptr;
    if (!obj) return;
    Transform& tr = obj->transform();
    switch (t.kind) {
        case TweenKind::Move: tr.SetPosition(lerpV(t.fromV, t.toV)); break;
        case TweenKind::MoveLocal: tr.SetLocalPosition(lerpV(t.fromV, t.toV)); break;
        case TweenKind::MoveLocalX:
        case TweenKind::MoveLocalY:
        case TweenKind::MoveLocalZ: {
            // The position is read afresh each frame and one axis replaced, so tweens on different
            // axes of the same object can run together.
            Vector3 local = tr.localPosition;
            float& axis = t.kind == TweenKind::MoveLocalX ? local.x : t.kind == TweenKind::MoveLocalY ? local.y : local.z;
            axis = lerpF(t.fromF, t.toF);
            tr.SetLocalPosition(local);
            break;
        }
        case TweenKind::Rotate: tr.SetLocalRotation(done ? t.toQ : Quaternion::SlerpUnclamped(t.fromQ, t.toQ, p)); break;
        case TweenKind::RotateAround: {
            float angle = done ? t.toF : t.toF * p;
            // Turns by the difference from the last frame, which leaves other rotations of the
            // object in place. For 90 degrees, progress 0.5 turns 45; an overshoot to 1.1 turns 54
            // more, to 99; the final step turns back 9.
            tr.Rotate(t.axis, angle - t.appliedAngle);
            t.appliedAngle = angle;
            break;
        }
        case TweenKind::Scale: tr.SetLocalScale(lerpV(t.fromV, t.toV)); break;
        case TweenKind::Color: t.image->color = done ? t.toC : engine::Color::Lerp(t.fromC, t.toC, p); break;
        default: break;
    }
    if (t.onUpdate) t.onUpdate(p);
}

void TweenSystem::Advance(Runtime& rt, float dt, float unscaledDt) {
    // Tweens made by completion callbacks start next frame.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; i++) {
        TweenState& t = *tweens_[i];
        if (t.killed) continue;
        // A tween whose target is gone, or marked for removal, ends silently: its callback
        // would act on an object that no timer or routine serves any more.
        if (t.hasTarget && !TargetLives(rt, t)) {
            t.killed = true;
            continue;
        }
        float step = t.realtime ? unscaledDt : dt;
        if (t.delay > 0) {
            t.delay -= step;
            if (t.delay > 0) continue;
            // Time left over from the delay counts towards the animation: a delay of 0.05 with a
            // step of 0.08 leaves -0.03, so elapsed begins at 0.03.
            step = -t.delay;
            t.delay = 0;
        }
        if (!t.started) Begin(rt, t);
        t.elapsed += step;
        bool done = t.elapsed >= t.duration;
        float linear = done || t.duration <= 0 ? 1.0f : t.elapsed / t.duration;
        Apply(rt, t, done ? 1.0f : Evaluate(t.ease, linear), done);
        if (done) {
            // Set before the callback runs, so IsActive is already false inside it.
            t.killed = true;
            if (t.onComplete) {
                // Moved to a local first, so the running function survives if it sets a new
                // OnComplete on its own handle.
                auto fn = std::move(t.onComplete);
                fn();
            }
        }
    }
    // Erasing waits until the loop is over, because it shifts the indices the loop relies on.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->killed; }),
                  tweens_.end());
}

}  // namespace engine
