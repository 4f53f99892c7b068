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

namespace {

template <class V>
V* Find(std::vector<std::pair<std::string, V>>& parameters, std::string_view name) {
    for (auto& [key, value] : parameters)
        if (key == name) return &value;
    return nullptr;
}

template <class V>
const V* Find(const std::vector<std::pair<std::string, V>>& parameters, std::string_view name) {
    for (const auto& [key, value] : parameters)
        if (key == name) return &value;
    return nullptr;
}

template <class V>
void Set(std::vector<std::pair<std::string, V>>& parameters, std::string_view name, V value) {
    if (V* known = Find(parameters, name))
        *known = value;
    else
        parameters.emplace_back(std::string(name), value);
}

}  // namespace

void Animator::SetFloat(std::string_view name, float value) {
    if (name != kSpeed) return Set(floats_, name, value);
    if (speedSlot_ == kNoSlot) {
        speedSlot_ = floats_.size();
        floats_.emplace_back(std::string(kSpeed), value);
    }
    floats_[speedSlot_].second = value;
}

float Animator::GetFloat(std::string_view name) const {
    const float* value = name == kSpeed ? SpeedFloat() : Find(floats_, name);
    return value ? *value : 0.0f;
}

const float* Animator::SpeedFloat() const { return speedSlot_ == kNoSlot ? nullptr : &floats_[speedSlot_].second; }

void Animator::SetBool(std::string_view name, bool value) { Set(bools_, name, value); }

bool Animator::GetBool(std::string_view name) const {
    const bool* value = Find(bools_, name);
    return value && *value;
}

float Animator::normalizedTime() const {
    if (clip_ && !clip_->loop) return static_cast<float>(std::fmin(position_, 1.0));
    return static_cast<float>(position_ - std::floor(position_));
}

void Animator::Advance(float dt) {
    if (!clip_ || clip_->length <= 0) return;
    const float* sp = SpeedFloat();
    float rate = speed * (sp ? *sp : 1.0f);
    double from = position_;
    double to = from + static_cast<double>(dt) * rate / clip_->length;
    if (!clip_->loop) to = std::fmin(to, 1.0);
    position_ = to;
    if (to <= from || clip_->events.empty()) return;
    // The clip may be replaced by an event handler: the first event due keeps this one alive and
    // notes the state, copies most frames (no event due) need not make.
    const AnimationClip* clip = clip_.get();
    std::shared_ptr<const AnimationClip> kept;
    std::string state;
    // Events at times in [from, to), cycle by cycle.
    double cycle = std::floor(from);
    double last = std::fmax(cycle, std::floor(to) - kMaxCyclesPerFrame);
    for (cycle = std::fmax(cycle, last); cycle <= to; cycle += 1) {
        for (const auto& e : clip->events) {
            double at = cycle + e.time;
            if (at < from || at >= to) continue;
            if (!kept) {
                kept = clip_;
                state = state_;
            }
            gameObject().SendMessage(e.method, e.argument);
            // A handler that restarts or changes the state ends this advance.
            if (state_ != state || position_ != to) return;
        }
    }
}

}  // namespace engine
