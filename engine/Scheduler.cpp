#include "engine/Scheduler.h"

#include <algorithm>
#include <exception>

#include "engine/RuntimeApi.h"

namespace engine {

namespace {
// Catch-up bound for a timer whose period is far shorter than a frame.
constexpr int kMaxTimerFiresPerFrame = 64;
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    timers_.clear();
    timerDue_.clear();
}

// --- timers ------------------------------------------------------------------------------

void Scheduler::AddTimer(Component& owner, MethodCall call, double due, float period) {
    timers_.push_back(Timer{owner, call, period, false, {}});
    timerDue_.push_back(due);
}

void Scheduler::AddTimer(Component& owner, std::function<void()> fn, double due) {
    timers_.push_back(Timer{owner, {}, -1, false, std::move(fn)});
    timerDue_.push_back(due);
}

void Scheduler::CancelTimers(const Component& owner, const MethodKey* key) {
    for (auto& t : timers_)
        if (t.owner.Get() == &owner && (!key || t.call.method == *key)) t.cancelled = timersCancelled_ = true;
}

bool Scheduler::HasTimer(const Component& owner, const MethodKey& key) const {
    for (const auto& t : timers_)
        if (t.owner.Get() == &owner && !t.cancelled && t.call.method == key) return true;
    return false;
}

void Scheduler::FireTimers(double now) {
    // Timers added meanwhile wait for the next frame. Negated: a NaN due time counts as due.
    const size_t n = timerDue_.size();
    size_t i = 0;
    while (i < n) {
        // Re-read each step, as a firing may add timers and move the list.
        const double* due = timerDue_.data();
        // Most timers are not due: four of them are passed over at a time.
        if (i + 4 <= n && due[i] > now && due[i + 1] > now && due[i + 2] > now && due[i + 3] > now) {
            i += 4;
            continue;
        }
        if (!(due[i] > now)) FireTimer(i, now);
        i++;
    }
    if (timersCancelled_) EraseCancelledTimers();
}

// Fires a due timer, more than once when it is far behind, up to a bound. The timer is looked up
// anew after each call: a call that adds timers may move it. The method is read out of it before
// the body runs, so the reference handed to the call may go stale meanwhile.
// Inlined into the scan: a frame fires seven timers on average, and the call cost more than the
// firing itself.
[[gnu::always_inline]] inline void Scheduler::FireTimer(size_t i, double now) {
    for (int fired = 1;; fired++) {
        Timer& t = timers_[i];
        if (t.cancelled) return;
        Component* owner = t.owner.Get();
        if (!owner) {
            t.cancelled = timersCancelled_ = true;
            return;
        }
        if (t.period < 0) return FireOnce(t, *owner);
        // Keep the overshoot so the period does not drift with the frame time.
        timerDue_[i] += std::max(t.period, 1e-4f);
        if (owner->isActiveAndEnabled()) t.call.invoke(*owner, t.call.method);
        if (fired == kMaxTimerFiresPerFrame || timerDue_[i] > now) return;
    }
}

void Scheduler::FireOnce(Timer& t, Component& owner) {
    t.cancelled = timersCancelled_ = true;
    if (!owner.isActiveAndEnabled()) return;
    if (t.call.invoke) {
        t.call.invoke(owner, t.call.method);
    } else if (t.fn) {
        // Moved out, so that what the closure holds goes as soon as it has run.
        auto fn = std::move(t.fn);
        fn();
    }
}

void Scheduler::EraseCancelledTimers() {
    size_t kept = 0;
    for (size_t i = 0; i < timers_.size(); i++) {
        if (timers_[i].cancelled) continue;
        if (kept != i) {
            timers_[kept] = std::move(timers_[i]);
            timerDue_[kept] = timerDue_[i];
        }
        kept++;
    }
    timers_.erase(timers_.begin() + static_cast<ptrdiff_t>(kept), timers_.end());
    timerDue_.resize(kept);
    timersCancelled_ = false;
}

// --- routines ----------------------------------------------------------------------------

RoutineId Scheduler::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    RoutineEntry entry{nextRoutineId_++, &owner, owner.gameObject().Id(), h};
    entry.frame = runtime_.time.frameCount;
    routines_.push_back(entry);
    // Runs at once up to its first wait.
    ResumeRoutine(routines_.back());
    return {entry.id};
}

