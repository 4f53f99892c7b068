#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "engine/Coroutine.h"

namespace engine {

/// What a suspended routine waits for.
enum class RoutineWait { None, Frame, GameSeconds, RealSeconds };

/// A routine: a coroutine started by Component::StartRoutine that waits on game time, real time
/// or one frame between its steps (`co_await WaitForSeconds{1}`).
class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        double seconds = 0;  ///< length of the current wait
        std::exception_ptr error;

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    /// Gives up ownership of the coroutine frame (the runtime takes it).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

namespace detail {
struct RoutineAwait {
    RoutineWait wait;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = wait;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time (stops while timeScale is 0).
inline detail::RoutineAwait WaitForSeconds(double seconds) {
    return {RoutineWait::GameSeconds, seconds};
}
/// Waits `seconds` of real time.
inline detail::RoutineAwait WaitForSecondsRealtime(double seconds) {
    return {RoutineWait::RealSeconds, seconds};
}
/// Waits until the next frame.
inline detail::RoutineAwait NextFrame() { return {RoutineWait::Frame, 0}; }

/// Identifies a started routine so that it can be stopped.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace engine
