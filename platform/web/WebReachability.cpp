#include "platform/web/WebReachability.h"

#include <emscripten/emscripten.h>

namespace {

// Outside a browser window (a worker, node) there is no onLine flag: assume a connection.
// clang-format would split the JavaScript's === into "== =".
// clang-format off
EM_JS(int, tamber_navigator_online, (), {
    return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
});
// clang-format on

}  // namespace

namespace platform {

bool WebReachability::BrowserOnline() const { return tamber_navigator_online() != 0; }

bool WebReachability::IsReachable() { return !forcedOffline_ && BrowserOnline(); }

void WebReachability::OnBrowserChanged(bool online) {
    if (forcedOffline_) return;  // the game already sees no connection
    post_([this, online] { RaiseChanged(online); });
}

void WebReachability::SetForcedOffline(bool offline) {
    if (offline == forcedOffline_) return;
    forcedOffline_ = offline;
    if (offline || BrowserOnline()) post_([this, offline] { RaiseChanged(!offline); });
}

}  // namespace platform
