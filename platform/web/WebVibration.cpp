#include "platform/web/WebVibration.h"

#include <emscripten/emscripten.h>

#include <utility>

namespace {

// The call only fails (returns false) before the first user gesture; the game goes on either way.
// clang-format would split the JavaScript's === into "== =".
// clang-format off
EM_JS(void, tamber_vibrate, (int milliseconds), {
    if (typeof navigator !== 'undefined' && navigator.vibrate) {
        try { navigator.vibrate(milliseconds); } catch (e) {}
    }
});

EM_JS(int, tamber_has_vibrator, (), {
    return (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') ? 1 : 0;
});
// clang-format on

}  // namespace

namespace platform {

void WebVibration::Vibrate(int milliseconds) {
    if (milliseconds <= 0) return;
    requests_.push_back(milliseconds);
    tamber_vibrate(milliseconds);
}

bool WebVibration::HasVibrator() { return tamber_has_vibrator() != 0; }

std::vector<int32_t> WebVibration::TakeRequests() { return std::exchange(requests_, {}); }

}  // namespace platform
