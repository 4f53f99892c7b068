/*
 * Answers consent questions from a profile, posting each reply to the runtime after the profile's
 * delay. An update turns the profile's mode into a status, and an agreed form then raises Required
 * to Obtained. The status goes to key-value storage and is read back by the constructor, so an
 * agreement outlives the session. Ads need both a permitting status and an update completed since
 * construction or the last reset, so a stored agreement alone is not enough.
 */
#include "platform/standin/StandInConsent.h"

#include "platform/standin/ProfileReader.h"

#include "platform/KeyValueStorage.h"

#include <utility>

#include "engine/Json.h"
#include "engine/RuntimeApi.h"

namespace platform {

namespace {

using engine::json::Value;

// Matching is case-sensitive: "Yes" gives nullopt, which ReadProfileMember reports as an error.
std::optional<StandInConsent::Mode> ModeNamed(const std::string& name) {
    if (name == "yes") return StandInConsent::Mode::Yes;
    if (name == "no") return StandInConsent::Mode::No;
    if (name == "error") return StandInConsent::Mode::Error;
    if (name == "required") return StandInConsent::Mode::Required;
    return std::nullopt;
}

// Why a profile member is unreadable, or an empty text.
std::string ReadProfileMember(const std::string& key, const Value& value, StandInConsent::Profile& profile) {
    if (key == "mode") {
        std::optional<StandInConsent::Mode> mode = value.IsString() ? ModeNamed(value.AsString()) : std::nullopt;
        if (!mode) return "mode must be one of yes, no, error, required";
        profile.mode = *mode;
    } else if (key == "delaySeconds") {
        if (!value.IsNumber() || value.AsNumber() < 0) return key + " must be a number of 0 or more";
        profile.delaySeconds = value.AsNumber();
    } else if (key == "errorCode") {
        std::optional<int64_t> code = value.IsNumber() ? value.AsExactInteger() : std::nullopt;
        if (!code) return key + " must be an integer";
        profile.error.code = static_cast<int>(*code);
    } else if (key == "errorMessage") {
        if (!value.IsString()) return key + " must be a string";
        profile.error.message = value.AsString();
    } else {
        return "unknown key " + key;
    }
    return {};
}

}  // namespace

std::optional<StandInConsent::Profile> StandInConsent::ReadProfile(std::string_view text, std::string* error) {
    return ReadProfileObject<Profile>(text, error, "consent profile", ReadProfileMember);
}

namespace {
// The device keeps the last decision, as the real client does: a player who agreed is not asked
// again at every start.
const std::u16string kStatusKey = u"StandInConsentStatus";
}  // namespace

StandInConsent::StandInConsent(engine::Runtime& runtime, Profile profile)
    : runtime_(runtime), profile_(std::move(profile)) {
    if (auto* storage = runtime_.Service<KeyValueStorage>()) {
        // The fallback of -1 means nothing is stored and fails the range check below, which also
        // keeps out numbers above Obtained before the cast.
        int stored = storage->GetInt(kStatusKey, -1);
        if (stored >= 0 && stored <= static_cast<int>(ConsentStatus::Obtained)) status_ = static_cast<ConsentStatus>(stored);
    }
    // Set only from what the constructor loaded; statuses reached later in the session do not
    // change it.
    if (status_ != ConsentStatus::Unknown) stored_ = status_;
}

void StandInConsent::Reset() {
    status_ = ConsentStatus::Unknown;
    // Clearing updated_ as well keeps ads off until a new update completes.
    stored_.reset();
    updated_ = false;
    if (auto* storage = runtime_.Service<KeyValueStorage>()) {
        storage->DeleteKey(kStatusKey);
        storage->Flush();
    }
}

void StandInConsent::RememberStatus() {
    if (auto* storage = runtime_.Service<KeyValueStorage>()) {
        storage->SetInt(kStatusKey, static_cast<int>(status_));
        storage->Flush();
    }
}

void StandInConsent::RequestConsentInfoUpdate(Callback onUpdated) {
    Later([this, onUpdated = std::move(onUpdated)] {
        // The status and the storage stay as they were, and updated_ is not set, so even a stored
        // Obtained does not allow ads in this mode.
        if (profile_.mode == Mode::Error) {
            if (onUpdated) onUpdated(profile_.error);
            return;
        }
        // A form already answered this session keeps its outcome.
        if (status_ != ConsentStatus::Obtained)
            status_ = profile_.mode == Mode::Yes ? ConsentStatus::NotRequired : ConsentStatus::Required;
        // Set before the callback runs, so that CanRequestAds already gives the new answer inside
        // it.
        updated_ = true;
        RememberStatus();
        if (onUpdated) onUpdated(std::nullopt);
    });
}

void StandInConsent::LoadAndShowConsentFormIfRequired(Callback onDismissed) {
    Later([this, onDismissed = std::move(onDismissed)] {
        // Read when the posted task runs, not at the call, so an update that finishes in between
        // counts.
        if (status_ != ConsentStatus::Required) {
            if (onDismissed) onDismissed(std::nullopt);
            return;
        }
        if (formShown_) {
            if (onDismissed) onDismissed(ConsentError{3, "The consent form is already being shown."});
            return;
        }
        ShowForm(onDismissed);
    });
}

bool StandInConsent::CanRequestAds() {
    return updated_ && (status_ == ConsentStatus::NotRequired || status_ == ConsentStatus::Obtained);
}

void StandInConsent::ShowForm(Callback onDismissed) {
    formShown_ = true;
    // A presenter may keep this function longer than the object lives, so the weak pointer is
    // checked before `this` is used.
    auto answer = [this, alive = std::weak_ptr<int>(alive_), onDismissed](bool agreed) {
        if (alive.expired()) return;
        Later([this, agreed, onDismissed] {
            formShown_ = false;
            // Declining leaves the status Required, so the form can be shown again, and it is
            // reported as a dismissal without an error.
            if (agreed) {
                status_ = ConsentStatus::Obtained;
                RememberStatus();
            }
            if (onDismissed) onDismissed(std::nullopt);
        });
    };
    if (presenter_)
        presenter_(answer);
    else
        answer(profile_.mode == Mode::Required);
}

void StandInConsent::Later(std::function<void()> answer) {
    // The task holds only a weak reference; answers still pending when the object is destroyed are
    // dropped.
    std::weak_ptr<int> alive = alive_;
    runtime_.Post([alive, answer = std::move(answer)] {
        if (!alive.expired()) answer();
    }, profile_.delaySeconds);
}

}  // namespace platform
