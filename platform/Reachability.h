#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace platform {

/// Whether the device has a network path to the internet (any path; no server is asked).
class Reachability {
public:
    using ChangedListener = std::function<void(bool reachable)>;

    virtual ~Reachability() = default;

    /// The current state as the host last saw it (the native host looks at its interfaces when polled).
    virtual bool IsReachable() = 0;

    /// Told the new state on a frame after the state changed; listeners are never removed.
    void AddChangedListener(ChangedListener listener) { changedListeners_.push_back(std::move(listener)); }

protected:
    void RaiseChanged(bool reachable) {
        auto listeners = changedListeners_;  // a listener may add another
        for (auto& listener : listeners) listener(reachable);
    }

private:
    std::vector<ChangedListener> changedListeners_;
};

}  // namespace platform
