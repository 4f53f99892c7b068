#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AdMediation.h"
#include "platform/standin/AdProfile.h"

namespace engine {
class Runtime;
}

namespace platform {

class EventLog;

class StandInAdMediation;

/// The full-screen ad on screen, as the browser's overlay draws it.
struct ShowingAd {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string placement;  ///< the placement shown, the default one's name when none was given
    std::string adNetwork;
    double secondsLeft = 0;  ///< real seconds until it closes by itself
};

/// The banner on screen, as the browser's bar draws it.
struct ShowingBanner {
    std::string adUnitId;
    BannerConfig config;
    std::string adNetwork;
};

/// Running totals of the simulated network, for the status line.
struct AdCounters {
    std::array<int, 3> shows{};  ///< impressions by AdFormat
    int clicks = 0;
    double revenue = 0;  ///< USD of every impression
    int loadAttempts = 0;
    int loadFailures = 0;

    int Shows(AdFormat format) const { return shows[static_cast<size_t>(format)]; }
};

/// What the client asks of the full-screen ad it has on screen.
class StandInShownAd {
public:
    virtual ~StandInShownAd() = default;
    /// The ad appeared: displayed, and its impression.
    virtual void Display() = 0;
    virtual void Click() = 0;
    /// The ad went away; `completed`: it played to its end (a rewarded ad then rewards).
    virtual void Finish(bool completed) = 0;
};

/// An interstitial or rewarded ad object of the simulated network (Base is InterstitialAd or
/// RewardedAd): empty, loading, loaded (until shown or expired) or showing.
template <class Base>
class StandInFullScreenAd final : public Base,
                                  public StandInShownAd,
                                  public std::enable_shared_from_this<StandInFullScreenAd<Base>> {
public:
    StandInFullScreenAd(StandInAdMediation& client, std::string adUnitId, AdFormat format);

    const std::string& AdUnitId() const override { return adUnitId_; }
    void LoadAd() override;
    bool IsAdReady() override;
    void ShowAd(const std::string& placement = {}) override;
    void DestroyAd() override;

    void Display() override;
    void Click() override;
    void Finish(bool completed) override;

private:
    enum class State { Empty, Loading, Loaded, Showing };

    StandInAdMediation* Client() const;
    bool ExpireIfStale();
    void FailShow(const AdError& error, const AdInfo& info);
    /// Runs `answer` on a later frame, unless this object or its client is gone by then.
    void Later(double delaySeconds, std::function<void(StandInFullScreenAd&)> answer);

    StandInAdMediation* client_;
    std::weak_ptr<int> clientAlive_;
    std::string adUnitId_;
    AdFormat format_;
    State state_ = State::Empty;
    bool destroyed_ = false;
    AdInfo info_;          // of the loaded or shown ad
    double loadedAt_ = 0;  // real time of the fill
};

using StandInInterstitialAd = StandInFullScreenAd<InterstitialAd>;
using StandInRewardedAd = StandInFullScreenAd<RewardedAd>;

/// A banner ad object of the simulated network. A filled banner is displayed (with its
/// impression) the first time it is visible: at the load when it displays on load and is not
/// hidden, otherwise at the next ShowAd.
class StandInBannerAd final : public BannerAd, public std::enable_shared_from_this<StandInBannerAd> {
public:
    StandInBannerAd(StandInAdMediation& client, std::string adUnitId, BannerConfig config);

    const std::string& AdUnitId() const override { return adUnitId_; }
    const BannerConfig& Config() const override { return config_; }
    void LoadAd() override;
    void ShowAd() override;
    void HideAd() override;
    void DestroyAd() override;

    /// True while a filled banner is on screen.
    bool IsVisible() const { return displayed_ && !hidden_ && !destroyed_; }
    const AdInfo& Info() const { return info_; }

private:
    StandInAdMediation* Client() const;
    void DisplayIfVisible();
    void Later(double delaySeconds, std::function<void(StandInBannerAd&)> answer);

    StandInAdMediation* client_;
    std::weak_ptr<int> clientAlive_;
    std::string adUnitId_;
    BannerConfig config_;
    bool loading_ = false;
    bool loaded_ = false;
    bool displayed_ = false;  // the filled banner has been displayed once
    bool hidden_ = false;
    bool destroyed_ = false;
    AdInfo info_;
};

/// The ad mediation client of the native program and the browser: a simulated ad network
/// driven by an AdProfile. It checks every call against the service's documented order and
/// answers on a later frame with the service's error codes; each rejection is also logged as an
/// error ("[LevelPlay] <what>: code N"). A shown full-screen ad plays for its display duration in
/// real time and then closes; the browser's overlay may close or click it earlier. Draws (fill,
/// network, clicks) come from the runtime's seeded random source, so a seed repeats a run.
/// Offline (the runtime's Reachability service says so) the start, loads (also one that went
/// offline during its latency) and shows fail with 520, and a loaded ad is not ready until the
/// connection returns.
class StandInAdMediation final : public AdMediation {
public:
    /// The reward every rewarded ad gives (the game does not read it).
    static const Reward REWARD;

