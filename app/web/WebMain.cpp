// The WebAssembly module's entry points, called by web/src/core/Core.ts. Per-frame traffic is
// plain calls and typed arrays over the module's memory; text crosses as UTF-16 code units
// written into the scratch buffer, never through UTF-8 conversion in JS.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/web/WebBridge.h"
#include "platform/Utf16.h"

namespace {

std::unique_ptr<app::WebBridge>& Bridge() {
    static std::unique_ptr<app::WebBridge> bridge;
    return bridge;
}

// Set by tamber_configure before the boot.
app::WebBridge::Options& BootOptions() {
    static app::WebBridge::Options options;
    return options;
}

// The progress transfer's answer before the boot.
constexpr const char* kNotStarted = "{\"ok\":false,\"error\":\"The game has not started.\"}";

std::vector<uint16_t>& Scratch() {
    static std::vector<uint16_t> scratch(256);
    return scratch;
}

// The first `units` code units of the scratch buffer as UTF-8 (names of objects and widgets).
std::string ScratchText(int32_t units) {
    std::vector<uint16_t>& scratch = Scratch();
    if (units < 0 || size_t(units) > scratch.size()) return {};
    return platform::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(scratch.data()), size_t(units)));
}

engine::InputEvent::Type PointerType(int32_t kind) {
    using T = engine::InputEvent::Type;
    return kind == 0 ? T::PointerDown : kind == 1 ? T::PointerUp : T::Drag;
}

}  // namespace

extern "C" {

/// Boots the game once the storage is preloaded; 1 on success, 0 when the assets are unusable
/// (the reason is on the console).
EMSCRIPTEN_KEEPALIVE int32_t tamber_boot(double seed) {
    try {
        app::WebBridge::Options options = BootOptions();
        options.seed = static_cast<uint64_t>(seed);
        Bridge() = std::make_unique<app::WebBridge>(std::move(options));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamber: cannot boot: %s\n", e.what());
        return 0;
    }
}

/// Before the boot: the ad network's profile named in the scratch buffer (assets/services/ads).
EMSCRIPTEN_KEEPALIVE void tamber_configure_ads(int32_t nameUnits) {
    std::string name = ScratchText(nameUnits);
    // A bare file name only: the profile is looked up inside the assets.
    if (!name.empty() && name.find_first_of("/\\.") == std::string::npos) BootOptions().adProfile = name;
}

/// Test pages only, after the boot and before the first step: the JSON in the scratch buffer
/// seeds the record and the preference store (see WebBridge::SeedForTest). 1 on success.
EMSCRIPTEN_KEEPALIVE int32_t tamber_test_seed(int32_t jsonUnits) {
    if (!Bridge()) return 0;
    std::string error;
    if (Bridge()->SeedForTest(ScratchText(jsonUnits), &error)) return 1;
    std::fprintf(stderr, "tamber: cannot seed the record: %s\n", error.c_str());
    return 0;
}

/// Runs one frame and returns the address of the view header (see app/web/ViewWriter.h).
EMSCRIPTEN_KEEPALIVE const int32_t* tamber_step(float dt) { return Bridge() ? Bridge()->Step(dt) : nullptr; }

/// A buffer of at least `units` UTF-16 code units for the next call's text.
EMSCRIPTEN_KEEPALIVE uint16_t* tamber_scratch(int32_t units) {
    std::vector<uint16_t>& scratch = Scratch();
    if (units > 0 && size_t(units) > scratch.size()) scratch.resize(size_t(units));
    return scratch.data();
}

/// Pointer down (0), up (1) or drag (2) on the object named in the scratch buffer.
EMSCRIPTEN_KEEPALIVE void tamber_pointer(int32_t kind, int32_t nameUnits, float x, float y, float dx,
                                         float dy) {
    if (Bridge()) Bridge()->Pointer(PointerType(kind), ScratchText(nameUnits), {x, y}, {dx, dy});
}

/// A click on the widget named in the scratch buffer.
EMSCRIPTEN_KEEPALIVE void tamber_click(int32_t nameUnits) {
    if (Bridge()) Bridge()->Click(ScratchText(nameUnits));
}

/// A key pressed, named in the scratch buffer ("c", "space").
EMSCRIPTEN_KEEPALIVE void tamber_key(int32_t nameUnits) {
    if (Bridge()) Bridge()->Key(ScratchText(nameUnits));
}

EMSCRIPTEN_KEEPALIVE void tamber_pause(int32_t paused) {
    if (Bridge()) Bridge()->Pause(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void tamber_quit() {
    if (Bridge()) Bridge()->Quit();
}

EMSCRIPTEN_KEEPALIVE void tamber_online(int32_t online) {
    if (Bridge()) Bridge()->SetOnline(online != 0);
}

/// The developer console's offline switch.
EMSCRIPTEN_KEEPALIVE void tamber_force_offline(int32_t offline) {
    if (Bridge()) Bridge()->ForceOffline(offline != 0);
}

/// 1 while the page reads information log lines (its developer console is open).
EMSCRIPTEN_KEEPALIVE void tamber_read_info_log(int32_t read) {
    if (Bridge()) Bridge()->ReadInfoLog(read != 0);
}

/// The consent dialog's answer; 1 when a form was waiting for it.
EMSCRIPTEN_KEEPALIVE int32_t tamber_consent_answer(int32_t agreed) {
    return Bridge() && Bridge()->AnswerConsent(agreed != 0) ? 1 : 0;
}

/// The developer console's consent reset; the page reloads after it.
EMSCRIPTEN_KEEPALIVE void tamber_consent_reset() {
    if (Bridge()) Bridge()->ResetConsent();
}

/// Settings' progress transfer: the save code of the stored progress, a check of the code in the
/// scratch buffer, and its import. Each answers JSON (see WebBridge), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tamber_save_export() {
    static std::string answer;
    answer = Bridge() ? Bridge()->ExportSaveCode() : kNotStarted;
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tamber_save_check(int32_t codeUnits) {
    static std::string answer;
    answer = Bridge() ? Bridge()->CheckSaveCode(ScratchText(codeUnits)) : kNotStarted;
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tamber_save_import(int32_t codeUnits) {
    static std::string answer;
    answer = Bridge() ? Bridge()->ImportSaveCode(ScratchText(codeUnits)) : kNotStarted;
    return answer.c_str();
}

/// Before the page puts a kept copy of the progress back: the game stops stepping and saving.
EMSCRIPTEN_KEEPALIVE void tamber_save_hold() {
    if (Bridge()) Bridge()->HoldForReplacement();
}

/// The ad overlay's close button; 1 when an ad was on screen.
EMSCRIPTEN_KEEPALIVE int32_t tamber_ad_close() { return Bridge() && Bridge()->CloseAd() ? 1 : 0; }

/// The ad overlay's click-through; 1 when an ad was on screen.
EMSCRIPTEN_KEEPALIVE int32_t tamber_ad_click() { return Bridge() && Bridge()->ClickAd() ? 1 : 0; }
}
