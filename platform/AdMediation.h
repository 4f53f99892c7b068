#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Json.h"

namespace platform {

/// Ad formats the mediation client starts and serves.
enum class AdFormat { Interstitial, Rewarded, Banner };

/// The format's name as the service writes it in ad info and impression data.
inline const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded_video";
        case AdFormat::Banner: break;
    }
    return "banner";
}

/// Error codes the mediation service reports (start, load and show).
namespace AdErrorCode {
constexpr int InvalidAppKey = 2010;          ///< start
constexpr int NoInternet = 520;              ///< start, load and show while offline
constexpr int NoFill = 509;                  ///< load; on show: no ad to show
constexpr int LoadBeforeStart = 625;
constexpr int InvalidAdUnitId = 626;
constexpr int LoadInProgress = 627;
constexpr int LoadWhileShowing = 629;
constexpr int Capped = 524;                  ///< show; 530 is capped too
constexpr int ShowBeforeLoadOrExpired = 628;
constexpr int ShowWhileShowing = 630;
}  // namespace AdErrorCode

/// An error answer of the mediation service: a numeric code and a message.
struct AdError {
    int code = 0;
    std::string message;
};

/// Thrown by the ad object factories when the client cannot create the object.
class AdMediationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the service tells about the ad behind a notification.
struct AdInfo {
    std::string adUnitId;
    std::string adFormat;
    std::string adNetwork;        ///< the network that served the ad
    std::string instanceName;
    std::string instanceId;
    std::string country;
    std::string placement;
    std::optional<double> revenue; ///< USD of this impression, when the service knows it
    std::string precision;

    /// The text form the SDK logs after "Banner Ad Loaded: " and similar prefixes.
    std::string ToString() const {
        return "adUnitId: " + adUnitId + ", adFormat: " + adFormat + ", adNetwork: " + adNetwork +
               ", revenue: " + (revenue ? engine::json::FormatDouble(*revenue) : std::string("none"));
    }
};

/// One impression (an ad displayed). Missing strings are empty.
struct ImpressionData {
    std::string adUnit;            ///< the ad unit id
    std::string adFormat;          ///< AdFormatName of the ad
    std::string adNetwork;
    std::string instanceName;
    std::string instanceId;
    std::string country;
    std::optional<double> revenue; ///< USD; absent when the service has no value
    std::string precision;
    std::string placement;
};

/// The reward of a rewarded ad (the game does not read it).
struct Reward {
    std::string name;
    int amount = 0;
};

// --- ad objects ----------------------------------------------------------------------------
// The order the service documents: start (wait for success), create the ad object and set its
// listener, load, loaded or load failed, ready?, show, displayed or display failed, clicked
// (optional), closed. Every notification arrives on a later frame, never inside a call.

/// Notifications of an interstitial ad object; any may be left empty.
struct InterstitialAdListener {
    std::function<void(const AdInfo&)> OnAdLoaded;
    std::function<void(const AdError&)> OnAdLoadFailed;
    std::function<void(const AdInfo&)> OnAdDisplayed;
    std::function<void(const AdError&, const AdInfo&)> OnAdDisplayFailed;
    std::function<void(const AdInfo&)> OnAdClicked;
    std::function<void(const AdInfo&)> OnAdClosed;
};

/// Notifications of a rewarded ad object; rewarded and closed come in either order.
struct RewardedAdListener {
    std::function<void(const AdInfo&)> OnAdLoaded;
    std::function<void(const AdError&)> OnAdLoadFailed;
    std::function<void(const AdInfo&)> OnAdDisplayed;
    std::function<void(const AdError&, const AdInfo&)> OnAdDisplayFailed;
    std::function<void(const AdInfo&)> OnAdClicked;
    std::function<void(const AdInfo&)> OnAdClosed;
    std::function<void(const AdInfo&, const Reward&)> OnAdRewarded;
};

/// Notifications of a banner ad object.
struct BannerAdListener {
    std::function<void(const AdInfo&)> OnAdLoaded;
    std::function<void(const AdError&)> OnAdLoadFailed;
    std::function<void(const AdInfo&)> OnAdDisplayed;
    std::function<void(const AdError&, const AdInfo&)> OnAdDisplayFailed;
    std::function<void(const AdInfo&)> OnAdClicked;
};

/// Calls a notification when it is set.
template <class F, class... Args>
void Notify(const F& notification, const Args&... args) {
    if (notification) notification(args...);
}

/// A full-screen ad object (interstitial or rewarded) for one ad unit id.
template <class Listener>
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    virtual const std::string& AdUnitId() const = 0;
    /// Replaces the listener; set it before the first load.
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    /// Starts loading; the answer is loaded or load failed.
    virtual void LoadAd() = 0;
    /// True when a loaded ad waits to be shown.
    virtual bool IsAdReady() = 0;
    /// Shows the loaded ad; an empty placement means the default placement.
    virtual void ShowAd(const std::string& placement = {}) = 0;
    /// Releases the ad object; it sends no further notifications.
    virtual void DestroyAd() = 0;