    StandInAdMediation(engine::Runtime& runtime, AdProfile profile);
    /// With the default profile.
    explicit StandInAdMediation(engine::Runtime& runtime);
    ~StandInAdMediation() override = default;
    StandInAdMediation(const StandInAdMediation&) = delete;
    StandInAdMediation& operator=(const StandInAdMediation&) = delete;

    void SetTrackNetworkState(bool enabled) override { trackNetworkState_ = enabled; }
    void SetMetaData(const std::string& key, const std::string& value) override;
    void SetConsent(bool consent) override { consent_ = consent; }
    void Init(const std::string& appKey, const std::optional<std::string>& userId,
              const std::vector<AdFormat>& formats = {}) override;
    void SetPauseGame(bool paused) override { paused_ = paused; }
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId,
                                             const BannerConfig& config) override;
    void StartAdQuality(const std::string& appKey, AdQualityCallback callback) override;

    // --- what the hosts read -----------------------------------------------------------
    const AdProfile& Profile() const { return profile_; }
    const AdCounters& Counters() const { return counters_; }
    bool IsStarted() const { return started_; }
    bool TracksNetworkState() const { return trackNetworkState_; }
    std::optional<bool> Consent() const { return consent_; }
    /// Records every start (app key, whether a user id was sent, consent, metadata) to `events`,
    /// so the event log shows what the device told the network.
    void SetEventLog(std::shared_ptr<EventLog> events) { events_ = std::move(events); }
    bool IsPaused() const { return paused_; }
    const std::map<std::string, std::string>& MetaData() const { return metaData_; }
    /// The full-screen ad on screen, if any.
    std::optional<ShowingAd> CurrentShowing() const;
    /// The first banner on screen, if any.
    std::optional<ShowingBanner> CurrentBanner() const;
    /// The overlay's close button: the ad on screen closes on the next frame. A rewarded ad
    /// closed before its end gives no reward. False when no ad is on screen.
    bool CloseCurrent();
    /// The overlay's click: the ad on screen tells of a click on the next frame.
    bool ClickCurrent();

    // --- used by the ad objects ----------------------------------------------------------
    /// How a load request ends: the error, or the filled ad's info; after `delaySeconds`.
    struct LoadAnswer {
        std::optional<AdError> error;
        AdInfo info;
        double delaySeconds = 0;
    };
    /// Checks a load against the service's rules and draws its outcome.
    LoadAnswer AnswerLoad(AdFormat format, const std::string& adUnitId, bool loading, bool showing);
    /// Puts a full-screen ad on screen: displayed on the next frame, finished after its duration.
    void BeginShow(AdFormat format, const AdInfo& info, std::weak_ptr<StandInShownAd> ad);
    /// The ad on screen was destroyed: it leaves the screen without notifications.
    void DropShowing(const StandInShownAd& ad);
    bool IsShowing() const { return showing_.has_value(); }
    bool IsCapped(AdFormat format) const;
    /// The device reaches the network (no Reachability service counts as online).
    bool IsOnline() const;
    void ReportImpression(AdFormat format, const AdInfo& info);
    void CountClick() { counters_.clicks++; }
    /// Logs what the real service would reject: "[LevelPlay] <what>: <message>: code N".
    void LogRejection(const std::string& what, const AdError& error);
    /// The ad object releases itself from the client.
    void Release(const void* ad);
    /// Runs `fn` on a later frame, after `delaySeconds` of real time, unless the client is gone.
    void Later(std::function<void()> fn, double delaySeconds = 0);
    double Now() const;
    std::weak_ptr<int> Alive() const { return alive_; }

private:
    struct Showing {
        uint64_t serial = 0;
        ShowingAd view;
        double endsAt = 0;
        std::weak_ptr<StandInShownAd> ad;
    };

    std::optional<AdError> StartError(const std::string& appKey) const;
    std::optional<AdError> DrawLoadFailure();
    AdInfo DrawFill(AdFormat format, const std::string& adUnitId);
    void EndShowing(uint64_t serial, bool completed);
    void ClickShowing(uint64_t serial);

    engine::Runtime& runtime_;
    AdProfile profile_;
    AdCounters counters_;
    bool started_ = false;
    int starts_ = 0;  // Init calls so far, for the profile's failFirst
    std::vector<AdFormat> startedFormats_;
    bool trackNetworkState_ = false;
    std::optional<bool> consent_;
    std::shared_ptr<EventLog> events_;
    bool paused_ = false;
    bool adQualityRequested_ = false;
    std::map<std::string, std::string> metaData_;
    std::vector<int> failNext_;  // injected load failures still to come, front first
    int networkLoads_ = 0;       // loads that reached the network, for failEvery
    std::optional<Showing> showing_;
    uint64_t nextShowSerial_ = 1;
    std::vector<std::shared_ptr<StandInInterstitialAd>> interstitials_;
    std::vector<std::shared_ptr<StandInRewardedAd>> rewardeds_;
    std::vector<std::shared_ptr<StandInBannerAd>> banners_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // pending answers check it
};

}  // namespace platform
