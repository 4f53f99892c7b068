#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/GlobalStates.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/ViewChanges.h"

// What components see of their runtime: time, objects (Find, Instantiate, Destroy,
// GetComponent), per-runtime state (Global) and services. The frame's own machinery, the
// scheduler and the tweens, is in engine/Runtime.h, which components need not include.

namespace engine {

class Animator;
struct AnimationClip;
class Camera;
class Scheduler;
class TweenSystem;

namespace detail {
size_t NextGlobalSlot();
size_t NextServiceSlot();
}  // namespace detail
/// A small number per type of per-runtime state: a listed type's place in GlobalStates, an
/// instance of a listed family's one handed out at its first use, after those.
template <class T>
size_t GlobalSlotOf() {
    if constexpr (kGlobalStateIndex<T> < kGlobalStateCount) {
        return kGlobalStateIndex<T>;
    } else {
        static const size_t slot = kGlobalStateCount + detail::NextGlobalSlot();
        return slot;
    }
}
/// A small number per service interface, handed out at its first use and the same in every
/// runtime: a service is found by it in one step, not by hashing the type's name.
template <class T>
size_t ServiceSlotOf() {
    static const size_t slot = detail::NextServiceSlot();
    return slot;
}

/// One "process" of the game: owns the scenes and their objects, the clocks, the scheduler,
/// the tweens, the input state, the resource templates, the random source, the log and the
/// platform services. Every static accessor of the game and the SDK (singletons, the event
/// bus, the preference bank) reaches the runtime that is current on this thread, so a test
/// or a simulation can run many independent games. There is no other process-wide state.
class Runtime {
public:
    explicit Runtime(uint64_t seed = 1);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The runtime current on this thread (the most recently made one, unless changed).
    static Runtime* Current() { return tCurrent_; }
    /// Makes this runtime the current one on this thread.
    void MakeCurrent();

    /// Runs one frame of `dt` seconds, in the documented frame order. Refused during a step
    /// (IsStepping): a frame inside a frame would run every phase twice over one clock.
    void Step(float dt);
    /// Runs frames of `dt` seconds until `seconds` have passed. Refused during a step, as Step.
    void Advance(double seconds, float dt);

    Clock time;         ///< the frame clocks
    InputState input;   ///< input state of the current frame
    /// Nobody sees this game (a host running many games for their results): work whose only
    /// outcome is something seen, such as a floating text, may be left out. Never changes a result.
    bool unobserved = false;
    Log& log() { return log_; }
    /// What changed for a view since it last looked.
    ViewChanges& viewChanges() { return viewChanges_; }
    Random& random() { return random_; }
    TweenSystem& tweens();

    // --- objects -------------------------------------------------------------------------
    /// Creates an empty active object in the current scene.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    /// Registers a resource template: a builder that fills a new root object.
    void RegisterTemplate(std::string name, std::function<void(GameObject&)> build);
    bool HasTemplate(std::string_view name) const;
    /// Builds an object from a named template; its components wake after it is placed.
    GameObject& Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                            GameObject* parent = nullptr);
    /// Marks the object (and its children) for removal at the end of the frame, or after
    /// `delay` seconds of game time. Its fields stay readable until the removal.
    void Destroy(GameObject& obj, float delay = 0);
    /// Keeps a root object alive across scene switches.
    void DontDestroyOnLoad(GameObject& obj);
    /// A slot's generation moves on as its object goes, and no id of a generation it has yet to
    /// reach exists: a matching generation alone says the object is there.
    bool IsAlive(ObjectId id) const { return id.index < slots_.size() && *slots_[id.index].generation == id.generation; }
    GameObject* Resolve(ObjectId id) const;
    /// The first object active in the hierarchy with this name, in creation order.
    GameObject* Find(std::string_view name) const;
    /// The first object with this name, active or not.
    GameObject* FindIncludingInactive(std::string_view name) const;
    /// The first component of type T on an active object, in creation order.
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    /// Live objects in creation order (valid until the next removal).
    const std::vector<GameObject*>& Objects() const { return objects_; }
    /// One more than the highest ObjectId::index in use (slots are reused, so this stays small).
    size_t ObjectSlotCount() const { return slots_.size(); }
    /// Objects removed so far. A reference reads as empty only once its object is removed: one
    /// that read as alive reads so until this moves on.
    uint64_t RemovedCount() const { return removedCount_; }
    /// The component as a T, or nullptr when it is not one.
    template <class T>
    T* As(Component* c) const;
    /// The camera marked main on an active object, or nullptr.
    Camera* MainCamera() const;

