#pragma once

#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "sdk/Scripts/Ads/AdParameter.h"  // Event
#include "sdk/Singleton.h"

namespace Orvel::SDK {

/// The connectivity watchdog: covers the game with a panel while the device has no network
/// path, announces each change of state, and closes the app when the connection stays lost past
/// a grace period. One per process; it survives scene loads, and a second one destroys itself.
/// Its lines go straight to the platform log, without the SDK logger's tag.
class InternetManager : public Singleton<InternetManager> {
public:
    engine::Ref<engine::GameObject> uiPanel;   ///< the no-connection panel, set in the scene
    float checkInterval = 60;                  ///< seconds between periodic checks
    bool useGracePeriod = true;                ///< whether a lost connection closes the app
    float gracePeriod = 10;                    ///< seconds from detecting the loss to closing
    bool isInternetCheckerEnabled = false;     ///< whether a check is made at start-up
    OrvelSDK::Ads::Event<bool> OnConnectionStatusChanged;  ///< the new state, when it differs from the last seen

    double nextCheckTime = 0;                  ///< game clock of the next periodic check
    bool isGracePeriodActive = false;          ///< a loss was seen and the countdown to closing runs
    double gracePeriodEndTime = 0;             ///< game clock at which the app closes
    bool previousStatus = true;                ///< last state seen; the app starts out assuming a connection

    /// Whether the platform reports the internet reachable, asked afresh (no service: true).
    bool GetIsConnected();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// What the no-connection card says while the grace period runs: how long is left.
    static std::string CountdownText(int secondsLeft);
    /// What it says when the connection came back during the grace period.
    static constexpr const char* RECONNECTED_TEXT = "You're back online. Keep playing!";

private:
    void CheckConnection();
    /// During the grace period, once per second: the countdown on the card and a look at the
    /// connection, so one that comes back is seen before the period ends.
    void FollowGracePeriod();
    void SetCardText(const std::string& text);
    void UpdateConnectionStatus();
    void ShowPanel();
    void HidePanel();
    void CloseApp();
    double Now() const;

    bool closing_ = false;  ///< the close was asked for; the host ends the app
    engine::Ref<engine::Text> cardText_;  ///< the panel's "NoConnectionText" label, if it has one
    std::string sceneText_;               ///< the label's own text, shown when no countdown runs
    int secondsShown_ = -1;               ///< the countdown's last second written; -1: none

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(InternetManager, uiPanel, checkInterval, useGracePeriod, gracePeriod,
                        isInternetCheckerEnabled)
};

}  // namespace Orvel::SDK
