#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Runtime;

/// A runtime's deferred work: the components' timers, their routines and the host's
/// notifications, each run by the frame phase that names it (Runtime::Step). Timers due
/// together fire in the order they were made, routines in the order they were started, posts
/// in the order they were posted; work added while a phase runs waits for the next frame.
class Scheduler {
public:
    using MethodKey = MethodCall::Bytes;

    explicit Scheduler(Runtime& runtime) : runtime_(runtime) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- timers --------------------------------------------------------------------------
    /// A timer of `owner` calling `call` first at game time `due`, then every `period` seconds
    /// (< 0: once).
    void AddTimer(Component& owner, MethodCall call, double due, float period);
    /// A timer of `owner` running `fn` once at game time `due`; no method key cancels it.
    void AddTimer(Component& owner, std::function<void()> fn, double due);
    /// Cancels the owner's timers of `key`, or all of them when `key` is null.
    void CancelTimers(const Component& owner, const MethodKey* key);
    bool HasTimer(const Component& owner, const MethodKey& key) const;
    /// Fires the timers due by game time `now`, each as often as it fell due, up to a bound.
    void FireTimers(double now);
    size_t TimerCount() const { return timers_.size(); }

    // --- routines ------------------------------------------------------------------------
    /// Starts a routine; it runs at once up to its first wait.
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);
    /// Resumes the routines whose wait is over; ends those whose object is gone or inactive.
    void ResumeRoutines() {
        if (!routines_.empty()) ResumeDueRoutines();  // most frames have no routine at all
    }
    size_t RoutineCount() const { return routines_.size(); }

    // --- host notifications --------------------------------------------------------------
    /// A notification delivered once real time `due` has come.
    void Post(std::function<void()> notification, double due);
    /// Delivers the notifications due by real time `now`, in the order they were posted.
    void DeliverPosts(double now) {
        if (!posts_.empty() && !(posts_.front().due > now)) DeliverDuePosts(now);  // most frames have none
    }
    size_t PendingPosts() const { return posts_.size(); }

    /// Ends the timers and routines of components being removed (`gone`: sorted addresses).
    void Forget(const std::vector<const void*>& gone);
    /// Ends every routine and timer (the runtime's teardown).
    void Clear();

private:
    struct Timer {
        Ref<Component> owner;      ///< read through its slot's generation: empty once it is gone
        MethodCall call;           ///< the method fired; no invoke for a closure
        float period;              ///< < 0 for one-shot
        bool cancelled = false;
        std::function<void()> fn;  ///< a one-shot closure's body, else empty
    };
    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        ObjectId ownerId;
        Routine::Handle handle;
        double wakeGame = 0;
        double wakeReal = 0;
        RoutineWait wait = RoutineWait::None;
        int64_t frame = 0;  ///< frame of the last resume
        bool stopped = false;
    };
    struct PostEntry {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };

    void FireTimer(size_t i, double now);
    void FireOnce(Timer& t, Component& owner);
    void EraseCancelledTimers();
    void ResumeDueRoutines();
    void ResumeRoutine(RoutineEntry& r);
    void DeliverDuePosts(double now);
    void EraseEndedRoutines();

    Runtime& runtime_;
    /// In the order they were made. A firing reads what it calls out of its timer first, so that
    /// timers added meanwhile may move the list.
    std::vector<Timer> timers_;
    /// timers_[i]'s due time, apart from the rest: a frame reads these and touches only the due.
    std::vector<double> timerDue_;
    bool timersCancelled_ = false;  ///< some timer is cancelled and not yet erased
    std::vector<RoutineEntry> routines_;
    std::vector<PostEntry> posts_;  ///< in order of due time, then of posting
    uint64_t nextRoutineId_ = 1;
    uint64_t nextPostSeq_ = 1;
};

}  // namespace engine