    /// While a build is open, new components wake only when the outermost build ends, so a
    /// builder can set their fields first (as a template or scene would).
    void BeginBuild() { buildDepth_++; }
    void EndBuild();

    // --- animation clips ------------------------------------------------------------------
    void RegisterClip(AnimationClip clip);
    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;

    // --- scenes ---------------------------------------------------------------------------
    void RegisterScene(int buildIndex, std::string name, std::function<void(Runtime&)> build);
    /// Asks for a scene switch; it happens at the end of the current frame.
    void LoadScene(int buildIndex);
    /// Switches at once (start-up, tests). Refused during a step (IsStepping): it would delete
    /// objects under the code that is running; LoadScene switches at the frame's end instead.
    void LoadSceneNow(int buildIndex);
    /// True while Step runs component code, when objects may be marked but not deleted.
    bool IsLocked() const { return locked_; }
    /// True from the start of Step to its end. Step, Advance, LoadSceneNow and destroying the
    /// runtime are refused meanwhile, in every build: the calls log an error and throw
    /// std::logic_error (the destructor, which cannot throw, ends the program).
    bool IsStepping() const { return stepping_; }
    int activeSceneBuildIndex() const { return activeScene_; }
    /// Called after each scene load with the scene's build index.
    int AddSceneLoadedListener(std::function<void(int)> listener);
    void RemoveSceneLoadedListener(int handle);

    // --- host side ------------------------------------------------------------------------
    /// Queues host input for the next frame.
    void QueueInput(InputEvent event);
    /// Queues a service notification: delivered on a later frame, after `delaySeconds` of real time.
    void Post(std::function<void()> notification, double delaySeconds = 0);
    /// App pause or resume, delivered to every component next frame.
    void QueuePause(bool paused);
    /// App quit, delivered to every component next frame.
    void QueueQuit();
    size_t PendingPosts() const;

    // --- sounds requested ---------------------------------------------------------------------
    void RecordSound(SoundPlay play);
    const std::vector<SoundPlay>& FrameSounds() const { return frameSounds_; }
    const std::map<std::string, int>& SoundCounts() const { return soundCounts_; }

    // --- services and per-runtime state ---------------------------------------------------
    /// The platform service of type T, or nullptr when none is installed.
    template <class T>
    T* Service() const;
    template <class T>
    void SetService(std::shared_ptr<T> service);
    /// Per-runtime state of type T, created on first use (static tables of the game and SDK).
    /// Every such type is named in engine/GlobalStates.h: any other T does not compile.
    template <class T>
    T& Global();

    // --- scheduler (used through Component) ----------------------------------------------------
    Scheduler& scheduler();
    const Scheduler& scheduler() const;
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);
    size_t RoutineCount() const;
    size_t TimerCount() const;

