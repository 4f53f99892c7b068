#include "platform/web/WebAppLifecycle.h"

namespace platform {

// The view's header carries the closing to the page (app::ViewWriter::SetClosed).
void WebAppLifecycle::CloseApp(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    reason_ = reason;
}

}  // namespace platform
