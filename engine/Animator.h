#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace engine {

/// A call made by a clip at a normalised time of each cycle.
struct AnimationEvent {
    float time = 0;            ///< 0..1 within the cycle
    std::string method;        ///< message sent to the animator's object
    std::string argument;      ///< optional string argument
};

/// A named animation clip: its cycle length and its events.
struct AnimationClip {
    std::string name;
    float length = 1;          ///< seconds per cycle at speed 1
    bool loop = true;
    std::vector<AnimationEvent> events;  ///< sorted by time
};

/// Plays named states (clips) and fires their events; the host reads the state and time to draw.
class Animator : public Component {
public:
    /// Plays `state` from `normalizedTime` (cycles: 1.25 is a quarter into the second cycle).
    void Play(const std::string& state, int layer, float normalizedTime);
    /// Plays `state` from its start unless it is already playing.
    void Play(const std::string& state);
    /// The same, with `state`'s clip found once by the caller (Runtime::FindClip; none: compared
    /// by name): a caller that plays one state many times compares a pointer, not the name.
    void Play(const std::string& state, const std::shared_ptr<const AnimationClip>& clip);
    void SetTrigger(const std::string& name);
    // By view: the game sets and the view reads these every frame for every juggler.
    void SetFloat(std::string_view name, float value);
    /// SetFloat("speed", value) without the name: the game sets it every frame for every juggler.
    void SetSpeedFloat(float value) {
        speedFloat_ = value;
        hasSpeedFloat_ = true;
    }
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// Playback speed factor on top of the "speed" float.
    float speed = 1;
    // The game plays the states itself; a scene sets only the playback factor.
    ENGINE_SCENE_FIELDS(Animator, speed)

    const std::string& currentState() const { return state_; }
    /// Whether the current state has a clip to play (many animators never play one).
    bool HasClip() const { return clip_ != nullptr; }
    /// Position within the current cycle, 0..1.
    float normalizedTime() const;
    /// Cycles played since the state began (including the start offset).
    double cyclePosition() const { return position_; }
    const std::string& lastTrigger() const { return lastTrigger_; }
    uint64_t triggerCount() const { return triggerCount_; }

    /// Advances the state by `dt` seconds and sends the events it passes. Inline: every animator
    /// is advanced every frame, and in most frames it has no clip or no event due.
    void Advance(float dt) {
        if (!clip_ || clip_->length <= 0) return;
        double from = position_;
        double to = from + StepFor(dt);
        if (!clip_->loop) to = std::fmin(to, 1.0);
        position_ = to;
        if (to < from) ForgetNextEvent();  // events behind may come due again
        if (to <= nextEventAt_ || to <= from || clip_->events.empty()) return;
        FireEvents(from, to);
    }

    /// The runtime's pass over the animators, for a frame of key `key` (see Runtime::AnimatorKey):
    /// true when the frame only moved the position, by the step kept for that key; false when the
    /// frame needs the full Advance (the key moved, the playback factor changed, an event is due).
    bool QuickStep(uint64_t key) {
        if (tickKey_ != key) return false;
        // Advance's sum, operation for operation: the game changes the speed float most frames.
        const double from = position_;
        const double to = from + tickDt_ * (speed * speedFloat_) / tickLength_;
        if (!(to > from && to <= nextEventAt_)) return false;
        position_ = to;
        return true;
    }

private:
    friend class Runtime;  // its pass keeps and checks the quick step
    std::string state_;
    std::shared_ptr<const AnimationClip> clip_;
    double position_ = 0;
    template <class V>
    using Parameters = std::vector<std::pair<std::string, V>>;  ///< a handful each: a scan beats a tree
    Parameters<float> floats_;
    // "speed" is set and read every frame for every juggler: it is kept apart, not searched for.
    static constexpr std::string_view kSpeed = "speed";
    float speedFloat_ = 1;        ///< the "speed" float; 1 (no change) until it is set
    bool hasSpeedFloat_ = false;  ///< "speed" has been set (GetFloat reads 0 before)
    // Most frames no event falls due: the earliest position at which one can is kept, so such a
    // frame only moves the position. Play forgets it, as does playing backwards.
    static constexpr double kNoEventKnown = -std::numeric_limits<double>::infinity();
    double nextEventAt_ = kNoEventKnown;
    // Where the event at nextEventAt_ is, so that a frame that reaches it fires on from there
    // instead of scanning every event of every cycle it spans. Invariant, while cursorKnown_:
    // nextEventAt_ == nextCycle_ + events[nextIndex_].time == NextEventAt(position_), the clip's
    // event times all lie in [0, 1) (checked in FireEvents when asserts are on). Kept only with
    // nextEventAt_; ForgetNextEvent drops both.
    bool cursorKnown_ = false;
    double nextCycle_ = 0;
    size_t nextIndex_ = 0;
    void ForgetNextEvent() {
        nextEventAt_ = kNoEventKnown;
        cursorKnown_ = false;
    }
    double NextEventAt(double position) const;
    void KeepNextEvent(double position);
    void FireEvents(double from, double to);
    void Send(const AnimationClip& clip, size_t i);
    // The quick step of the runtime's pass. Invariant, while tickKey_ is the pass's key: the
    // animator has a looping clip of positive length and is active and enabled, tickDt_ is the
    // key's frame time and tickLength_ the clip's length, as doubles, so that QuickStep adds
    // the same double Advance would. Play and a moved key (frame time or the runtime's activity
    // version) make it stale; the pass checks it against the animator's state when asserts are on.
    static constexpr uint64_t kNoTick = 0;  ///< no key: the runtime's activity version starts at 1
    uint64_t tickKey_ = kNoTick;
    double tickDt_ = 0;
    double tickLength_ = 1;
    double StepFor(float dt) const { return static_cast<double>(dt) * (speed * speedFloat_) / clip_->length; }
    void KeepQuickStep(float dt, uint64_t key);
    bool QuickStepHolds(float dt, double from) const;  ///< after a quick step from `from`
    Parameters<bool> bools_;
    uint64_t plays_ = 0;  ///< Play calls so far
    int firing_ = 0;      ///< FireEvents calls under way (a handler may advance the animator)
    std::vector<std::shared_ptr<const AnimationClip>> replaced_;  ///< by Play while firing: kept until it ends
    bool listed_ = false;  ///< in the runtime's list of animators to advance
    // Each event's message handlers, found by name once for the current clip and again when the
    // object gains handlers; Play forgets them when the clip changes.
    const AnimationClip* foundFor_ = nullptr;
    uint32_t foundVersion_ = 0;
    std::vector<uint32_t> handlers_;     ///< places in the object's handler list, event by event
    std::vector<uint32_t> handlersEnd_;  ///< per event: the end of its run in handlers_
    void FindHandlers(const AnimationClip& clip);
    std::string lastTrigger_;
    uint64_t triggerCount_ = 0;
};

}  // namespace engine
