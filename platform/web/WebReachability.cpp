#include "platform/web/WebReachability.h"

#include <emscripten/emscripten.h>

namespace {

// Outside a browser window (a worker, node) there is no onLine flag: assume a connection.
EM_JS(int, tamber_navigator_online, (), {
    return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
});

}  // namespace

namespace platform {

bool WebReachability::IsReachable() { return tamber_navigator_online() != 0; }

void WebReachability::OnBrowserChanged(bool online) {
    post_([this, online] { RaiseChanged(online); });
}

}  // namespace platform
