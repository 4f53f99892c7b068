#pragma once

#include <string>

#include "platform/AppLifecycle.h"

namespace platform {

/// Closing the app in a browser: a page cannot close itself, so the core stops being stepped and
/// the page is covered by a closed screen that says why and offers to start again.
class WebAppLifecycle final : public AppLifecycle {
public:
    void CloseApp(const std::string& reason) override;
    bool CloseRequested() const { return closed_; }

private:
    bool closed_ = false;
};

}  // namespace platform
