#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ConsentService.h"

namespace engine {
class Runtime;
}

namespace platform {

/// The consent service of the native program and the browser. It answers from a profile
/// (assets/services/consent.json); a host that can ask the user installs a form presenter.
/// Every answer arrives on a later frame. Before an update has completed the status is
/// Unknown and ads may not be requested.
class StandInConsent final : public ConsentService {
public:
    /// How the service and the user answer.
    enum class Mode {
        Yes,       ///< outside a consent region: NotRequired, no form
        No,        ///< Required; the form shows and is closed without agreeing: stays Required
        Error,     ///< the update answers with the profile's error
        Required,  ///< Required; the form shows and the user agrees: Obtained
    };
    struct Profile {
        Mode mode = Mode::Yes;
        double delaySeconds = 0;  ///< real seconds before each answer
        ConsentError error{2, "Consent information update failed: no network connection"};
    };
    /// Reads a profile; unknown keys and values of the wrong kind are errors. On failure
    /// returns nullopt and, if asked, says why.
    static std::optional<Profile> ReadProfile(std::string_view text, std::string* error = nullptr);

    /// Shows the form to the user and calls `answer` with whether the user agreed.
    using FormPresenter = std::function<void(std::function<void(bool agreed)> answer)>;

    StandInConsent(engine::Runtime& runtime, Profile profile);
    /// Replaces the profile's answer to the form by the user's (null: the profile answers again).
    void SetFormPresenter(FormPresenter presenter) { presenter_ = std::move(presenter); }

    void RequestConsentInfoUpdate(Callback onUpdated) override;
    void LoadAndShowConsentFormIfRequired(Callback onDismissed) override;
    ConsentStatus GetConsentStatus() override { return status_; }
    bool CanRequestAds() override;

    /// True while the form is shown.
    bool IsFormShown() const { return formShown_; }

    /// The decision an earlier session left on this device, if any. An Obtained one holds over
    /// the profile's answer: the form is not shown again until Reset().
    std::optional<ConsentStatus> StoredStatus() const { return stored_; }
    /// The consent client's own reset (integrators' tests use it): forgets the stored decision,
    /// so the status is Unknown and the next update asks anew; the form shows again if required.
    void Reset();

private:
    void Later(std::function<void()> answer);
    void RememberStatus();
    void ShowForm(Callback onDismissed);

    engine::Runtime& runtime_;
    Profile profile_;
    FormPresenter presenter_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::optional<ConsentStatus> stored_;
    bool updated_ = false;
    bool formShown_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // pending answers check it
};

}  // namespace platform
