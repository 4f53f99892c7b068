#include "engine/Runtime.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/Rendering.h"
#include "engine/Ui.h"

namespace engine {

namespace {
// Live runtimes of this thread in creation order: when the current one goes, the newest
// remaining one becomes current, never a runtime already destroyed.
thread_local std::vector<Runtime*> tLive;
}  // namespace

// Shared by every runtime and thread, like the type it numbers.
size_t detail::NextGlobalSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
size_t detail::NextServiceSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Runtime::Runtime(uint64_t seed) : random_(seed), frame_(std::make_unique<Frame>(*this)) {
    tLive.push_back(this);
    tCurrent_ = this;
}

Runtime::~Runtime() {
    if (stepping_) {
        // The frames above this call still use the runtime: going on would free it under them.
        std::fputs("tamber: a runtime destroyed during its own step\n", stderr);
        std::abort();
    }
    Runtime* outer = tCurrent_;
    tCurrent_ = this;
    for (GameObject* obj : objects_)
        if (!obj->parent()) MarkDestroyed(*obj);
    RemoveDestroyed();
    frame_->scheduler.Clear();
    // The listed types' slots stay, empty: Global<T> reads them without a bounds check.
    std::fill(globalSlots_.begin(), globalSlots_.end(), nullptr);
    globals_.clear();
    services_.clear();
    tLive.erase(std::remove(tLive.begin(), tLive.end(), this), tLive.end());
    tCurrent_ = outer != this ? outer : tLive.empty() ? nullptr : tLive.back();
}

constinit thread_local Runtime* Runtime::tCurrent_ = nullptr;

TweenSystem& Runtime::tweens() { return frame_->tweens; }
Scheduler& Runtime::scheduler() { return frame_->scheduler; }
const Scheduler& Runtime::scheduler() const { return frame_->scheduler; }
size_t Runtime::PendingPosts() const { return frame_->scheduler.PendingPosts(); }
RoutineId Runtime::StartRoutine(Component& owner, Routine routine) {
    return frame_->scheduler.StartRoutine(owner, std::move(routine));
}
void Runtime::StopRoutine(RoutineId id) { frame_->scheduler.StopRoutine(id); }
void Runtime::StopRoutines(const Component& owner) { frame_->scheduler.StopRoutines(owner); }
size_t Runtime::RoutineCount() const { return frame_->scheduler.RoutineCount(); }
size_t Runtime::TimerCount() const { return frame_->scheduler.TimerCount(); }
void Runtime::MakeCurrent() { tCurrent_ = this; }

// The frame order is a contract that every component may rely on.
void Runtime::Step(float dt) {
    RefuseWhileStepping("Step");
    FlagScope stepping(stepping_);
    AdvanceClocks(dt);
    ResetFrameInput();
    {
        // Component code runs from here to the animators: nothing may delete objects meanwhile.
        FlagScope lock(locked_);
        DeliverQueued();
        StartComponents();
        UpdateComponents();
        DestroyDueObjects();
        FireTimers();
        ResumeRoutines();
        AdvanceTweens();
        AdvanceAnimators();
    }
    RemoveDestroyed();
    SwitchSceneIfRequested();
}

void Runtime::Advance(double seconds, float dt) {
    RefuseWhileStepping("Advance");
    double end = time.unscaledTime + seconds - dt * 0.5;
    while (time.unscaledTime < end) Step(dt);
}

void Runtime::AdvanceClocks(float dt) {
    if (dt < 0) dt = 0;
    time.unscaledDeltaTime = dt;
    time.deltaTime = std::min(dt, time.maximumDeltaTime) * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += dt;
    time.realtimeSinceStartup += dt;
    time.smoothDeltaTime = time.frameCount == 0 ? time.deltaTime : time.smoothDeltaTime * 0.8f + time.deltaTime * 0.2f;
    time.frameCount++;
    log_.SetFrame(time.frameCount);
}

// Sounds and pointer and key edges are per frame; the held button and the pointer stay.
void Runtime::ResetFrameInput() {
    frameSounds_.clear();
    input.buttonDown = input.buttonUp = false;
    input.keysDown.clear();
}

void Runtime::DeliverQueued() {
    std::vector<InputEvent> events;
    events.swap(inputQueue_);
    for (const auto& e : events) DeliverInput(e);
    frame_->scheduler.DeliverPosts(time.realtimeSinceStartup);
}

void Runtime::DeliverInput(const InputEvent& e) {
    using T = InputEvent::Type;
    if (e.type == T::Key) {
        input.keysDown.insert(e.key);
        return;
    }
    if (e.type == T::PointerDown || e.type == T::PointerUp || e.type == T::Drag) {
        input.mousePosition = e.pointer.position;
        if (e.type == T::PointerDown) input.buttonDown = input.buttonHeld = true;
        if (e.type == T::PointerUp) {
            input.buttonUp = true;
            input.buttonHeld = false;
        }
    }
    GameObject* target = e.target.empty() ? nullptr : Find(e.target);
    if (!target) return;
    if (e.type == T::Click) {
        if (auto* b = target->GetComponent<Button>()) b->Click();
        return;
    }
    for (const auto& c : target->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (e.type == T::PointerDown) c->OnPointerDown(e.pointer);
        if (e.type == T::PointerUp) c->OnPointerUp(e.pointer);
        if (e.type == T::Drag) c->OnDrag(e.pointer);
    }
}

// Components created by a Start wait for the next frame, as they would in components_ order.
// One that cannot start yet (inactive, disabled, not awake) leaves the list as dormant: most of
// them sit on inactive objects for good, and WakeIfReady, which every way of becoming ready
// passes through, puts them back.
void Runtime::StartComponents() {
    size_t n = unstarted_.size();
    starting_ = true;
    for (size_t i = 0; i < n; i++) {
        Component* c = unstarted_[i];  // by index: a Start may add components and move the list
        if (c->started_) continue;
        if (!c->awoken_ || !c->isActiveAndEnabled()) {
            c->dormant_ = true;
            continue;
        }
        c->started_ = true;
        updateListVersion_ = 0;
        c->Start();
    }
    starting_ = false;
    unstarted_.erase(unstarted_.begin(), unstarted_.begin() + static_cast<ptrdiff_t>(n));
    std::vector<Component*> woken;
    woken.swap(rewoken_);
    for (Component* c : woken) InsertUnstarted(c);
}

void Runtime::InsertUnstarted(Component* c) {
    auto at = std::lower_bound(unstarted_.begin(), unstarted_.end(), c->creationSerial_,
                               [](const Component* a, uint64_t serial) { return a->creationSerial_ < serial; });
    unstarted_.insert(at, c);
}

void Runtime::MakeUpdateList(std::vector<UpdateEntry>& list) const {
    list.clear();
    for (size_t i = 0; i < updating_.size(); i++)
        if (updating_[i]->started_ && updating_[i]->isActiveAndEnabled()) list.push_back({updating_[i], i});
}

// Most frames change nothing of what is active, enabled or started: the components to update
// are the kept list, called without their checks. Once an Update changes any of it, the rest
// of this frame's components are checked one by one, as each is reached.
void Runtime::UpdateComponents() {
    const size_t n = updating_.size();
    if (updateListVersion_ != activityVersion_) {
        MakeUpdateList(updateList_);
        updateListVersion_ = activityVersion_;
    } else {
#ifndef NDEBUG
        std::vector<UpdateEntry> fresh;
        MakeUpdateList(fresh);
        assert(fresh.size() == updateList_.size() &&
               std::equal(fresh.begin(), fresh.end(), updateList_.begin(),
                          [](const UpdateEntry& a, const UpdateEntry& b) {
                              return a.component == b.component && a.place == b.place;
                          }) &&
               "the kept update list outlived a change of what is active, enabled or started");
#endif
    }
    const uint32_t version = activityVersion_;
    const UpdateEntry* list = updateList_.data();
    const size_t count = updateList_.size();
    for (size_t k = 0; k < count; k++) {
        list[k].component->Update();
        if (activityVersion_ != version) {
            for (size_t i = list[k].place + 1; i < n; i++) {
                Component* c = updating_[i];
                if (c->started_ && c->isActiveAndEnabled()) c->Update();
            }
            return;
        }
    }
}

// Destroy(obj, delay) calls whose delay has run out mark their objects now.
void Runtime::DestroyDueObjects() {
    for (auto& [id, at] : delayedDestroys_)
        if (at <= time.time)
            if (GameObject* obj = Resolve(id)) Destroy(*obj);
    delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                          [&](const auto& d) { return d.second <= time.time; }),
                           delayedDestroys_.end());
}

