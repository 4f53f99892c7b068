#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// Ad event actions; the numbers are what the analytics client receives.
enum class AdAction { Undefined = 0, Clicked = 1, Show = 2, FailedShow = 3, RewardReceived = 4, Request = 5, Loaded = 6 };
/// Ad event types; the numbers are what the analytics client receives.
enum class AdType { Undefined = 0, Video = 1, RewardedVideo = 2, Playable = 3, Interstitial = 4, OfferWall = 5, Banner = 6, AppOpen = 7 };
/// Progression event statuses; the numbers are what the analytics client receives.
enum class ProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

/// Enumerator names, as log lines print them ("Show", "RewardedVideo", "Complete").
inline const char* AdActionName(AdAction action) {
    static const char* const names[] = {"Undefined", "Clicked", "Show", "FailedShow", "RewardReceived", "Request", "Loaded"};
    auto i = static_cast<unsigned>(action);
    return i < 7 ? names[i] : "Undefined";
}
inline const char* AdTypeName(AdType type) {
    static const char* const names[] = {"Undefined", "Video", "RewardedVideo", "Playable", "Interstitial", "OfferWall", "Banner", "AppOpen"};
    auto i = static_cast<unsigned>(type);
    return i < 8 ? names[i] : "Undefined";
}
inline const char* ProgressionStatusName(ProgressionStatus status) {
    static const char* const names[] = {"Undefined", "Start", "Complete", "Fail"};
    auto i = static_cast<unsigned>(status);
    return i < 4 ? names[i] : "Undefined";
}

/// The analytics service client. Events are handed over and never answered; remote
/// configuration values arrive from the service on a later frame.
class Analytics {
public:
    using Fields = std::map<std::string, std::string>;
    using UpdatedListener = std::function<void()>;

    virtual ~Analytics() = default;

    /// Starts the client; its game and secret keys are its own configuration.
    virtual void Initialize() = 0;

    /// An ad event; `durationMs` is the time the ad was shown in milliseconds.
    virtual void NewAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                            const std::string& placement, int64_t durationMs) = 0;
    /// A progression event with one to three levels; later levels may be left empty.
    virtual void NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                     const std::string& progression02 = {}, const std::string& progression03 = {}) = 0;
    /// A design event: an id of up to five ':'-separated parts, an optional value, optional fields.
    virtual void NewDesignEvent(const std::string& eventId, std::optional<float> value = {},
                                const Fields& customFields = {}) = 0;

    /// True once the remote configuration values have arrived.
    virtual bool IsRemoteConfigsReady() = 0;
    /// The remote value of `key` as text; absent when the key is unknown or not ready.
    virtual std::optional<std::string> GetRemoteConfigsValueAsString(const std::string& key) = 0;
    /// Told on a frame after new remote values arrived; listeners are never removed.
    void AddRemoteConfigsUpdatedListener(UpdatedListener listener) { updatedListeners_.push_back(std::move(listener)); }

protected:
    void RaiseRemoteConfigsUpdated() {
        auto listeners = updatedListeners_;  // a listener may add another
        for (auto& listener : listeners) listener();
    }

private:
    std::vector<UpdatedListener> updatedListeners_;
};

}  // namespace platform
