#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/RuntimeApi.h"

namespace engine {

namespace {
// Catch-up bound for a timer whose period is far shorter than a frame.
constexpr int kMaxTimerFiresPerFrame = 64;

// A post is due once `due <= now`: one at NaN never is, and waits at the bottom of the heap.
double PostKey(double due) { return std::isnan(due) ? std::numeric_limits<double>::infinity() : due; }
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    for (auto& slot : wheel_) slot.clear();
    farTimers_.clear();
    timersOf_.clear();
    dueTimers_.clear();
    spentTimers_.clear();
    timerStore_.clear();
    liveTimers_ = cancelledFar_ = 0;
}

// --- timers ------------------------------------------------------------------------------

// The far timers' heap: the earliest on top (no NaN waits there).
bool Scheduler::FarLater(const TimerPtr& a, const TimerPtr& b) { return a->due > b->due; }

bool Scheduler::PostLater(const PostEntry& a, const PostEntry& b) {
    double x = PostKey(a.due), y = PostKey(b.due);
    return x > y || (x == y && a.seq > b.seq);
}

void Scheduler::AddTimer(Component& owner, MethodKey key, std::function<void()> fn, double due, float period) {
    Timer* t;
    if (spentTimers_.empty()) {
        timerStore_.push_back(std::make_unique<Timer>());
        t = timerStore_.back().get();
    } else {
        t = spentTimers_.back();
        spentTimers_.pop_back();
    }
    t->seq = nextTimerSeq_++;
    t->owner = &owner;
    t->ownerId = owner.gameObject().Id();
    t->key = std::move(key);
    t->fn = std::move(fn);
    t->due = due;
    t->period = period;
    t->cancelled = t->far = false;
    timersOf_[&owner].push_back(t);
    liveTimers_++;
    Place(t);
}

void Scheduler::Recycle(TimerPtr t) {
    t->fn = nullptr;
    spentTimers_.push_back(t);
}

// Takes the timer out of its component's list; the heap lets it go when it comes up.
void Scheduler::Cancel(Timer& t) {
    if (t.cancelled) return;
    t.cancelled = true;
    liveTimers_--;
    if (t.far) cancelledFar_++;
    // What the closure holds goes now, unless it is the one running.
    if (&t != running_) t.fn = nullptr;
    auto it = timersOf_.find(t.owner);
    if (it == timersOf_.end()) return;
    std::vector<Timer*>& own = it->second;
    own.erase(std::find(own.begin(), own.end(), &t));
    if (own.empty()) timersOf_.erase(it);
}

void Scheduler::CancelTimers(const Component& owner, const MethodKey* key) {
    auto it = timersOf_.find(&owner);
    if (it == timersOf_.end()) return;
    std::vector<Timer*> own = it->second;  // a copy: Cancel edits the list
    for (Timer* t : own)
        if (!key || t->key == *key) Cancel(*t);
    DropCancelledTimers();
}

bool Scheduler::HasTimer(const Component& owner, const MethodKey& key) const {
    auto it = timersOf_.find(&owner);
    if (it == timersOf_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Timer* t) { return t->key == key; });
}

inline void Scheduler::Place(TimerPtr t) {
    const double due = t->due;
    if (!(due >= nearFrom_)) {
        SlotOf(wheelAt_).push_back(t);  // due in the first slot, earlier, or at NaN
    } else if (due < farFrom_) {
        // Not negative here, so the cut is the floor.
        SlotOf(static_cast<int64_t>(due * kSlotsPerSecond)).push_back(t);
    } else {
        t->far = true;
        farTimers_.push_back(t);
        std::push_heap(farTimers_.begin(), farTimers_.end(), FarLater);
    }
}

// Moves the slot's due timers to dueTimers_ and lets its cancelled ones go.
inline void Scheduler::TakeDue(std::vector<TimerPtr>& slot, double now) {
    size_t kept = 0;
    for (TimerPtr t : slot) {
        if (t->cancelled)
            Recycle(t);
        else if (!(t->due > now))
            dueTimers_.push_back(t);
        else
            slot[kept++] = t;
    }
    slot.erase(slot.begin() + static_cast<ptrdiff_t>(kept), slot.end());
}

// Fires a due timer, more than once when it is far behind, up to a bound.
inline void Scheduler::FireTimer(Timer& t, double now) {
    for (int fired = 0; fired < kMaxTimerFiresPerFrame; fired++) {
        if (t.cancelled || t.due > now) return;
        if (!runtime_.IsAlive(t.ownerId)) {
            Cancel(t);
            return;
        }
        bool active = t.owner->isActiveAndEnabled();
        if (t.period < 0) {
            // Moved out, so that what the closure holds goes as soon as it has run.
            auto fn = std::move(t.fn);
            Cancel(t);
            if (active) fn();
            return;
        }
        // Keep the overshoot so the period does not drift with the frame time.
        t.due += std::max(t.period, 1e-4f);
        if (!active) continue;
        // Run in place: the timer stays where it is even when the closure adds timers.
        running_ = &t;
        t.fn();
        running_ = nullptr;
        if (t.cancelled) t.fn = nullptr;
    }
}

