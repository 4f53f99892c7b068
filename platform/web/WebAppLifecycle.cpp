#include "platform/web/WebAppLifecycle.h"

#include <emscripten/emscripten.h>

namespace {

// The front end's loop checks window.tamberClosed and stops stepping the core; the page draws
// the closed screen when it hears "tamberclosed".
// clang-format would split the JavaScript's === into "== =".
// clang-format off
EM_JS(void, tamber_show_closed, (const char* reason), {
    const text = UTF8ToString(reason);
    if (typeof window === 'undefined') return;
    window.tamberClosed = text;
    window.dispatchEvent(new CustomEvent('tamberclosed', { detail: text }));
});
// clang-format on

}  // namespace

namespace platform {

void WebAppLifecycle::CloseApp(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    tamber_show_closed(reason.c_str());
}

}  // namespace platform