// The clock is read once, as only Step moves it.
void Runtime::FireTimers() { frame_->scheduler.FireTimers(time.time + 1e-9); }

void Runtime::ResumeRoutines() { frame_->scheduler.ResumeRoutines(); }

void Runtime::AdvanceTweens() { frame_->tweens.Advance(*this, time.deltaTime, time.unscaledDeltaTime); }

// Animators made meanwhile wait for the next frame; the loop's place is kept in members, as an
// event handler may list an animator (see ListAnimator).
void Runtime::AdvanceAnimators() {
    advancingAnimators_ = true;
    advanceEnd_ = animators_.size();
    advanceSerialEnd_ = nextSerial_;
    const float dt = time.deltaTime;
    for (advancing_ = 0; advancing_ < advanceEnd_; advancing_++) {
        // Animators whose frame only moves their position go by in a loop that calls nothing:
        // the list, its end and the key (a handler may change what is active) stay until one
        // needs its full Advance.
        const uint64_t key = AnimatorKey(dt);
        Animator* const* list = animators_.data();
        size_t i = advancing_;
        for (const size_t end = advanceEnd_; i < end; i++) {
            [[maybe_unused]] const double from = list[i]->position_;
            if (!list[i]->QuickStep(key)) break;
            assert(list[i]->QuickStepHolds(dt, from) && "a kept animator step went stale");
        }
        advancing_ = i;
        if (i == advanceEnd_) break;
        Animator* a = list[i];
        // Kept for this key (so active, with its clip): an event is due, or the clock stands or
        // runs backwards.
        const bool kept = a->tickKey_ == key;
        if (!kept && (!a->HasClip() || !a->isActiveAndEnabled())) {
            a->tickKey_ = Animator::kNoTick;  // so that no later version can match an old key
            continue;
        }
        assert((!kept || a->isActiveAndEnabled()) && "a kept animator key outlived a change of what is active");
        a->Advance(dt);
        if (!kept) a->KeepQuickStep(dt, key);
    }
    advancingAnimators_ = false;
}

