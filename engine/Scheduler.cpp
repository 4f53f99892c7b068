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

void Scheduler::AddTimer(Component& owner, MethodKey key, std::function<void()> fn, double due, float period) {
    timers_.push_back(std::make_unique<Timer>(
        Timer{&owner, owner.gameObject().Id(), std::move(key), std::move(fn), period}));
    timerDue_.push_back(due);
}

void Scheduler::CancelTimers(const Component& owner, const MethodKey* key) {
    for (auto& t : timers_)
        if (t->owner == &owner && (!key || t->key == *key)) t->cancelled = timersCancelled_ = true;
}

bool Scheduler::HasTimer(const Component& owner, const MethodKey& key) const {
    for (const auto& t : timers_)
        if (t->owner == &owner && !t->cancelled && t->key == key) return true;
    return false;
}

void Scheduler::FireTimers(double now) {
    // Timers added meanwhile wait for the next frame. Negated: a NaN due time counts as due.
    const size_t n = timerDue_.size();
    for (size_t i = 0; i < n; i++)
        if (!(timerDue_[i] > now)) FireTimer(i, now);
    if (timersCancelled_) EraseCancelledTimers();
}

// Fires a due timer, more than once when it is far behind, up to a bound.
void Scheduler::FireTimer(size_t i, double now) {
    Timer& t = *timers_[i];
    for (int fired = 0; fired < kMaxTimerFiresPerFrame; fired++) {
        if (t.cancelled || timerDue_[i] > now) return;
        if (!runtime_.IsAlive(t.ownerId)) {
            t.cancelled = timersCancelled_ = true;
            return;
        }
        bool active = t.owner->isActiveAndEnabled();
        if (t.period < 0) {
            t.cancelled = timersCancelled_ = true;
            if (active) {
                // Moved out, so that what the closure holds goes as soon as it has run.
                auto fn = std::move(t.fn);
                fn();
            }
            return;
        }
        // Keep the overshoot so the period does not drift with the frame time.
        timerDue_[i] += std::max(t.period, 1e-4f);
        // Run in place: the timer stays where it is even when the closure adds timers.
        if (active) t.fn();
    }
}

void Scheduler::EraseCancelledTimers() {
    size_t kept = 0;
    for (size_t i = 0; i < timers_.size(); i++) {
        if (timers_[i]->cancelled) continue;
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

void Scheduler::ResumeRoutines() {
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
    for (auto& r : routines_)
        if (r.stopped && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    EraseEndedRoutines();
}

void Scheduler::EraseEndedRoutines() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                    routines_.end());
}

// --- host notifications ------------------------------------------------------------------

void Scheduler::Post(std::function<void()> notification, double due) {
    posts_.push_back({due, nextPostSeq_++, std::move(notification)});
}

void Scheduler::DeliverPosts(double now) {
    // Most frames have none due: the queue is looked at, not rebuilt.
    auto isDue = [&](const PostEntry& p) { return p.due <= now; };
    if (std::none_of(posts_.begin(), posts_.end(), isDue)) return;
    // Notifications posted while delivering wait for the next frame.
    std::vector<PostEntry> due;
    auto it = std::stable_partition(posts_.begin(), posts_.end(), [&](const PostEntry& p) { return p.due > now; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(posts_.end()));
    posts_.erase(it, posts_.end());
    std::sort(due.begin(), due.end(), [](const PostEntry& a, const PostEntry& b) { return a.seq < b.seq; });
    for (auto& p : due) p.fn();
}

// --- removal -----------------------------------------------------------------------------

void Scheduler::Forget(const std::vector<const void*>& gone) {
    auto isGone = [&](const Component* c) {
        return std::binary_search(gone.begin(), gone.end(), static_cast<const void*>(c));
    };
    for (auto& t : timers_)
        if (isGone(t->owner)) t->cancelled = timersCancelled_ = true;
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