void Scheduler::ResumeRoutine(RoutineEntry& r) {
    Routine::Handle h = r.handle;
    uint64_t id = r.id;
    h.resume();
    // The vector may have moved while the routine ran.
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RoutineEntry& e) { return e.id == id; });
    if (it == routines_.end()) return;
    auto& p = h.promise();
    if (h.done() || p.error) {
        it->stopped = true;
        if (p.error) {
            std::exception_ptr e = p.error;
            p.error = nullptr;
            std::rethrow_exception(e);
        }
        return;
    }
    const Clock& time = runtime_.time;
    it->wait = p.wait;
    it->frame = time.frameCount;
    it->wakeGame = time.time + p.seconds;
    it->wakeReal = time.realtimeSinceStartup + p.seconds;
}

void Scheduler::StopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id.value) r.stopped = true;
}

void Scheduler::StopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r.owner == &owner) r.stopped = true;
}

void Scheduler::ResumeDueRoutines() {
    const Clock& time = runtime_.time;
    size_t n = routines_.size();
    for (size_t i = 0; i < n; i++) {
        RoutineEntry& r = routines_[i];
        if (r.stopped) continue;
        // The object's state ends a routine, not the component's enabled flag: a disabled
        // component's routines keep running, as its game code expects.
        GameObject* obj = runtime_.Resolve(r.ownerId);
        if (!obj || obj->IsDestroyed() || !obj->activeInHierarchy()) {
            r.stopped = true;
            continue;
        }
        bool due = false;
        switch (r.wait) {
            case RoutineWait::None:
            case RoutineWait::Frame: due = r.frame < time.frameCount; break;
            case RoutineWait::GameSeconds: due = time.time + 1e-9 >= r.wakeGame; break;
            case RoutineWait::RealSeconds: due = time.realtimeSinceStartup + 1e-9 >= r.wakeReal; break;
        }
        if (due) ResumeRoutine(routines_[i]);
    }
    bool ended = false;
    for (auto& r : routines_)
        if (r.stopped && r.handle) {
            r.handle.destroy();
            r.handle = {};
            ended = true;
        }
    if (ended) EraseEndedRoutines();
}

void Scheduler::EraseEndedRoutines() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

// --- host notifications ------------------------------------------------------------------

void Scheduler::Post(std::function<void()> notification, double due) {
    // After every post due no later, so the queue stays in order of due time and, within one due
    // time, of posting.
    auto at = std::upper_bound(posts_.begin(), posts_.end(), due,
                               [](double d, const PostEntry& p) { return d < p.due; });
    posts_.insert(at, {due, nextPostSeq_++, std::move(notification)});
}

void Scheduler::DeliverDuePosts(double now) {
    // Notifications posted while delivering wait for the next frame.
    auto end = std::find_if(posts_.begin(), posts_.end(), [&](const PostEntry& p) { return p.due > now; });
    std::vector<PostEntry> due(std::make_move_iterator(posts_.begin()), std::make_move_iterator(end));
    posts_.erase(posts_.begin(), end);
    std::sort(due.begin(), due.end(), [](const PostEntry& a, const PostEntry& b) { return a.seq < b.seq; });
    for (auto& p : due) p.fn();
}

// --- removal -----------------------------------------------------------------------------

void Scheduler::Forget(const std::vector<const void*>& gone) {
    auto isGone = [&](const Component* c) {
        return std::binary_search(gone.begin(), gone.end(), static_cast<const void*>(c));
    };
    for (auto& t : timers_)
        if (isGone(t.owner.Get())) t.cancelled = timersCancelled_ = true;
    for (auto& r : routines_)
        if (isGone(r.owner)) {
            r.stopped = true;
            if (r.handle) r.handle.destroy();
            r.handle = {};
        }
    EraseEndedRoutines();
    if (timersCancelled_) EraseCancelledTimers();
}

}  // namespace engine
