#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AdMediation.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

class ScriptedAdMediation;

/// A scripted interstitial or rewarded ad object (Base is InterstitialAd or RewardedAd).
/// A load answers loaded unless the client scripted a failure; a show of a loaded ad answers
/// displayed (with an impression), optionally clicked, then rewarded and closed.
template <class Base>
class ScriptedFullScreenAd final : public Base {
public:
    ScriptedFullScreenAd(ScriptedAdMediation& client, std::string adUnitId, AdFormat format);

    std::vector<std::string> calls;  ///< "LoadAd", "IsAdReady", "ShowAd(placement)", "DestroyAd"

    const std::string& AdUnitId() const override { return adUnitId_; }
    void LoadAd() override;
    bool IsAdReady() override;
    void ShowAd(const std::string& placement = {}) override;
    void DestroyAd() override;
    bool IsDestroyed() const { return destroyed_; }

private:
    void Show(const AdInfo& info);
    void End(const AdInfo& info);

    ScriptedAdMediation* client_;
    std::weak_ptr<int> clientAlive_;
    std::string adUnitId_;
    AdFormat format_;
    bool loaded_ = false;
    bool destroyed_ = false;
    ScriptedAnswers answers_;
};

using ScriptedInterstitialAd = ScriptedFullScreenAd<InterstitialAd>;
using ScriptedRewardedAd = ScriptedFullScreenAd<RewardedAd>;

/// A scripted banner ad object: a load answers loaded (then displayed when it displays on
/// load and is not hidden) unless the client scripted a failure.
class ScriptedBannerAd final : public BannerAd {
public:
    ScriptedBannerAd(ScriptedAdMediation& client, std::string adUnitId, BannerConfig config);

    std::vector<std::string> calls;  ///< "LoadAd", "ShowAd", "HideAd", "DestroyAd"

    const std::string& AdUnitId() const override { return adUnitId_; }
    const BannerConfig& Config() const override { return config_; }
    void LoadAd() override;
    void ShowAd() override;
    void HideAd() override;
    void DestroyAd() override;
    bool IsHidden() const { return hidden_; }

private:
    ScriptedAdMediation* client_;
    std::weak_ptr<int> clientAlive_;
    std::string adUnitId_;
    BannerConfig config_;
    bool hidden_ = false;
    bool destroyed_ = false;
    ScriptedAnswers answers_;
};

/// The ad mediation client for tests: records every call and answers on a later frame with
/// what the test scripted (by default: every start, load and show succeeds).
class ScriptedAdMediation final : public AdMediation {
public:
    struct InitCall {
        std::string appKey;
        std::optional<std::string> userId;
        std::vector<AdFormat> formats;
    };

    // --- script -------------------------------------------------------------------------
    std::optional<AdError> initFailure;                 ///< set: every start fails with it
    std::optional<std::pair<AdQualityInitError, std::string>> adQualityFailure;
    std::string createFailure;                          ///< non-empty: factories throw it
    AdInfo adInfo;                                      ///< served with every ad (unit and format filled in)
    bool clickOnShow = false;                           ///< a shown ad is clicked before it closes
    bool rewardBeforeClose = true;                      ///< order of rewarded and closed
    double showSeconds = 0;                             ///< real time from displayed to closed
    /// The next load of an ad of this format fails with `error` (queued, one per load).
    void FailNextLoad(AdFormat format, AdError error) { loadFailures_[format].push_back(std::move(error)); }
    /// The next show of an ad of this format fails with `error` (queued, one per show).
    void FailNextShow(AdFormat format, AdError error) { showFailures_[format].push_back(std::move(error)); }

    // --- records ------------------------------------------------------------------------
    std::vector<std::string> calls;  ///< "SetTrackNetworkState(true)", "SetMetaData(key, value)", "SetConsent(false)",
                                     ///< "Init(appKey)", "SetPauseGame(true)", "CreateInterstitialAd(id)",
                                     ///< "CreateRewardedAd(id)", "CreateBannerAd(id)", "StartAdQuality(appKey)"
    std::vector<InitCall> inits;
    std::map<std::string, std::string> metaData;
    std::optional<bool> consent;
    std::vector<std::shared_ptr<ScriptedInterstitialAd>> interstitials;  ///< in creation order
    std::vector<std::shared_ptr<ScriptedRewardedAd>> rewardeds;
    std::vector<std::shared_ptr<ScriptedBannerAd>> banners;
    ScriptedAnswers answers;                            ///< its delay applies to the ad objects too

    ScriptedAdMediation();

    void SetTrackNetworkState(bool enabled) override;
    void SetMetaData(const std::string& key, const std::string& value) override;
    void SetConsent(bool consent) override;
    void Init(const std::string& appKey, const std::optional<std::string>& userId,
              const std::vector<AdFormat>& formats = {}) override;
    void SetPauseGame(bool paused) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<BannerAd> CreateBannerAd(const std::string& adUnitId, const BannerConfig& config) override;
    void StartAdQuality(const std::string& appKey, AdQualityCallback callback) override;

    /// True once a start has succeeded.
    bool IsStarted() const { return started_; }

    // --- used by the scripted ad objects ------------------------------------------------
    std::optional<AdError> TakeLoadFailure(AdFormat format) { return Take(loadFailures_, format); }
    std::optional<AdError> TakeShowFailure(AdFormat format) { return Take(showFailures_, format); }
    AdInfo InfoFor(const std::string& adUnitId, AdFormat format) const;
    void ReportImpression(const AdInfo& info);
    std::weak_ptr<int> Alive() const { return alive_; }

private:
    using Failures = std::map<AdFormat, std::deque<AdError>>;
    static std::optional<AdError> Take(Failures& failures, AdFormat format);
    void RefuseIfScripted(const char* what) const;

    Failures loadFailures_;
    Failures showFailures_;
    bool started_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
