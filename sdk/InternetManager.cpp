/*
 * Polls reachability, shows a panel while there is no connection and, with the grace period on,
 * closes the app when its countdown runs out. Update starts the periodic checks and follows the
 * countdown on every frame. CheckConnection brings the panel, the countdown and the reported
 * status in line with the connection, and both Update and FollowGracePeriod rely on it to end the
 * period. All deadlines are measured on the runtime's game time.
 */
#include "sdk/InternetManager.h"

#include <cmath>
#include <string>

#include "engine/Tween.h"
#include "platform/AppLifecycle.h"
#include "platform/Reachability.h"

namespace Orvel::SDK {

namespace {
constexpr float kPanelTweenSeconds = 0.5f;
}  // namespace

void InternetManager::Awake() { BecomeInstance(); }

void InternetManager::Start() {
    if (!uiPanel) {
        // The periodic check still runs from the first frame, so closing works without a panel.
        runtime().log().Error("InternetManager: UI Panel is not assigned.");
        return;
    }
    if (engine::GameObject* label = uiPanel->FindChild("NoConnectionText")) {
        cardText_ = label->GetComponent<engine::Text>();
        // Kept because the countdown overwrites the label; CheckConnection puts it back when no
        // grace period is used.
        if (cardText_) sceneText_ = cardText_->text;
    }
    UpdateConnectionStatus();
    if (!isInternetCheckerEnabled) {
        HidePanel();
        return;
    }
    CheckConnection();
    nextCheckTime = Now() + checkInterval;
}

void InternetManager::Update() {
    if (Now() >= nextCheckTime) {
        CheckConnection();
        nextCheckTime = Now() + checkInterval;
    }
    // Once the close is asked for, the host ends the app; frames that still run ask no more.
    if (closing_ || !isGracePeriodActive || !useGracePeriod) return;
    if (Now() < gracePeriodEndTime) return FollowGracePeriod();
    // A connection that came back during the grace period counts: look once more first.
    CheckConnection();
    if (!isGracePeriodActive) return SetCardText(RECONNECTED_TEXT);
    runtime().log().Warning("InternetManager: Grace period expired, closing app.");
    CloseApp();
}

void InternetManager::FollowGracePeriod() {
    // Rounded up, so 4.2 seconds left shows 5 and 0.3 shows 1. The text and the extra connection
    // check below are then due only when the whole second changes.
    int secondsLeft = static_cast<int>(std::ceil(gracePeriodEndTime - Now()));
    if (secondsLeft == secondsShown_) return;
    bool firstSecond = secondsShown_ < 0;
    secondsShown_ = secondsLeft;
    // The check that began the period has just looked; later seconds look again.
    if (!firstSecond && GetIsConnected()) {
        // This ends the period and starts hiding the panel; the text set next can be read while
        // the panel shrinks.
        CheckConnection();
        return SetCardText(RECONNECTED_TEXT);
    }
    SetCardText(CountdownText(secondsLeft));
}

std::string InternetManager::CountdownText(int secondsLeft) {
    return "No internet connection. The game closes in " + std::to_string(secondsLeft) +
           (secondsLeft == 1 ? " second" : " seconds") + " unless it comes back.";
}

void InternetManager::SetCardText(const std::string& text) {
    if (engine::Text* label = cardText_.Get()) label->text = text;
}

void InternetManager::OnDestroy() { ReleaseInstance(); }

bool InternetManager::GetIsConnected() {
    platform::Reachability* reachability = runtime().Service<platform::Reachability>();
    // Without a reachability service the game counts as connected, so neither the panel nor the
    // countdown starts.
    return !reachability || reachability->IsReachable();
}

void InternetManager::CheckConnection() {
    bool connected = GetIsConnected();
    if (connected)
        HidePanel();
    else
        ShowPanel();
    if (useGracePeriod) {
        if (connected) {
            isGracePeriodActive = false;
            // A negative value marks the next countdown as new, which keeps FollowGracePeriod from
            // calling back into this method on its first pass.
            secondsShown_ = -1;
        } else if (!isGracePeriodActive) {
            // Further losses do not restart a running countdown.
            isGracePeriodActive = true;
            gracePeriodEndTime = Now() + gracePeriod;
            FollowGracePeriod();
        }
    } else if (!connected) {
        SetCardText(sceneText_);
    }
    UpdateConnectionStatus();
}

void InternetManager::UpdateConnectionStatus() {
    bool status = GetIsConnected();
    std::string text;
    if (status == previousStatus) {
        text = "No change in connection status: Internet connection is ";
    } else {
        // Listeners run before previousStatus takes the new value.
        OnConnectionStatusChanged.Raise(status);
        text = "Updated connection status: Internet connection is ";
    }
    runtime().log().Info(text + (status ? "available" : "not available") + ".");
    previousStatus = status;
    // Every check ends here, so one made by the countdown also pushes back the next periodic one.
    nextCheckTime = Now() + checkInterval;
}

void InternetManager::ShowPanel() {
    engine::GameObject* panel = uiPanel.Get();
    if (!panel) return;
    panel->SetActive(true);
    engine::Tween::Scale(*panel, engine::Vector3::One(), kPanelTweenSeconds).SetEase(engine::Ease::OutBack);
}

void InternetManager::HidePanel() {
    engine::GameObject* panel = uiPanel.Get();
    if (!panel) return;
    // The tween finishes later, when the panel may be gone, so the callback tests a Ref.
    // Deactivating only then keeps the shrinking visible.
    engine::Ref<engine::GameObject> target = panel;
    engine::Tween::Scale(*panel, engine::Vector3::Zero(), kPanelTweenSeconds)
        .SetEase(engine::Ease::InBack)
        .OnComplete([target] {
            if (target) target->SetActive(false);
        });
}

void InternetManager::CloseApp() {
    // Stays set, so Update asks for the close once even if no lifecycle service is there to take
    // it.
    closing_ = true;
    if (auto* lifecycle = runtime().Service<platform::AppLifecycle>()) lifecycle->CloseApp("no internet connection");
}

double InternetManager::Now() const { return runtime().time.time; }

}  // namespace Orvel::SDK
