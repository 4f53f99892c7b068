#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <utility>

#include "engine/RuntimeApi.h"

namespace platform {

/// Delivers a scripted service's answers through the current runtime, so they arrive on a
/// later frame like the real service's. Answers still pending when the owning service is
/// destroyed are dropped.
class ScriptedAnswers {
public:
    /// Seconds of real time before each answer; 0 means the next frame.
    double delaySeconds = 0;

    void Post(std::function<void()> answer) { Post(std::move(answer), delaySeconds); }

    void Post(std::function<void()> answer, double delay) {
        engine::Runtime* runtime = engine::Runtime::Current();
        assert(runtime && "scripted services answer through the current engine::Runtime");
        std::weak_ptr<int> alive = alive_;
        runtime->Post([alive, answer = std::move(answer)] {
            if (!alive.expired()) answer();
        }, delay);
    }

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