private:
    friend class GameObject;
    friend class Component;
    friend class Animator;
    template <class T>
    friend class Ref;

    struct Slot {
        std::unique_ptr<GameObject> object;
        /// On the heap, so that a reference can keep its address and read it alone (slots are
        /// never taken away, though the list of them moves as it grows).
        std::unique_ptr<uint32_t> generation = std::make_unique<uint32_t>(1);
    };
    struct SceneDef {
        std::string name;
        std::function<void(Runtime&)> build;
    };

    // The frame, step by step.
    void AdvanceClocks(float dt);
    void ResetFrameInput();
    void DeliverQueued();
    void StartComponents();
    void UpdateComponents();
    void DestroyDueObjects();
    void FireTimers();
    void ResumeRoutines();
    void AdvanceTweens();
    void AdvanceAnimators();
    void RemoveDestroyed();
    void SwitchSceneIfRequested();

    /// Sets one of the step's flags for a scope, and clears it also when the scope throws.
    class FlagScope {
    public:
        explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~FlagScope() { flag_ = false; }
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;

    private:
        bool& flag_;
    };
    /// Throws when a step is running: `call` is what was refused.
    void RefuseWhileStepping(const char* call);
    void SwitchScene(int buildIndex);

    GameObject& NewObject(std::string name, GameObject* parent);
    void OnComponentAdded(Component* c, bool hasUpdate);
    void WakeIfReady(Component* c);
    void InsertUnstarted(Component* c);
    void ActiveChanged(GameObject& obj, bool nowActive);
    void MarkDestroyed(GameObject& obj);
    void DeliverInput(const InputEvent& e);
    void ForEachAwakeComponent(const std::function<void(Component&)>& fn);

    Log log_;
    ViewChanges viewChanges_;
    Random random_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<GameObject*> objects_;   ///< creation order
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    /// Live objects by name, each list in creation order: widgets are looked up by name many
    /// times a frame among a thousand objects.
    std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> byName_;
    std::vector<Component*> components_; ///< creation order
    std::vector<Component*> updating_;   ///< the ones with their own Update, creation order
    /// An entry of updating_ whose Update runs: started, active and enabled.
    struct UpdateEntry {
        Component* component;
        size_t place;  ///< in updating_
    };
    /// The entries of updating_ that were started, active and enabled when it was made, in that
    /// order. Holds while activityVersion_ equals updateListVersion_ (every change of enabled,
    /// active or destroyed moves the version on) and no component has started or left updating_
    /// since (both set updateListVersion_ to 0, a version never reached). The sanitizer build
    /// makes it again each frame it is used and compares.
    std::vector<UpdateEntry> updateList_;
    uint32_t updateListVersion_ = 0;
    void MakeUpdateList(std::vector<UpdateEntry>& list) const;
    std::vector<Component*> unstarted_;  ///< not started and not dormant, creation order
    std::vector<Component*> rewoken_;    ///< dormant ones made ready while StartComponents runs
    bool starting_ = false;
    /// The animators that have had a clip, creation order: most never play one, and only these
    /// are advanced each frame.
    std::vector<Animator*> animators_;
    size_t advancing_ = 0;    ///< while AdvanceAnimators runs: the index it is at
    size_t advanceEnd_ = 0;   ///< while AdvanceAnimators runs: the end of the animators it visits
    uint64_t advanceSerialEnd_ = 0;  ///< while AdvanceAnimators runs: components made from then on wait
    bool advancingAnimators_ = false;
    void ListAnimator(Animator* a);
    /// Moves on whenever a component may become active and enabled or stop being so: the
    /// animators' kept steps hold only while it stays.
    uint32_t activityVersion_ = 1;
    void NoteActivityChange() {
        if (++activityVersion_ == 0) activityVersion_ = 1;  // 0 would make a key that means none
    }
    uint64_t AnimatorKey(float dt) const;
    std::vector<Component*> pendingWake_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<std::pair<ObjectId, double>> delayedDestroys_;
    /// The scheduler and the tweens (engine/Runtime.h): apart, so that their headers reach only
    /// the sources that step frames.
    struct Frame;
    std::unique_ptr<Frame> frame_;
    std::vector<InputEvent> inputQueue_;
    std::unordered_map<std::string, std::function<void(GameObject&)>> templates_;
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;
    std::map<int, SceneDef> scenes_;
    std::vector<std::pair<int, std::function<void(int)>>> sceneListeners_;
    std::vector<SoundPlay> frameSounds_;
    std::map<std::string, int> soundCounts_;
    /// Current(): read inline, as every static accessor of the game and the SDK asks for it.
    /// Constant-initialized, so that no other file's read of it goes through an initializer check.
    static constinit thread_local Runtime* tCurrent_;
    std::vector<std::shared_ptr<void>> services_;  ///< by ServiceSlotOf<T>(); empty where none is set
    std::vector<std::pair<std::pair<const std::type_info*, std::type_index>, std::shared_ptr<void>>> globals_;
    /// By GlobalSlotOf<T>(): the entries of globals_ already found. The listed types' slots are
    /// there from the start and never go, so that their lookup reads a known place unchecked.
    std::vector<void*> globalSlots_ = std::vector<void*>(kGlobalStateCount, nullptr);
    /// Global<T> the first time in this runtime; out of line, so that the lookup every later
    /// call makes stays a few instructions, inlined where it is asked for.
    template <class T>
    [[gnu::noinline]] T& FindGlobal(size_t slot);
    mutable Ref<Camera> mainCamera_;  ///< cached: many texts face the camera every frame
    /// [wanted class][component's class]: 1 is one, -1 is not, 0 not known yet. Components are
    /// looked for by class hundreds of times a frame; a cast runs once per pair of classes.
    mutable std::vector<std::vector<int8_t>> kinship_;
    const std::vector<int8_t>* KinshipRow(ComponentTypeId wanted) const {
        return wanted < kinship_.size() ? &kinship_[wanted] : nullptr;
    }
    /// As<T> for a component not of class T itself nor known not to be one; kept out of line so
    /// that the common answers stay small enough to inline in every search.
    template <class T>
    [[gnu::noinline]] T* AsKin(Component* c, ComponentTypeId wanted) const;
    int activeScene_ = -1;
    int requestedScene_ = -1;
    int nextListener_ = 1;
    int buildDepth_ = 0;
    bool locked_ = false;    ///< see IsLocked
    bool stepping_ = false;  ///< see IsStepping
    uint64_t nextSerial_ = 1;
    uint64_t removedCount_ = 0;  ///< see RemovedCount
};

