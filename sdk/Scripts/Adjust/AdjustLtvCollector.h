#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "sdk/Scripts/Ads/AdImpressionIntervalsManager.h"
#include "sdk/Singleton.h"

/// Keeps the player's lifetime value across runs (play time outside the loading scene, ads
/// watched, ad revenue) and sends it with the completion of each milestone level.
class AdjustLtvCollector : public Orvel::SDK::Singleton<AdjustLtvCollector> {
public:
    /// Set in the scene; may be absent.
    engine::Ref<AdImpressionIntervalsManager> adImpressionIntervalsManager;
    /// Play time in seconds over all runs, outside the loading scene. Summed in double: a float
    /// sum of frame times drifts by percents within hours and stops moving after days; it is
    /// still stored as a float.
    double timeFinished = 0;
    int32_t totalViewedInterstitialAds = 0;  ///< interstitials closed after being shown
    int32_t totalViewedRewardedAds = 0;      ///< rewarded ads that granted their reward
    double totalRevenue = 0;                 ///< revenue reported for those ads
    std::map<std::string, std::string> adjustLevelCompleteTokenLookup;  ///< milestone level to token

    static constexpr int LOADING_SCENE = 0;  ///< time in this scene is not play time

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    void IncrementInterstitialAdViewed();
    void IncrementRewardedAdViewed();
    /// Called before the matching increment, so the interval check of the ad sees its revenue.
    void AddRevenue(double revenue);
    /// Sends the LTV event when the level is a milestone; true when it was sent.
    bool SendLtvEvent(const std::string& levelName);
    bool TryGetAdjustLevelToken(const std::string& fakeLevel, std::string& token) const;
    int32_t GetTotalRewardedAdsViewed() const { return totalViewedRewardedAds; }
    /// Reports an ad revenue in USD to the attribution service.
    void AdjustTrackRevenue(double revenue, const std::string& networkName,
                            const std::string& adUnitIdentifier, const std::string& placement);
    /// Stores the play time and saves the store.
    void SaveTimeFinished();

private:
    /// Each scene switch saves the play time.
    void OnSceneLoaded(int buildIndex);
    /// The interval check of each counted ad.
    void SendImpressionsEvent();

    int sceneLoadedListener_ = 0;  // 0: not registered

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(AdjustLtvCollector, adImpressionIntervalsManager)
};
