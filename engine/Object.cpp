/*
 * Transforms store local values alone: world values are worked out on each read by walking up the
 * parents, and a world value being set is turned back into a local one through the parent's
 * present world transform. Activity is cached instead, so a change of an object's own flag or of
 * its parent is pushed down through the children. Messages run through a list of named handlers
 * that grows but never shrinks, which is what lets callers hold on to indexes into it. Components
 * pass their timers and routines on to the runtime they reach through their object.
 */
#include "engine/Object.h"

#include <atomic>

#include <algorithm>

#include "engine/RuntimeApi.h"
#include "engine/Scheduler.h"

namespace engine {

// Shared by every runtime and thread: the number of a class is the same everywhere, and only the
// first use of a class takes one.
ComponentTypeId detail::NextComponentTypeId() {
    static std::atomic<ComponentTypeId> next{1};
    // Relaxed order is enough because the numbers need only be distinct. They start at 1, so the 0
    // a component's typeId_ begins with matches no class.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// --- Transform ---------------------------------------------------------------------------

// The parent's world place, rotation and scale in one walk up the hierarchy: asked for one by
// one, each level would walk the levels above it again. The sums are the ones position(),
// rotation() and lossyScale() would make, in the same order.
struct Transform::World {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

Transform::World Transform::WorldOf(const Transform& t) {
    GameObject* p = t.owner_.parent();
    if (!p) return {t.position_, t.rotation_, t.scale_};
    World up = WorldOf(p->transform());
    // Scale comes first, then rotation, then the offset. With an unrotated parent at x = 10 and
    // scale 2, a local x of 1 lands at 10 + 2 * 1 = 12.
    return {up.position + up.rotation * Vector3::Scale(up.scale, t.position_), up.rotation * t.rotation_,
            Vector3::Scale(up.scale, t.scale_)};
}

Vector3 Transform::position() const {
    GameObject* p = owner_.parent();
    if (!p) return position_;
    World up = WorldOf(p->transform());
    return up.position + up.rotation * Vector3::Scale(up.scale, position_);
}

void Transform::SetPosition(Vector3 world) {
    GameObject* p = owner_.parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    World up = WorldOf(p->transform());
    // Undoes the steps of position() in reverse order: offset, rotation, scale. With an unrotated
    // parent at x = 10 and scale 2, world x = 12 gives (12 - 10) / 2 = 1.
    Vector3 rel = up.rotation.Inverse() * (world - up.position);
    Vector3 s = up.scale;
    // An axis the parents scale to nearly nothing has no inverse, so the local value becomes 0
    // there instead of infinity or NaN.
    auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
    SetLocalPosition({rel.x * inv(s.x), rel.y * inv(s.y), rel.z * inv(s.z)});
}

Quaternion Transform::rotation() const {
    GameObject* p = owner_.parent();
    return p ? p->transform().rotation() * rotation_ : rotation_;
}

void Transform::SetRotation(Quaternion world) {
    GameObject* p = owner_.parent();
    // Inverse() just negates x, y and z, which is right for unit quaternions only; the rotating
    // methods below normalize their result for that reason.
    SetLocalRotation(p ? p->transform().rotation().Inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
    GameObject* p = owner_.parent();
    // A plain product per axis that leaves rotation out, so under an unevenly scaled parent a
    // rotated child gets an approximation.
    return p ? Vector3::Scale(p->transform().lossyScale(), scale_) : scale_;
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation((q * rotation()).Normalized());
}

void Transform::Rotate(Vector3 axis, float degrees) {
    // The new turn stands on the left, which makes the axis a world one; on the right it would be
    // the object's own.
    SetRotation((Quaternion::AngleAxis(degrees, axis) * rotation()).Normalized());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    SetRotation(Quaternion::LookRotation(target - position(), up));
}

// --- GameObject --------------------------------------------------------------------------

GameObject::GameObject(Runtime& runtime, ObjectId id, std::string name_)
    : name(std::move(name_)), runtime_(runtime), viewChanges_(runtime.viewChanges()), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent the flag is stored but nothing else changes until the parent
    // becomes active.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // A child's state depends on this result and its own flag, so when the result stays the same
    // nothing below can change and the walk stops.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    runtime_.viewChanges().Reshape(id_.index);
    runtime_.ActiveChanged(*this, now);
    for (GameObject* child : children_) child->RefreshActive(now);
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_ || parent == this) return;
    if (parent_) {
        auto& sib = parent_->children_;
        // Keeps the order of the remaining siblings, whose GetChild indexes move down by one; the
        // object joins its new parent as the last child.
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Needed here as well, since RefreshActive returns early when the move leaves the activity as
    // it was.
    runtime_.viewChanges().Reshape(id_.index);
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::GetChild(int i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (GameObject* c : children_) {
        if (c->name == childName) return c;
        // A whole branch is searched before the next sibling, so a match deep under the first
        // child wins over the second child itself.
        if (GameObject* d = c->FindChild(childName)) return d;
    }
    return nullptr;
}

void GameObject::AddMessageHandler(std::string method, Component* owner,
                                   std::function<void(std::string_view)> handler) {
    messageHandlers_.push_back({std::move(method), owner, std::move(handler)});
    // Index lists found earlier lack the new handler; the new version tells their holders to look
    // again.
    handlersVersion_++;
}

bool GameObject::SendMessage(std::string_view method, std::string_view argument) {
    return SendMessageFrom(0, method, argument);
}

// By index, and up to the current end: a handler may add handlers, and those named `method` are called too.
bool GameObject::SendMessageFrom(size_t first, std::string_view method, std::string_view argument) {
    bool any = false;
    for (size_t i = first; i < messageHandlers_.size(); i++) {
        auto& h = messageHandlers_[i];
        if (h.method != method) continue;
        // Tested just before each call, so a handler that disables a later handler's owner keeps
        // that one from running. Handlers without an owner always run.
        if (h.owner && !h.owner->isActiveAndEnabled()) continue;
        any = true;
        h.fn(argument);
    }
    return any;
}

void GameObject::FindMessageHandlers(std::string_view method, std::vector<uint32_t>& out) const {
    for (size_t i = 0; i < messageHandlers_.size(); i++)
        if (messageHandlers_[i].method == method) out.push_back(static_cast<uint32_t>(i));
}

bool GameObject::SendFoundMessage(const uint32_t* first, const uint32_t* last, std::string_view method,
                                  std::string_view argument) {
    // The caller's list must have been found at this version; a difference seen later then means a
    // handler added one during this send.
    const uint32_t version = handlersVersion_;
    bool any = false;
    for (const uint32_t* at = first; at != last; ++at) {
        auto& h = messageHandlers_[*at];
        if (h.owner && !h.owner->isActiveAndEnabled()) continue;
        any = true;
        h.fn(argument);
        // The handler added handlers: the rest are found by name, as SendMessage finds them.
        if (handlersVersion_ != version) {
            // With a list of 2 and 5, if handler 2 adds a match at 7, the search resumes at 3 and
            // reaches 5 and 7, none twice. The result has its own variable because any is already
            // true and || would skip the call.
            bool more = SendMessageFrom(*at + 1, method, argument);
            return any || more;
        }
    }
    return any;
}

// --- Component ---------------------------------------------------------------------------

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    object_->runtime().NoteActivityChange();
    object_->MarkViewChanged();
    // On an inactive object the flag is merely stored, and no callback runs from here.
    if (!object_->activeInHierarchy()) return;
    if (value) {
        object_->runtime().WakeIfReady(this);
    } else if (enabledCalled_) {
        // OnDisable runs only to close an earlier OnEnable. The flag is cleared first, so code
        // reached from OnDisable already finds the pair closed.
        enabledCalled_ = false;
        OnDisable();
    }
}

void Component::AddTimer(MethodCall call, float first, float period) {
    Runtime& rt = runtime();
    // The scheduler takes an absolute due time: at game time 12.5 a delay of 2 is due at 14.5. The
    // period stays a length.
    rt.scheduler().AddTimer(*this, call, rt.time.time + first, period);
}

void Component::InvokeLater(std::function<void()> fn, float delay) {
    Runtime& rt = runtime();
    rt.scheduler().AddTimer(*this, std::move(fn), rt.time.time + delay);
}

void Component::CancelTimers(const MethodKey* key) {
    runtime().scheduler().CancelTimers(*this, key);
}

// A null key stands for every timer of the component, including closures, which have no method to
// match.
void Component::CancelInvoke() { CancelTimers(nullptr); }

bool Component::HasTimer(const MethodKey& key) const {
    return runtime().scheduler().HasTimer(*this, key);
}

RoutineId Component::StartRoutine(Routine routine) { return runtime().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { runtime().StopRoutine(id); }
void Component::StopAllRoutines() { runtime().StopRoutines(*this); }

}  // namespace engine
