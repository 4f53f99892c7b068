#pragma once

#include <optional>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "sdk/Scripts/Ads/AdBracket.h"

class AdjustLtvCollector;

namespace OrvelSDK::Ads {

/// Chooses the ad parameters in force from a list of level brackets, anew at every scene load.
/// The first listed bracket that applies wins; the default is in force when none does.
class AdBracketManager : public engine::Component {
public:
    AdBracket defaultAdBracket;                        ///< in force when no listed bracket applies; never tested on its own
    std::vector<AdBracket> adBrackets;                 ///< list order decides
    engine::Ref<AdjustLtvCollector> adjustLtvCollector;///< source of the watched rewarded-ad count
    Event<const AdBracket&> OnAdBracketChanged;        ///< raised with every newly chosen bracket
    std::optional<AdBracket> currentAdBracket;         ///< the bracket chosen last; none before the first scene load

    /// Starts listening to scene loads.
    void Start() override;
    void OnDestroy() override;

    /// Keeps the current bracket while it applies at `currentLevel`, else chooses anew and
    /// announces the choice (also when the same bracket is chosen again).
    void UpdateAdBracket(int currentLevel);
    /// The first listed bracket that applies at `currentLevel`, else the default bracket.
    const AdBracket& GetValidAdBracket(int currentLevel);
    /// Whether `adBracket` applies at `currentLevel` with the player's watched rewarded ads.
    bool IsAdBracketValid(int currentLevel, const AdBracket& adBracket);

private:
    void OnSceneLoaded(int buildIndex);
    int WatchedRewardedAds() const;

    int sceneListener_ = 0;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(AdBracketManager, adjustLtvCollector)
};

}  // namespace OrvelSDK::Ads
