#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/ObjectId.h"
#include "engine/Routine.h"
#include "engine/ViewChanges.h"

namespace engine {

class Runtime;
class GameObject;
class Component;
struct PointerEvent;

/// A small number per component class, handed out at its first use: finding a component of a
/// class compares these instead of casting.
using ComponentTypeId = uint32_t;
namespace detail {
ComponentTypeId NextComponentTypeId();
}  // namespace detail
template <class T>
ComponentTypeId ComponentTypeIdOf() {
    static const ComponentTypeId id = detail::NextComponentTypeId();
    return id;
}

/// A component's method without arguments, as a timer keeps it: the method's bytes and a function
/// made for its class that calls it, so that a firing neither builds nor calls a closure.
struct MethodCall {
    /// The bytes of a member-function pointer; all zero for none.
    using Bytes = std::array<unsigned char, sizeof(void (Component::*)())>;
    void (*invoke)(Component& self, const Bytes& method) = nullptr;
    Bytes method{};
};

/// Position, rotation and scale of an object relative to its parent. They are read as fields
/// and set through the setters, which tell the runtime's ViewChanges when a value differs.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const Vector3& localPosition = position_;   ///< relative to the parent
    const Quaternion& localRotation = rotation_;  ///< relative to the parent
    const Vector3& localScale = scale_;         ///< relative to the parent
    void SetLocalPosition(Vector3 value);
    void SetLocalRotation(Quaternion value);
    void SetLocalScale(Vector3 value);

    GameObject& gameObject() const { return owner_; }
    /// World position (parents' rotation and scale applied).
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    /// Turns the object by `degrees` about a world axis through a world point.
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    /// Turns the object about a world axis through its own position.
    void Rotate(Vector3 axis, float degrees);
    /// Turns the object so that its forward (z) axis points at `target`.
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());
    Vector3 forward() const { return rotation() * Vector3{0, 0, 1}; }

private:
    struct World;
    static World WorldOf(const Transform& t);
    GameObject& owner_;
    Vector3 position_;
    Quaternion rotation_;
    Vector3 scale_ = Vector3::One();
};