void Scheduler::FireTimers(double now) {
    // Negated: a NaN due time counts as due. Timers added meanwhile wait for the next frame.
    const double nowSlot = std::floor(now * kSlotsPerSecond);
    TakeDue(SlotOf(wheelAt_), now);
    if (nowSlot > static_cast<double>(wheelAt_)) {
        const double lastNear = static_cast<double>(wheelAt_) + static_cast<double>(kWheelSlots - 1);
        const auto last = static_cast<int64_t>(std::fmin(nowSlot, lastNear));
        for (int64_t s = wheelAt_ + 1; s <= last; s++) TakeDue(SlotOf(s), now);
        // Bounded, as a clock of 2^53 slots is far beyond any game.
        MoveWheelTo(static_cast<int64_t>(std::fmin(nowSlot, 0x1p53)));
    }
    if (!farTimers_.empty()) {
        TakeFar(now, true, true);
        TakeFar(farFrom_, false, false);
    }
    // Timers due together fire in the order they were made: most frames take few, mostly in order.
    for (size_t i = 1; i < dueTimers_.size(); i++)
        for (size_t j = i; j > 0 && dueTimers_[j - 1]->seq > dueTimers_[j]->seq; j--)
            std::swap(dueTimers_[j - 1], dueTimers_[j]);
    // Placed again as each has fired: one cancelled later by another waits in its slot to go.
    for (TimerPtr t : dueTimers_) {
        FireTimer(*t, now);
        if (t->cancelled)
            Recycle(t);
        else
            Place(t);
    }
    dueTimers_.clear();
}

// Takes the far timers due before `bound` (or at it, when `inclusive`) off the heap: to fire them
// (in a frame longer than the wheel's reach) or to place them in the wheel as it comes near.
void Scheduler::TakeFar(double bound, bool inclusive, bool fire) {
    while (!farTimers_.empty() && (farTimers_.front()->due < bound || (inclusive && farTimers_.front()->due == bound))) {
        std::pop_heap(farTimers_.begin(), farTimers_.end(), FarLater);
        TimerPtr t = farTimers_.back();
        farTimers_.pop_back();
        t->far = false;
        if (t->cancelled) {
            cancelledFar_--;
            Recycle(t);
        } else if (fire) {
            dueTimers_.push_back(t);
        } else {
            Place(t);
        }
    }
}

void Scheduler::MoveWheelTo(int64_t slot) {
    wheelAt_ = slot;
    nearFrom_ = static_cast<double>(slot + 1) / kSlotsPerSecond;
    farFrom_ = static_cast<double>(slot + static_cast<int64_t>(kWheelSlots)) / kSlotsPerSecond;
}

// Cancelled timers far in the future would pile up: once they are half of the far ones, the
// heap is rebuilt without them.
void Scheduler::DropCancelledTimers() {
    if (cancelledFar_ < 64 || cancelledFar_ * 2 < farTimers_.size()) return;
    size_t kept = 0;
    for (TimerPtr t : farTimers_) {
        if (t->cancelled)
            Recycle(t);
        else
            farTimers_[kept++] = t;
    }
    farTimers_.resize(kept);
    std::make_heap(farTimers_.begin(), farTimers_.end(), FarLater);
    cancelledFar_ = 0;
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
    std::push_heap(posts_.begin(), posts_.end(), PostLater);
}

void Scheduler::DeliverPosts(double now) {
    // Notifications posted while delivering wait for the next frame.
    std::vector<PostEntry> due;
    while (!posts_.empty() && posts_.front().due <= now) {
        std::pop_heap(posts_.begin(), posts_.end(), PostLater);
        due.push_back(std::move(posts_.back()));
        posts_.pop_back();
    }
    std::sort(due.begin(), due.end(), [](const PostEntry& a, const PostEntry& b) { return a.seq < b.seq; });
    for (auto& p : due) p.fn();
}

// --- removal -----------------------------------------------------------------------------

void Scheduler::Forget(const std::vector<const void*>& gone) {
    auto isGone = [&](const Component* c) {
        return std::binary_search(gone.begin(), gone.end(), static_cast<const void*>(c));
    };
    for (const void* c : gone) {
        auto it = timersOf_.find(static_cast<const Component*>(c));
        if (it == timersOf_.end()) continue;
        std::vector<Timer*> own = std::move(it->second);
        timersOf_.erase(it);
        for (Timer* t : own) Cancel(*t);
    }
    for (auto& r : routines_)
        if (isGone(r.owner)) {
            r.stopped = true;
            if (r.handle) r.handle.destroy();
            r.handle = {};
        }
    EraseEndedRoutines();
    DropCancelledTimers();
}

}  // namespace engine
