#pragma once

#include <string>

namespace platform {

/// The app as the operating system sees it. Pause, resume and quit reach the core through
/// engine::Runtime::QueuePause / QueueQuit; this is the way back out.
class AppLifecycle {
public:
    virtual ~AppLifecycle() = default;

    /// Ends the app and removes it from the recent tasks. `reason` is kept for the host's log.
    virtual void CloseApp(const std::string& reason) = 0;
};

}  // namespace platform
