#pragma once

#include <string>

#include "platform/AdMediation.h"

/// Learns the outcome of the ad-quality SDK's start and reports it in the platform log (not
/// through the SDK logger).
class AdQualitySdkCallback {
public:
    void OnAdQualitySdkInitSuccess();
    void OnAdQualitySdkInitFailed(platform::AdQualityInitError error, const std::string& message);

    /// The start callback handed to the ad-quality SDK; it calls a copy of this object.
    platform::AdQualityCallback AsStartCallback() const;
};