protected:
    Listener listener_;
};

/// An interstitial ad object.
class InterstitialAd : public FullScreenAd<InterstitialAdListener> {};
/// A rewarded ad object.
class RewardedAd : public FullScreenAd<RewardedAdListener> {};

/// Banner size: the service's standard banner, or a custom width and height.
struct BannerSize {
    bool standard = true;
    int width = 320;
    int height = 50;

    static BannerSize Standard() { return {}; }
    static BannerSize Custom(int width, int height) { return {false, width, height}; }
};

enum class BannerPosition { TopCenter, Center, BottomCenter };

/// How a banner ad object is created.
struct BannerConfig {
    BannerSize size;
    BannerPosition position = BannerPosition::BottomCenter;
    std::string placement;         ///< empty: the default placement
    bool displayOnLoad = true;     ///< show as soon as it has loaded
    bool respectSafeArea = false;
};

/// A banner ad object for one ad unit id.
class BannerAd {
public:
    virtual ~BannerAd() = default;

    virtual const std::string& AdUnitId() const = 0;
    virtual const BannerConfig& Config() const = 0;
    /// Replaces the listener; set it before the first load.
    void SetListener(BannerAdListener listener) { listener_ = std::move(listener); }
    /// Starts loading; the answer is loaded or load failed.
    virtual void LoadAd() = 0;
    /// Shows the banner again after HideAd.
    virtual void ShowAd() = 0;
    virtual void HideAd() = 0;
    /// Releases the banner; it sends no further notifications.
    virtual void DestroyAd() = 0;

protected:
    BannerAdListener listener_;
};

// --- the client ----------------------------------------------------------------------------

/// Notifications of the start; listeners are never removed.
struct MediationInitListener {
    std::function<void()> OnInitSuccess;
    std::function<void(const AdError&)> OnInitFailed;
};

/// Error kinds of the ad-quality SDK's start.
enum class AdQualityInitError { IllegalAppKey, IllegalUserId, NoNetworkConnection, AlreadyInitialized, ExceptionOnInit };

inline const char* AdQualityInitErrorName(AdQualityInitError error) {
    switch (error) {
        case AdQualityInitError::IllegalAppKey: return "ILLEGAL_APP_KEY";
        case AdQualityInitError::IllegalUserId: return "ILLEGAL_USER_ID";
        case AdQualityInitError::NoNetworkConnection: return "NO_NETWORK_CONNECTION";
        case AdQualityInitError::AlreadyInitialized: return "AD_QUALITY_ALREADY_INITIALIZED";
        case AdQualityInitError::ExceptionOnInit: break;
    }
    return "EXCEPTION_ON_INIT";
}

/// The ad-quality SDK's start callback: success, or failure with kind and message.
struct AdQualityCallback {
    std::function<void()> OnInitSuccess;
    std::function<void(AdQualityInitError, const std::string& message)> OnInitFailed;
};

/// The ad mediation service client and its ad-quality SDK. Answers and notifications arrive on
/// a later frame, never inside the call that caused them.
class AdMediation {
public:
    using ImpressionListener = std::function<void(const ImpressionData&)>;

    virtual ~AdMediation() = default;

    /// Lets the client follow the device's network state.
    virtual void SetTrackNetworkState(bool enabled) = 0;
    /// Sets a metadata value, for example "is_child_directed" = "true".
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    /// Tells the client whether the user consented.
    virtual void SetConsent(bool consent) = 0;
    /// Subscribes to the start's notifications (each subscription is told every start).
    void AddInitListener(MediationInitListener listener) { initListeners_.push_back(std::move(listener)); }
    /// Starts the client. No user id: none is sent; no formats: all are started.
    virtual void Init(const std::string& appKey, const std::optional<std::string>& userId,
                      const std::vector<AdFormat>& formats = {}) = 0;
    /// The app's pause state (true while paused).
    virtual void SetPauseGame(bool paused) = 0;

    /// Factories of the ad objects; they throw AdMediationError when the client refuses. The
    /// client keeps every object it made alive until destroyed.
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId, const BannerConfig& config) = 0;

    /// Told each impression; listeners are never removed.
    void AddImpressionDataListener(ImpressionListener listener) { impressionListeners_.push_back(std::move(listener)); }

    /// Starts the ad-quality SDK, independently of Init.
    virtual void StartAdQuality(const std::string& appKey, AdQualityCallback callback) = 0;

protected:
    void RaiseInitSuccess() {
        auto listeners = initListeners_;  // a listener may subscribe again
        for (auto& listener : listeners) Notify(listener.OnInitSuccess);
    }
    void RaiseInitFailed(const AdError& error) {
        auto listeners = initListeners_;
        for (auto& listener : listeners) Notify(listener.OnInitFailed, error);
    }
    void RaiseImpression(const ImpressionData& impression) {
        auto listeners = impressionListeners_;
        for (auto& listener : listeners) listener(impression);
    }

private:
    std::vector<MediationInitListener> initListeners_;
    std::vector<ImpressionListener> impressionListeners_;
};

}  // namespace platform