// The frame time's bits and the activity version: an animator's kept step holds while both do.
uint64_t Runtime::AnimatorKey(float dt) const {
    uint32_t bits;
    std::memcpy(&bits, &dt, sizeof bits);
    return static_cast<uint64_t>(activityVersion_) << 32 | bits;
}

// An animator's first clip puts it in the list, in creation order. One listed while the animators
// advance is visited this frame when it would have been with every animator listed: made before
// the pass began and after the pass's place.
void Runtime::ListAnimator(Animator* a) {
    auto at = std::lower_bound(animators_.begin(), animators_.end(), a->creationSerial_,
                               [](const Animator* b, uint64_t serial) { return b->creationSerial_ < serial; });
    const auto place = static_cast<size_t>(at - animators_.begin());
    animators_.insert(at, a);
    if (!advancingAnimators_ || a->creationSerial_ >= advanceSerialEnd_) return;
    advanceEnd_++;
    if (place <= advancing_) advancing_++;
}

// --- objects -----------------------------------------------------------------------------

GameObject& Runtime::NewObject(std::string name, GameObject* parent) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.object = std::make_unique<GameObject>(*this, ObjectId{index, *slot.generation}, std::move(name));
    GameObject& obj = *slot.object;
    objects_.push_back(&obj);
    byName_[obj.name].push_back(&obj);
    viewChanges_.Made(obj.Id());
    if (parent) obj.SetParent(parent);
    return obj;
}

GameObject& Runtime::CreateObject(std::string name, GameObject* parent) { return NewObject(std::move(name), parent); }

void Runtime::RegisterTemplate(std::string name, std::function<void(GameObject&)> build) {
    templates_[std::move(name)] = std::move(build);
}

bool Runtime::HasTemplate(std::string_view name) const { return templates_.count(std::string(name)) != 0; }

GameObject& Runtime::Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                                 GameObject* parent) {
    auto it = templates_.find(templateName);
    if (it == templates_.end()) throw std::invalid_argument("no resource template named " + templateName);
    BeginBuild();
    GameObject* obj = nullptr;
    try {
        obj = &NewObject(templateName, parent);
        it->second(*obj);
    } catch (...) {
        // A broken template must not leave the build open: nothing created later would wake.
        if (obj) MarkDestroyed(*obj);
        pendingWake_.erase(std::remove_if(pendingWake_.begin(), pendingWake_.end(),
                                          [](Component* c) { return c->gameObject().IsDestroyed(); }),
                           pendingWake_.end());
        EndBuild();
        throw;
    }
    obj->transform().SetPosition(position);
    obj->transform().SetRotation(rotation);
    EndBuild();
    return *obj;
}

void Runtime::EndBuild() {
    if (--buildDepth_ > 0) return;
    buildDepth_ = 0;
    std::vector<Component*> wake;
    wake.swap(pendingWake_);
    for (Component* c : wake) WakeIfReady(c);
}

void Runtime::OnComponentAdded(Component* c, bool hasUpdate) {
    c->creationSerial_ = nextSerial_++;
    components_.push_back(c);
    viewChanges_.Reshape(c->gameObject().Id().index);
    if (hasUpdate) updating_.push_back(c);
    unstarted_.push_back(c);
    if (buildDepth_ > 0)
        pendingWake_.push_back(c);
    else
        WakeIfReady(c);
}

