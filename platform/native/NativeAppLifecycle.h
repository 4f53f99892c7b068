#pragma once

#include <string>

#include "platform/AppLifecycle.h"

namespace platform {

/// App lifecycle of the native program. A close is only recorded: the run loop checks it after
/// each frame and ends the program with Message() and ExitStatus(), so the frame that asked
/// finishes normally.
class NativeAppLifecycle final : public AppLifecycle {
public:
    /// The program's status when the app closed itself (distinct from errors of the command line).
    static constexpr int EXIT_STATUS = 3;

    /// Records the request; a later request keeps the first reason.
    void CloseApp(const std::string& reason) override;

    bool CloseRequested() const { return closeRequested_; }
    const std::string& Reason() const { return reason_; }
    /// The line the host prints when it ends the program.
    std::string Message() const;
    int ExitStatus() const { return EXIT_STATUS; }

private:
    bool closeRequested_ = false;
    std::string reason_;
};

}  // namespace platform
