#pragma once

#include <functional>

#include "platform/Reachability.h"

namespace platform {

/// Reachability from the browser's navigator.onLine. The front end forwards the window's
/// online and offline events to OnBrowserChanged; listeners hear of a change on a later frame
/// through `post` (the runtime's Post), never inside the browser's event. The developer
/// console can force the game offline whatever the browser says.
class WebReachability final : public Reachability {
public:
    using Poster = std::function<void(std::function<void()>)>;

    explicit WebReachability(Poster post) : post_(std::move(post)) {}

    bool IsReachable() override;
    /// The browser went online or offline.
    void OnBrowserChanged(bool online);
    /// While on, the game sees no connection.
    void SetForcedOffline(bool offline);
    bool IsForcedOffline() const { return forcedOffline_; }

private:
    bool BrowserOnline() const;

    Poster post_;
    bool forcedOffline_ = false;
};

}  // namespace platform