// Awake on the first activation, OnEnable on each (while enabled).
void Runtime::WakeIfReady(Component* c) {
    GameObject& obj = c->gameObject();
    if (!obj.activeInHierarchy() || obj.IsDestroyed()) return;
    if (c->dormant_ && !c->started_) {
        c->dormant_ = false;
        // Not into the list StartComponents is walking: after it.
        if (starting_)
            rewoken_.push_back(c);
        else
            InsertUnstarted(c);
    }
    if (buildDepth_ > 0) {
        if (std::find(pendingWake_.begin(), pendingWake_.end(), c) == pendingWake_.end()) pendingWake_.push_back(c);
        return;
    }
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    if (c->enabled_ && !c->enabledCalled_ && obj.activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void Runtime::ActiveChanged(GameObject& obj, bool nowActive) {
    NoteActivityChange();
    // Index loop: a handler may add components to the object.
    for (size_t i = 0; i < obj.components_.size(); i++) {
        Component* c = obj.components_[i].get();
        if (nowActive) {
            WakeIfReady(c);
        } else {
            StopRoutines(*c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
}

void Runtime::Destroy(GameObject& obj, float delay) {
    if (delay > 0) {
        delayedDestroys_.emplace_back(obj.Id(), time.time + delay);
        return;
    }
    MarkDestroyed(obj);
}

void Runtime::MarkDestroyed(GameObject& obj) {
    if (obj.destroyed_) return;
    obj.destroyed_ = true;
    NoteActivityChange();
    viewChanges_.Destroyed(obj.Id());
    destroyQueue_.push_back(&obj);
    for (GameObject* child : obj.children_) MarkDestroyed(*child);
}

namespace {

const void* Address(const GameObject* o) { return o; }
const void* Address(const Component* c) { return c; }

// Takes the entries at the sorted addresses `gone` out of `list`, keeping its order. Each
// address is in the list at most once. A batch is mostly a few objects made a moment ago, whose
// entries sit near the end of these creation-ordered lists, so they are looked for from there;
// a large batch (a scene change) is one pass instead.
template <class T>
void RemoveEntries(std::vector<T*>& list, const std::vector<const void*>& gone) {
    constexpr size_t kFewEntries = 16;
    if (gone.size() > kFewEntries) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const T* p) { return std::binary_search(gone.begin(), gone.end(), Address(p)); }),
                   list.end());
        return;
    }
    for (const void* address : gone) {
        auto it = std::find_if(list.rbegin(), list.rend(), [&](const T* p) { return Address(p) == address; });
        if (it != list.rend()) list.erase(std::next(it).base());
    }
}

}  // namespace

void Runtime::RemoveDestroyed() {
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(destroyQueue_);
        for (GameObject* obj : batch) {
            for (auto& c : obj->components_) {
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
                if (c->awoken_) c->OnDestroy();
                StopRoutines(*c);
            }
        }
        for (GameObject* obj : batch)
            if (obj->parent_ && !obj->parent_->destroyed_) {
                auto& sib = obj->parent_->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), obj), sib.end());
            }
        // The lists hold thousands of entries and a batch is mostly a floating text or two, so
        // entries are matched by address against the batch instead of reading each one's object.
        std::vector<const void*> goneObjects, goneComponents;
        for (GameObject* obj : batch) {
            goneObjects.push_back(obj);
            for (auto& c : obj->components_) goneComponents.push_back(c.get());
        }
        std::sort(goneObjects.begin(), goneObjects.end());
        std::sort(goneComponents.begin(), goneComponents.end());
        RemoveEntries(components_, goneComponents);
        RemoveEntries(updating_, goneComponents);
        updateListVersion_ = 0;
        RemoveEntries(unstarted_, goneComponents);
        RemoveEntries(animators_, goneComponents);
        RemoveEntries(pendingWake_, goneComponents);
        RemoveEntries(objects_, goneObjects);
        for (GameObject* obj : batch) {
            auto named = byName_.find(obj->name);
            std::vector<GameObject*>& same = named->second;
            same.erase(std::find(same.begin(), same.end(), obj));
            if (same.empty()) byName_.erase(named);
        }
        frame_->scheduler.Forget(goneComponents);
        for (GameObject* obj : batch) {
            uint32_t index = obj->Id().index;
            Slot& slot = slots_[index];
            ++*slot.generation;
            ++removedCount_;
            freeSlots_.push_back(index);
            slot.object.reset();
        }
    }
}

