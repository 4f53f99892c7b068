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
    using MethodKey = std::string;  ///< the bytes of a member-function pointer, or empty

    explicit Scheduler(Runtime& runtime) : runtime_(runtime) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- timers --------------------------------------------------------------------------
    /// A timer of `owner` first due at game time `due`, then every `period` seconds (< 0: once).
    void AddTimer(Component& owner, MethodKey key, std::function<void()> fn, double due, float period);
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
    void ResumeRoutines();
    size_t RoutineCount() const { return routines_.size(); }

    // --- host notifications --------------------------------------------------------------
    /// A notification delivered once real time `due` has come.
    void Post(std::function<void()> notification, double due);
    /// Delivers the notifications due by real time `now`, in the order they were posted.
    void DeliverPosts(double now);
    size_t PendingPosts() const { return posts_.size(); }

    /// Ends the timers and routines of components being removed (`gone`: sorted addresses).
    void Forget(const std::vector<const void*>& gone);
    /// Ends every routine and timer (the runtime's teardown).
    void Clear();

private:
    struct Timer {
        Component* owner;
        ObjectId ownerId;
        MethodKey key;
        std::function<void()> fn;
        float period;  ///< < 0 for one-shot
        bool cancelled = false;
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
    void EraseCancelledTimers();
    void ResumeRoutine(RoutineEntry& r);
    void EraseEndedRoutines();

    Runtime& runtime_;
    /// Held by pointer, so that a timer stays where it is while its closure runs, even when it
    /// adds timers.
    std::vector<std::unique_ptr<Timer>> timers_;
    /// timers_[i]'s due time, apart from the rest: a frame reads these and touches only the due.
    std::vector<double> timerDue_;
    bool timersCancelled_ = false;  ///< some timer is cancelled and not yet erased
    std::vector<RoutineEntry> routines_;
    std::vector<PostEntry> posts_;
    uint64_t nextRoutineId_ = 1;
    uint64_t nextPostSeq_ = 1;
};

}  // namespace engine