// --- template definitions ----------------------------------------------------------------

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    ref.object_ = this;
    ref.typeId_ = ComponentTypeIdOf<T>();
    components_.push_back(std::move(owned));
    // Only components whose class has its own Update are visited each frame for it.
    runtime_.OnComponentAdded(&ref, !std::is_same_v<decltype(&T::Update), void (Component::*)()>);
    return ref;
}

template <class T>
T* Runtime::As(Component* c) const {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        const ComponentTypeId wanted = ComponentTypeIdOf<T>();
        if (c->typeId_ == wanted) return static_cast<T*>(c);
        // Most components are known not to be one: answered inline, the rest out of line.
        const std::vector<int8_t>* row = KinshipRow(wanted);
        if (row && c->typeId_ < row->size() && (*row)[c->typeId_] < 0) return nullptr;
        return AsKin<T>(c, wanted);
    }
}

template <class T>
T* Runtime::AsKin(Component* c, ComponentTypeId wanted) const {
    if (kinship_.size() <= wanted) kinship_.resize(wanted + 1);
    std::vector<int8_t>& row = kinship_[wanted];
    if (row.size() <= c->typeId_) row.resize(c->typeId_ + 1, 0);
    int8_t& kin = row[c->typeId_];
    if (kin < 0) return nullptr;
    // A class derived from T: the cast finds the T inside it.
    T* t = dynamic_cast<T*>(c);
    kin = t ? 1 : -1;
    return t;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = runtime_.As<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (GameObject* child : children_)
        if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
}