/// A named scene object: an active flag, a place in the hierarchy, a transform and components.
/// Objects are owned by the runtime; hold them through Ref<GameObject>.
class GameObject {
public:
    GameObject(Runtime& runtime, ObjectId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string name;  ///< fixed at creation: the runtime finds objects by it

    ObjectId Id() const { return id_; }
    Runtime& runtime() const { return runtime_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates the object; components below it get OnEnable / OnDisable.
    void SetActive(bool active);
    /// True from Destroy until the end of the frame, when the object is removed.
    bool IsDestroyed() const { return destroyed_; }
    /// Tells the runtime's ViewChanges that what the object shows was given a new value.
    void MarkViewChanged() { viewChanges_.Mark(id_.index); }
    /// Whether a view takes the marks: when none does, a changed value need not be looked for.
    bool ViewWatched() const { return viewChanges_.watching(); }

    GameObject* parent() const { return parent_; }
    /// Re-parents the object, keeping its local transform.
    void SetParent(GameObject* parent);
    int childCount() const { return static_cast<int>(children_.size()); }
    /// The i-th child, or nullptr when there is none.
    GameObject* GetChild(int i) const;
    const std::vector<GameObject*>& children() const { return children_; }
    /// The first descendant (depth first) with this name, or nullptr.
    GameObject* FindChild(std::string_view childName) const;

    /// Adds a component; it gets Awake and OnEnable at once, or when the build it is part of ends.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Registers a named handler that animation events and SendMessage call; it runs only
    /// while `owner` (when given) is active and enabled.
    void AddMessageHandler(std::string method, Component* owner, std::function<void(std::string_view)> handler);
    /// Calls the handler named `method` of this object's enabled components; false when none.
    bool SendMessage(std::string_view method, std::string_view argument = {});
    /// Moves on whenever a handler is added: handlers found by name stay right until it does.
    uint32_t messageHandlersVersion() const { return handlersVersion_; }
    /// Appends the places of the handlers named `method`, in the order SendMessage calls them.
    void FindMessageHandlers(std::string_view method, std::vector<uint32_t>& out) const;
    /// SendMessage for handlers found by FindMessageHandlers at the current version: an animation
    /// event is sent every bounce, and its handlers need not be looked for by name each time.
    bool SendFoundMessage(const uint32_t* first, const uint32_t* last, std::string_view method,
                          std::string_view argument);

private:
    friend class Runtime;
    void AttachComponent(Component* c);
    void RefreshActive(bool parentActive);
    bool SendMessageFrom(size_t first, std::string_view method, std::string_view argument);

    Runtime& runtime_;
    ViewChanges& viewChanges_;  ///< the runtime's, reached on every changed value
    ObjectId id_;
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool dontDestroyOnLoad_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    struct MessageHandler {
        std::string method;
        Component* owner;
        std::function<void(std::string_view)> fn;
    };
    std::vector<MessageHandler> messageHandlers_;  ///< only ever added to
    uint32_t handlersVersion_ = 0;
};

// Set every frame by movers of all kinds: a value that stays is no change, and while no view
// watches (a game nobody draws) not even the comparison is made.
// Compared bit for bit, as the view sends the bits: 0 and -0 differ, a NaN written again is none.
inline void Transform::SetLocalPosition(Vector3 value) {
    if (owner_.ViewWatched() && std::memcmp(&value, &position_, sizeof value) != 0) owner_.MarkViewChanged();
    position_ = value;
}
inline void Transform::SetLocalRotation(Quaternion value) {
    if (owner_.ViewWatched() && std::memcmp(&value, &rotation_, sizeof value) != 0) owner_.MarkViewChanged();
    rotation_ = value;
}
inline void Transform::SetLocalScale(Vector3 value) {
    if (owner_.ViewWatched() && std::memcmp(&value, &scale_, sizeof value) != 0) owner_.MarkViewChanged();
    scale_ = value;
}

/// Base of every component. The lifecycle steps are called by the runtime in the frame order
/// documented on Runtime::Step.
class Component {
public:
    Component() = default;
    // Components that show fields through references to their own members must not be copied.
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    Runtime& runtime() const { return object_->runtime(); }

    /// Whether the component takes part (Behaviour.enabled); toggling calls OnEnable / OnDisable.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    /// Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !object_->IsDestroyed(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}

    /// Calls `method` after `first` seconds of game time, then every `period` seconds, while the
    /// component is active. The identity of `method` is what CancelInvoke matches.
    template <class C>
    void InvokeRepeating(void (C::*method)(), float first, float period);
    /// Calls `method` once after `delay` seconds of game time.
    template <class C>
    void Invoke(void (C::*method)(), float delay);
    /// Calls a closure once after `delay` seconds (cancelled only by CancelInvoke()).
    void InvokeLater(std::function<void()> fn, float delay);
    /// Cancels every timer of this component.
    void CancelInvoke();
    /// Cancels the timers of one method.
    template <class C>
    void CancelInvoke(void (C::*method)());
    /// True when a timer of `method` is pending.
    template <class C>
    bool IsInvoking(void (C::*method)()) const;

    /// Starts a routine; it runs at once up to its first wait. It stops when the object is
    /// deactivated or destroyed.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

protected:
    /// Sets a field the view shows, marking the object when the value is new. A float is new
    /// when its bits are, as the view sends them: 0 and -0 differ, and each is stored as given.
    template <class T, class V>
    void SetViewed(T& field, const V& value) {
        if constexpr (std::is_floating_point_v<T>) {
            const T bits = static_cast<T>(value);
            if (std::memcmp(&field, &bits, sizeof bits) == 0) return;
            field = bits;
        } else {
            if (field == value) return;
            field = value;
        }
        object_->MarkViewChanged();
    }

private:
    friend class Runtime;
    friend class GameObject;
    using MethodKey = MethodCall::Bytes;
    template <class C>
    static MethodKey KeyOf(void (C::*method)());
    template <class C>
    static MethodCall CallOf(void (C::*method)());
    template <class C>
    static void InvokeMethod(Component& self, const MethodKey& method);
    void AddTimer(MethodCall call, float first, float period);
    void CancelTimers(const MethodKey* key);
    bool HasTimer(const MethodKey& key) const;

    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool dormant_ = false;  ///< not started, and out of the runtime's list until WakeIfReady
    bool enabledCalled_ = false;  ///< OnEnable ran and OnDisable has not
    uint64_t creationSerial_ = 0;
    ComponentTypeId typeId_ = 0;  ///< of the class it was made as
};

/// Weak reference to an object or a component: reads as empty once its object is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // NOLINT(google-explicit-constructor): references are made from pointers freely
    Ref(T& target) : Ref(&target) {}

    /// The target, or nullptr when it is gone (or was never set).
    T* Get() const;
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    ObjectId Id() const { return id_; }

private:
    const uint32_t* generation_ = nullptr;  ///< its object's slot's, which moves on as the object goes
    ObjectId id_;
    T* ptr_ = nullptr;
};

}  // namespace engine
