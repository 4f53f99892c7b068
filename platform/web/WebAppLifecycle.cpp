#include "platform/web/WebAppLifecycle.h"

#include <emscripten/emscripten.h>

namespace {

// The front end's loop checks window.tamberClosed and stops stepping the core.
// clang-format would split the JavaScript's === into "== =".
// clang-format off
EM_JS(void, tamber_show_closed, (const char* reason), {
    const text = UTF8ToString(reason);
    if (typeof window === 'undefined' || typeof document === 'undefined') return;
    window.tamberClosed = text;
    const screen = document.createElement('div');
    screen.setAttribute('data-service', 'closed');
    screen.style.cssText = 'position:fixed;inset:0;z-index:100000;display:flex;flex-direction:column;' +
        'align-items:center;justify-content:center;background:#111;color:#fff;font:20px sans-serif;text-align:center;padding:24px';
    const title = document.createElement('div');
    title.textContent = 'The game has closed';
    title.style.cssText = 'font-size:28px;margin-bottom:12px';
    const why = document.createElement('div');
    why.textContent = text === "" ? "" : 'Reason: ' + text;  // '' is an empty character constant to the C preprocessor
    const again = document.createElement('button');
    again.textContent = 'Start again';
    again.style.cssText = 'margin-top:24px;font-size:20px;padding:10px 24px';
    again.onclick = () => location.reload();
    screen.append(title, why, again);
    document.body.appendChild(screen);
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
