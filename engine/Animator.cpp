#include "engine/Animator.h"

#include <cassert>
#include <cmath>

#include "engine/RuntimeApi.h"

namespace engine {

namespace {
// A huge frame (a hitch at high speed) fires at most this many cycles of events.
constexpr int kMaxCyclesPerFrame = 8;
}

void Animator::Play(const std::string& state, int /*layer*/, float normalizedTime) {
    plays_++;
    if (firing_ > 0 && clip_) replaced_.push_back(clip_);
    state_ = state;
    const AnimationClip* before = clip_.get();
    clip_ = runtime().FindClip(state);
    if (clip_.get() != before) foundFor_ = nullptr;  // a freed clip's address may come back
    if (clip_ && !listed_) {
        listed_ = true;
        runtime().ListAnimator(this);
    }
    position_ = normalizedTime;
    ForgetNextEvent();
    tickKey_ = kNoTick;
}

void Animator::Play(const std::string& state) {
    if (state == state_) return;
    Play(state, 0, 0);
}

void Animator::Play(const std::string& state, const std::shared_ptr<const AnimationClip>& clip) {
    // A clip is registered under its own name alone and held here, so its address is not reused:
    // when it is the clip playing, its state is the state playing.
    assert(!clip || clip->name == state);
    if (clip && clip == clip_) return;
    Play(state);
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
    if (name == kSpeed) return SetSpeedFloat(value);
    Set(floats_, name, value);
}

float Animator::GetFloat(std::string_view name) const {
    if (name == kSpeed) return hasSpeedFloat_ ? speedFloat_ : 0.0f;
    const float* value = Find(floats_, name);
    return value ? *value : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) { Set(bools_, name, value); }

bool Animator::GetBool(std::string_view name) const {
    const bool* value = Find(bools_, name);
    return value && *value;
}

float Animator::normalizedTime() const {
    if (clip_ && !clip_->loop) return static_cast<float>(std::fmin(position_, 1.0));
    return static_cast<float>(position_ - std::floor(position_));
}

// Sends the events at positions in [from, to), cycle by cycle.
void Animator::FireEvents(double from, double to) {
    // A handler may play another state, which would let this clip go: Play keeps the clips it
    // replaces until the outermost FireEvents ends. The state is the clip's name until then.
    const AnimationClip* clip = clip_.get();
    const uint64_t plays = plays_;
    firing_++;
    struct Done {
        Animator& animator;
        ~Done() {
            if (--animator.firing_ == 0) animator.replaced_.clear();
        }
    } done{*this};
    auto stateChanged = [&] { return position_ != to || (plays_ != plays && state_ != clip->name); };
    // Under kMaxCyclesPerFrame cycles (false for a NaN) the scan below starts at from's cycle.
    if (cursorKnown_ && to - from < kMaxCyclesPerFrame) {
        // No event lies in [from, nextEventAt_): the due ones are the kept one and those after
        // it, in the order the scan below would send them.
        assert(nextEventAt_ == NextEventAt(from) && nextEventAt_ == nextCycle_ + clip->events[nextIndex_].time &&
               "the kept next event went stale");
        double cycle = nextCycle_;
        size_t i = nextIndex_;
        double at = nextEventAt_;
        while (at < to) {
            Send(*clip, i);
            // A handler that restarts or changes the state ends this advance (and Play has
            // forgotten the next event).
            if (stateChanged()) return;
            if (++i == clip->events.size()) {
                i = 0;
                cycle += 1;
            }
            at = cycle + clip->events[i].time;
        }
        if (plays_ != plays) {  // a handler played the same state again: find its next event anew
            KeepNextEvent(to);
            return;
        }
        nextCycle_ = cycle;
        nextIndex_ = i;
        nextEventAt_ = at;
        assert(nextEventAt_ == NextEventAt(to) && "the next event moved past its cycle");
        return;
    }
    // A comparison picks the cycle std::fmax (a library call) would; with a NaN no cycle runs either way.
    double first = std::floor(from);
    double last = std::floor(to) - kMaxCyclesPerFrame;
    for (double cycle = last > first ? last : first; cycle <= to; cycle += 1) {
        for (size_t i = 0; i < clip->events.size(); i++) {
            double at = cycle + clip->events[i].time;
            if (at < from || at >= to) continue;
            Send(*clip, i);
            if (stateChanged()) return;
        }
    }
    KeepNextEvent(to);
}

void Animator::Send(const AnimationClip& clip, size_t i) {
    GameObject& obj = gameObject();
    if (foundFor_ != &clip || foundVersion_ != obj.messageHandlersVersion()) FindHandlers(clip);
    const uint32_t* found = handlers_.data();
    const AnimationEvent& e = clip.events[i];
    obj.SendFoundMessage(found + (i ? handlersEnd_[i - 1] : 0), found + handlersEnd_[i], e.method, e.argument);
}

void Animator::FindHandlers(const AnimationClip& clip) {
    handlers_.clear();
    handlersEnd_.clear();
    for (const AnimationEvent& e : clip.events) {
        gameObject().FindMessageHandlers(e.method, handlers_);
        handlersEnd_.push_back(static_cast<uint32_t>(handlers_.size()));
    }
    foundFor_ = &clip;
    foundVersion_ = gameObject().messageHandlersVersion();
}

// The least of cycle + time over the clip's events and the cycles from the current one on, at
// or past `position`: the same sums FireEvents makes, so a frame ending at or before it fires none.
double Animator::NextEventAt(double position) const {
    double cycle = std::floor(position);
    double next = std::numeric_limits<double>::infinity();
    for (const auto& e : clip_->events) {
        double at = cycle + e.time;
        if (at < position) at = (cycle + 1) + e.time;
        if (at < position) return position;  // a time outside 0..1: no shortcut
        if (at < next) next = at;
    }
    return next;
}

// NextEventAt, and where that event is when the clip's times lie in [0, 1) (sorted, as clips
// are registered): then it is the first event of this cycle at or past `position`, or else the
// next cycle's first.
void Animator::KeepNextEvent(double position) {
    nextEventAt_ = NextEventAt(position);
    cursorKnown_ = false;
    const auto& events = clip_->events;
    if (events.empty()) return;
    for (const auto& e : events)
        if (!(e.time >= 0 && e.time < 1)) return;
    double cycle = std::floor(position);
    size_t i = 0;
    while (i < events.size() && cycle + events[i].time < position) i++;
    if (i == events.size()) {
        cycle += 1;
        i = 0;
    }
    if (cycle + events[i].time != nextEventAt_) return;  // rounding at a huge position: no shortcut
    cursorKnown_ = true;
    nextCycle_ = cycle;
    nextIndex_ = i;
}

void Animator::KeepQuickStep(float dt, uint64_t key) {
    tickKey_ = kNoTick;
    if (!clip_ || !clip_->loop || !(clip_->length > 0)) return;
    tickDt_ = dt;
    tickLength_ = clip_->length;
    tickKey_ = key;
}

// What the full Advance would have done from `from`: the same position, and no event due.
bool Animator::QuickStepHolds(float dt, double from) const {
    return clip_ && clip_->loop && clip_->length > 0 && isActiveAndEnabled() &&
           tickDt_ == static_cast<double>(dt) && tickLength_ == static_cast<double>(clip_->length) &&
           position_ == from + StepFor(dt) && position_ <= nextEventAt_;
}

}  // namespace engine