void Runtime::DontDestroyOnLoad(GameObject& obj) {
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    root->dontDestroyOnLoad_ = true;
}

GameObject* Runtime::Resolve(ObjectId id) const { return IsAlive(id) ? slots_[id.index].object.get() : nullptr; }

GameObject* Runtime::Find(std::string_view name) const {
    auto named = byName_.find(name);
    if (named == byName_.end()) return nullptr;
    for (GameObject* o : named->second)
        if (o->activeInHierarchy() && !o->destroyed_) return o;
    return nullptr;
}

GameObject* Runtime::FindIncludingInactive(std::string_view name) const {
    auto named = byName_.find(name);
    if (named == byName_.end()) return nullptr;
    for (GameObject* o : named->second)
        if (!o->destroyed_) return o;
    return nullptr;
}

Camera* Runtime::MainCamera() const {
    if (Camera* cached = mainCamera_.Get(); cached && cached->isMain && cached->isActiveAndEnabled()) return cached;
    mainCamera_ = nullptr;
    for (Component* c : components_)
        if (auto* cam = As<Camera>(c); cam && cam->isMain && cam->isActiveAndEnabled()) {
            mainCamera_ = cam;
            return cam;
        }
    return nullptr;
}

// --- clips and scenes --------------------------------------------------------------------

void Runtime::RegisterClip(AnimationClip clip) {
    std::sort(clip.events.begin(), clip.events.end(),
              [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    std::string name = clip.name;
    clips_[name] = std::make_shared<const AnimationClip>(std::move(clip));
}

std::shared_ptr<const AnimationClip> Runtime::FindClip(std::string_view name) const {
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? nullptr : it->second;
}

void Runtime::RegisterScene(int buildIndex, std::string name, std::function<void(Runtime&)> build) {
    scenes_[buildIndex] = {std::move(name), std::move(build)};
}

void Runtime::LoadScene(int buildIndex) { requestedScene_ = buildIndex; }

void Runtime::SwitchSceneIfRequested() {
    if (requestedScene_ < 0) return;
    int index = requestedScene_;
    requestedScene_ = -1;
    SwitchScene(index);
}

void Runtime::LoadSceneNow(int buildIndex) {
    RefuseWhileStepping("LoadSceneNow");
    SwitchScene(buildIndex);
}

void Runtime::RefuseWhileStepping(const char* call) {
    if (!stepping_) return;
    std::string what = std::string(call) + " during a step";
    log_.Error(what);
    throw std::logic_error(what);
}

void Runtime::SwitchScene(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) throw std::invalid_argument("no scene with build index " + std::to_string(buildIndex));
    std::vector<GameObject*> roots;
    for (GameObject* o : objects_)
        if (!o->parent_ && !o->dontDestroyOnLoad_) roots.push_back(o);
    for (GameObject* o : roots) MarkDestroyed(*o);
    RemoveDestroyed();
    BeginBuild();
    it->second.build(*this);
    activeScene_ = buildIndex;
    EndBuild();
    auto listeners = sceneListeners_;
    for (auto& [handle, fn] : listeners) fn(buildIndex);
}

int Runtime::AddSceneLoadedListener(std::function<void(int)> listener) {
    sceneListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Runtime::RemoveSceneLoadedListener(int handle) {
    sceneListeners_.erase(std::remove_if(sceneListeners_.begin(), sceneListeners_.end(),
                                         [&](const auto& l) { return l.first == handle; }),
                          sceneListeners_.end());
}

// --- host side ---------------------------------------------------------------------------

void Runtime::QueueInput(InputEvent event) { inputQueue_.push_back(std::move(event)); }

void Runtime::Post(std::function<void()> notification, double delaySeconds) {
    frame_->scheduler.Post(std::move(notification), time.realtimeSinceStartup + std::max(0.0, delaySeconds));
}

void Runtime::ForEachAwakeComponent(const std::function<void(Component&)>& fn) {
    std::vector<Component*> snapshot = components_;
    for (Component* c : snapshot)
        if (c->awoken_ && !c->gameObject().destroyed_ && c->isActiveAndEnabled()) fn(*c);
}

void Runtime::QueuePause(bool paused) {
    Post([this, paused] { ForEachAwakeComponent([&](Component& c) { c.OnApplicationPause(paused); }); });
}

void Runtime::QueueQuit() {
    Post([this] { ForEachAwakeComponent([](Component& c) { c.OnApplicationQuit(); }); });
}

void Runtime::RecordSound(SoundPlay play) {
    soundCounts_[play.clip]++;
    frameSounds_.push_back(std::move(play));
}

}  // namespace engine
