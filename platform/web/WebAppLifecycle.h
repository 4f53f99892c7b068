#pragma once

#include <string>

#include "platform/AppLifecycle.h"

namespace platform {

/// Closing the app in a browser: a page cannot close itself, so the host stops stepping the core
/// once CloseRequested, and the page covers itself with a closed screen that says why.
class WebAppLifecycle final : public AppLifecycle {
public:
    void CloseApp(const std::string& reason) override;
    bool CloseRequested() const { return closed_; }
    /// The reason the first CloseApp gave.
    const std::string& CloseReason() const { return reason_; }

private:
    bool closed_ = false;
    std::string reason_;
};

}  // namespace platform
