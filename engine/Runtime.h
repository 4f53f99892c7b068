#pragma once

// The frame machinery of a runtime: what Runtime::Step runs besides the components' own code.
// Components and hosts include engine/RuntimeApi.h instead, which this header brings in.

#include "engine/Animator.h"
#include "engine/RuntimeApi.h"
#include "engine/Scheduler.h"
#include "engine/Tween.h"

namespace engine {

/// The runtime's timers, routines, posts and tweens, run by the frame's phases.
struct Runtime::Frame {
    explicit Frame(Runtime& runtime) : scheduler(runtime) {}
    TweenSystem tweens;
    Scheduler scheduler;
};

}  // namespace engine
