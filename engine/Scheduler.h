#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Runtime;

/// A runtime's deferred work: the components' timers, their routines and the host's
/// notifications, each run by the frame phase that names it (Runtime::Step). Timers due
/// together fire in the order they were made, routines in the order they were started, posts
/// in the order they were posted; work added while a phase runs waits for the next frame.
/// Timers wait in slots of due time and posts in a heap by due time, so a frame costs the work
/// that falls due in it, not a look at all of it.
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
    /// Timers neither cancelled nor spent.
    size_t TimerCount() const { return liveTimers_; }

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
        uint64_t seq;  ///< creation order: timers due in one frame fire in it
        Component* owner;
        ObjectId ownerId;
        MethodKey key;
        std::function<void()> fn;
        double due;
        float period;  ///< < 0 for one-shot
        bool cancelled = false;
        bool far = false;  ///< waits in farTimers_, beyond the wheel's reach
    };
    using TimerPtr = Timer*;  ///< owned by timerStore_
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

    static bool FarLater(const TimerPtr& a, const TimerPtr& b);
    static bool PostLater(const PostEntry& a, const PostEntry& b);
    void FireTimer(Timer& t, double now);
    void Cancel(Timer& t);
    void Place(TimerPtr t);
    void Recycle(TimerPtr t);
    std::vector<TimerPtr>& SlotOf(int64_t slot) { return wheel_[static_cast<size_t>(slot) & (kWheelSlots - 1)]; }
    void TakeDue(std::vector<TimerPtr>& slot, double now);
    void TakeFar(double bound, bool inclusive, bool fire);
    void MoveWheelTo(int64_t slot);
    void DropCancelledTimers();
    void ResumeRoutine(RoutineEntry& r);
    void EraseEndedRoutines();

    Runtime& runtime_;
    // Timers wait in a wheel of slots of 1/128 s of game time (a power of two, so due * 128
    // is exact): slot s holds the timers due in [s, s + 1) / 128, for s from wheelAt_ on, and
    // slot wheelAt_ also those due earlier or at NaN. A frame looks at the slots up to its own
    // time only. Timers due beyond the wheel's reach (8 s) wait in farTimers_, a heap by due
    // time, and move to the wheel as it comes near. Each slot is taken over again when the wheel
    // has turned past it. A cancelled timer stays where it is until its slot comes up (or the
    // cancelled far ones grow to half of them). Held by pointer, so that a timer stays where it
    // is while its closure runs, even when it adds timers; a spent one is kept for the next.
    static constexpr double kSlotsPerSecond = 128;
    static constexpr size_t kWheelSlots = 1024;  ///< a power of two: a slot's place is a mask
    std::vector<std::vector<TimerPtr>> wheel_ = std::vector<std::vector<TimerPtr>>(kWheelSlots);
    int64_t wheelAt_ = 0;  ///< the earliest slot that may hold a timer (never negative)
    double nearFrom_ = 1 / kSlotsPerSecond;                ///< (wheelAt_ + 1) / kSlotsPerSecond
    double farFrom_ = kWheelSlots / kSlotsPerSecond;       ///< (wheelAt_ + kWheelSlots) / kSlotsPerSecond
    std::vector<TimerPtr> farTimers_;
    size_t cancelledFar_ = 0;
    /// The uncancelled timers of each component, in creation order: CancelInvoke and
    /// IsInvoking look at the few of their own component only.
    std::unordered_map<const Component*, std::vector<Timer*>> timersOf_;
    std::vector<TimerPtr> dueTimers_;  ///< while FireTimers runs: the timers it fires
    Timer* running_ = nullptr;         ///< the timer whose closure runs, which must not go meanwhile
    std::vector<std::unique_ptr<Timer>> timerStore_;  ///< every timer made, in use or spent
    std::vector<Timer*> spentTimers_;                 ///< the ones of timerStore_ free for reuse
    size_t liveTimers_ = 0;
    uint64_t nextTimerSeq_ = 1;
    std::vector<RoutineEntry> routines_;
    std::vector<PostEntry> posts_;  ///< a heap by due time (earliest first)
    uint64_t nextRoutineId_ = 1;
    uint64_t nextPostSeq_ = 1;
};

}  // namespace engine
