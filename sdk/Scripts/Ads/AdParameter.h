#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace OrvelSDK::Ads {

/// The ad pacing values a bracket puts in force; the controllers read them at every decision.
struct AdParameter {
    int INTERSTITIAL_INTERVAL = 70;       ///< seconds of the countdown between automatic interstitials
    bool AUTO_SHOW_INTERSTITIAL = true;   ///< whether the interstitial controller counts down and shows on its own
    bool LEVEL_INTERSTITIAL = false;      ///< whether level-end interstitials are enabled (reported, never shown here)
};

/// A list of listeners raised in subscription order. Add returns a handle for Remove; a
/// listener may add or remove listeners while it runs (the raise walks a copy).
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        listeners_.emplace_back(nextHandle_, std::move(handler));
        return nextHandle_++;
    }
    void Remove(int handle) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == handle) {
                listeners_.erase(it);
                return;
            }
    }
    bool HasListeners() const { return !listeners_.empty(); }
    size_t ListenerCount() const { return listeners_.size(); }
    void Raise(Args... args) const {
        auto listeners = listeners_;
        for (auto& entry : listeners) entry.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> listeners_;
    int nextHandle_ = 1;
};

}  // namespace OrvelSDK::Ads
