/*
 * Latches the first close request and words the closing message from its reason.
 */
#include "platform/native/NativeAppLifecycle.h"

namespace platform {

void NativeAppLifecycle::CloseApp(const std::string& reason) {
    if (closeRequested_) return;
    closeRequested_ = true;
    reason_ = reason;
}

std::string NativeAppLifecycle::Message() const {
    // An empty reason drops the colon too.
    return "tamber: the app closed itself" + (reason_.empty() ? std::string() : ": " + reason_);
}

}  // namespace platform