template <class C>
Component::MethodKey Component::KeyOf(void (C::*method)()) {
    static_assert(sizeof(method) == sizeof(MethodKey), "a member-function pointer has one size for every class");
    MethodKey key;
    std::memcpy(key.data(), &method, sizeof(method));
    return key;
}

template <class C>
void Component::InvokeMethod(Component& self, const MethodKey& method) {
    void (C::*m)();
    std::memcpy(&m, method.data(), sizeof(m));
    (static_cast<C&>(self).*m)();
}

template <class C>
MethodCall Component::CallOf(void (C::*method)()) {
    static_assert(std::is_base_of_v<Component, C>);
    return {&Component::InvokeMethod<C>, KeyOf(method)};
}

template <class C>
void Component::InvokeRepeating(void (C::*method)(), float first, float period) {
    AddTimer(CallOf(method), first, period);
}

template <class C>
void Component::Invoke(void (C::*method)(), float delay) {
    AddTimer(CallOf(method), delay, -1);
}

template <class C>
void Component::CancelInvoke(void (C::*method)()) {
    MethodKey key = KeyOf(method);
    CancelTimers(&key);
}

template <class C>
bool Component::IsInvoking(void (C::*method)()) const {
    return HasTimer(KeyOf(method));
}

template <class T>
Ref<T>::Ref(T* target) {
    if (!target) return;
    ptr_ = target;
    const GameObject* obj;
    if constexpr (std::is_base_of_v<GameObject, T>)
        obj = target;
    else
        obj = &target->gameObject();
    id_ = obj->Id();
    generation_ = obj->runtime().slots_[id_.index].generation.get();
}

template <class T>
T* Ref<T>::Get() const {
    return generation_ && *generation_ == id_.generation ? ptr_ : nullptr;
}

template <class T>
T* Runtime::FindObjectOfType() const {
    for (Component* c : components_)
        if (c->isActiveAndEnabled())
            if (T* t = As<T>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Runtime::FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : components_)
        if (c->isActiveAndEnabled())
            if (T* t = As<T>(c)) out.push_back(t);
    return out;
}

template <class T>
T* Runtime::Service() const {
    const size_t slot = ServiceSlotOf<T>();
    return slot < services_.size() ? static_cast<T*>(services_[slot].get()) : nullptr;
}

template <class T>
void Runtime::SetService(std::shared_ptr<T> service) {
    const size_t slot = ServiceSlotOf<T>();
    if (services_.size() <= slot) services_.resize(slot + 1);
    services_[slot] = std::move(service);
}

template <class T>
T& Runtime::Global() {
    static_assert(kIsGlobalState<T>, "a per-runtime state belongs in the list of engine/GlobalStates.h");
    // Asked for hundreds of times a frame: straight from the type's slot once it is known.
    const size_t slot = GlobalSlotOf<T>();
    if constexpr (kGlobalStateIndex<T> < kGlobalStateCount) {
        if (void* found = globalSlots_.data()[slot]) return *static_cast<T*>(found);
    } else {
        if (slot < globalSlots_.size() && globalSlots_[slot]) return *static_cast<T*>(globalSlots_[slot]);
    }
    return FindGlobal<T>(slot);
}

template <class T>
T& Runtime::FindGlobal(size_t slot) {
    // The type's own type_info is matched by address first, as comparing type_index may compare
    // the type names.
    const std::type_info& type = typeid(T);
    void* found = nullptr;
    for (auto& [k, v] : globals_)
        if (k.first == &type) found = v.get();
    if (!found)
        for (auto& [k, v] : globals_)
            if (k.second == std::type_index(type)) found = v.get();
    if (!found) {
        globals_.emplace_back(std::make_pair(&type, std::type_index(type)), std::make_shared<T>());
        found = globals_.back().second.get();
    }
    if (globalSlots_.size() <= slot) globalSlots_.resize(slot + 1, nullptr);
    globalSlots_[slot] = found;
    return *static_cast<T*>(found);
}

}  // namespace engine
