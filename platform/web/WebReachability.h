#pragma once

#include <functional>

#include "platform/Reachability.h"

namespace platform {

/// Reachability from the browser's navigator.onLine. The front end forwards the window's
/// online and offline events to OnBrowserChanged; listeners hear of a change on a later frame
/// through `post` (the runtime's Post), never inside the browser's event.
class WebReachability final : public Reachability {
public:
    using Poster = std::function<void(std::function<void()>)>;

    explicit WebReachability(Poster post) : post_(std::move(post)) {}

    bool IsReachable() override;
    /// The browser went online or offline.
    void OnBrowserChanged(bool online);

private:
    Poster post_;
};

}  // namespace platform
