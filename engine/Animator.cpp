#include "engine/Animator.h"

#include <cmath>

#include "engine/Runtime.h"

namespace engine {

namespace {
// A huge frame (a hitch at high speed) fires at most this many cycles of events.
constexpr int kMaxCyclesPerFrame = 8;
}

void Animator::Play(const std::string& state, int /*layer*/, float normalizedTime) {
    state_ = state;
    clip_ = runtime().FindClip(state);
    position_ = normalizedTime;
}

void Animator::Play(const std::string& state) {
    if (state == state_) return;
    Play(state, 0, 0);
}

void Animator::SetTrigger(const std::string& name) {
    lastTrigger_ = name;
    triggerCount_++;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (auto it = floats_.find(name); it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(name), value);
}

float Animator::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto it = bools_.find(name); it != bools_.end())
        it->second = value;
    else
        bools_.emplace(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

float Animator::normalizedTime() const {
    if (clip_ && !clip_->loop) return static_cast<float>(std::fmin(position_, 1.0));
    return static_cast<float>(position_ - std::floor(position_));
}

void Animator::Advance(float dt) {
    if (!clip_ || clip_->length <= 0) return;
    auto sp = floats_.find("speed");
    float rate = speed * (sp == floats_.end() ? 1.0f : sp->second);
    double from = position_;
    double to = from + static_cast<double>(dt) * rate / clip_->length;
    if (!clip_->loop) to = std::fmin(to, 1.0);
    position_ = to;
    if (to <= from || clip_->events.empty()) return;
    // The clip may be replaced by an event handler; keep this one alive while firing.
    std::shared_ptr<const AnimationClip> clip = clip_;
    std::string state = state_;
    // Events at times in [from, to), cycle by cycle.
    double cycle = std::floor(from);
    double last = std::fmax(cycle, std::floor(to) - kMaxCyclesPerFrame);
    for (cycle = std::fmax(cycle, last); cycle <= to; cycle += 1) {
        for (const auto& e : clip->events) {
            double at = cycle + e.time;
            if (at < from || at >= to) continue;
            gameObject().SendMessage(e.method, e.argument);
            // A handler that restarts or changes the state ends this advance.
            if (state_ != state || position_ != to) return;
        }
    }
}

}  // namespace engine
