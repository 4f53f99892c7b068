/*
 * Writes the result of the ad-quality SDK's start to the current runtime's log, success and
 * failure both as info lines, through handlers that AsStartCallback binds into one callback
 * structure.
 */
#include "sdk/Scripts/IronSource/AdQualitySdkCallback.h"

#include "engine/RuntimeApi.h"

namespace {
// With no current runtime the line is dropped.
void LogInfo(const std::string& line) {
    if (engine::Runtime* runtime = engine::Runtime::Current()) runtime->log().Info(line);
}
}  // namespace

void AdQualitySdkCallback::OnAdQualitySdkInitSuccess() {
    LogInfo("IronSource AdQuality SDK initialized successfully");
}

void AdQualitySdkCallback::OnAdQualitySdkInitFailed(platform::AdQualityInitError error,
                                                    const std::string& message) {
    LogInfo(std::string("IronSource AdQuality SDK initialization failed: ") +
            platform::AdQualityInitErrorName(error) + " - " + message);
}

platform::AdQualityCallback AdQualitySdkCallback::AsStartCallback() const {
    // The lambdas capture this copy rather than `this`, so they stay usable after the original
    // object is gone.
    AdQualitySdkCallback callback = *this;
    platform::AdQualityCallback start;
    start.OnInitSuccess = [callback]() mutable { callback.OnAdQualitySdkInitSuccess(); };
    start.OnInitFailed = [callback](platform::AdQualityInitError error, const std::string& message) mutable {
        callback.OnAdQualitySdkInitFailed(error, message);
    };
    return start;
}
