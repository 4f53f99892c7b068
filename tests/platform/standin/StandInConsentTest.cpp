#include "platform/standin/StandInConsent.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "engine/RuntimeApi.h"
#include "platform/KeyValueStorage.h"
#include "platform/MemoryStorage.h"

namespace platform {
namespace {

using Mode = StandInConsent::Mode;

// The consent flow as a client runs it: update, then the form if required.
struct Flow {
    std::optional<ConsentError> updateError;
    std::optional<ConsentError> formError;
    // Separate flags are needed because an empty error means both "no answer yet" and "answered
    // without an error".
    bool updated = false;
    bool dismissed = false;

    // The callbacks keep this Flow and the consent object by reference, so both must stay alive
    // while the runtime is stepped. After a failed update the form is not requested, and dismissed
    // stays false.
    void Run(StandInConsent& consent) {
        consent.RequestConsentInfoUpdate([this, &consent](const std::optional<ConsentError>& error) {
            updated = true;
            updateError = error;
            if (error) return;
            consent.LoadAndShowConsentFormIfRequired([this](const std::optional<ConsentError>& e) {
                dismissed = true;
                formError = e;
            });
        });
    }
};

StandInConsent::Profile WithMode(Mode mode) {
    StandInConsent::Profile profile;
    profile.mode = mode;
    return profile;
}

TEST(StandInConsentTest, EachModeEndsInItsStatus) {
    struct Case {
        const char* name;
        Mode mode;
        bool formShown;
        ConsentStatus status;
        bool canRequestAds;
    };
    // In the first case no form appears, yet the form request is still answered. In the last one
    // the form is shown and closed, but the status stays Required and ads stay blocked.
    const Case cases[] = {
        {"yes", Mode::Yes, false, ConsentStatus::NotRequired, true},
        {"required", Mode::Required, true, ConsentStatus::Obtained, true},
        {"no", Mode::No, true, ConsentStatus::Required, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Runtime rt;
        StandInConsent consent(rt, WithMode(c.mode));
        Flow flow;
        bool formSeen = false;
        flow.Run(consent);
        // No presenter is set, so the form goes away without the test answering it. It has to be
        // looked for after each step, since by the end it is already closed.
        for (int i = 0; i < 4; i++) {
            rt.Step(0.1f);
            formSeen = formSeen || consent.IsFormShown();
        }

        EXPECT_TRUE(flow.dismissed);
        EXPECT_FALSE(flow.formError);
        EXPECT_EQ(formSeen, c.formShown);
        EXPECT_FALSE(consent.IsFormShown());
        EXPECT_EQ(consent.GetConsentStatus(), c.status);
        EXPECT_EQ(consent.CanRequestAds(), c.canRequestAds);
    }
}

TEST(StandInConsentTest, AnErrorProfileAnswersTheUpdateWithItsError) {
    engine::Runtime rt;
    StandInConsent::Profile profile = WithMode(Mode::Error);
    profile.error = {9, "no network"};
    StandInConsent consent(rt, profile);
    Flow flow;
    flow.Run(consent);
    rt.Step(0.1f);

    // Stops the test here if no error came, because the next lines dereference the optional.
    ASSERT_TRUE(flow.updateError);
    EXPECT_EQ(flow.updateError->code, 9);
    EXPECT_EQ(flow.updateError->message, "no network");
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(consent.CanRequestAds());
}

TEST(StandInConsentTest, AnswersComeOnALaterFrameAfterTheProfilesDelay) {
    engine::Runtime rt;
    StandInConsent::Profile profile = WithMode(Mode::Yes);
    // The delay applies to each request separately. The update is answered at 0.25 + 0.25 = 0.5 s,
    // the form request made in that answer waits another 0.5 s, and the flow ends at 1.0 s.
    profile.delaySeconds = 0.5;
    StandInConsent consent(rt, profile);
    Flow flow;
    flow.Run(consent);

    EXPECT_FALSE(flow.updated);
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(consent.CanRequestAds());  // before the update, whatever the mode
    rt.Step(0.25f);
    EXPECT_FALSE(flow.updated);
    rt.Step(0.25f);
    EXPECT_TRUE(flow.updated);
    EXPECT_FALSE(flow.dismissed);
    rt.Step(0.5f);
    EXPECT_TRUE(flow.dismissed);
}

TEST(StandInConsentTest, APresenterAnswersForTheUserAndAFormIsShownOnlyOnce) {
    engine::Runtime rt;
    StandInConsent consent(rt, WithMode(Mode::Required));
    std::function<void(bool)> answer;
    // Only stores the callback, so the form stays open until the test calls answer.
    consent.SetFormPresenter([&](std::function<void(bool)> userAnswer) { answer = std::move(userAnswer); });
    Flow flow;
    flow.Run(consent);
    // The first step answers the update, which makes the form request; the second step hands the
    // form to the presenter.
    rt.Step(0.1f);
    rt.Step(0.1f);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(consent.IsFormShown());

    std::optional<ConsentError> second;
    consent.LoadAndShowConsentFormIfRequired([&](const std::optional<ConsentError>& e) { second = e; });
    rt.Step(0.1f);
    EXPECT_TRUE(second);  // the form is already on screen

    // The answer is not passed on inside this call; the flow hears of the dismissal in the next
    // step.
    answer(false);
    EXPECT_FALSE(flow.dismissed);
    rt.Step(0.1f);
    EXPECT_TRUE(flow.dismissed);
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Required);
    EXPECT_FALSE(consent.CanRequestAds());
}

TEST(StandInConsentTest, ProfilesAreReadStrictly) {
    std::optional<StandInConsent::Profile> read =
        StandInConsent::ReadProfile(R"({"mode": "error", "delaySeconds": 1.5, "errorCode": 4, "errorMessage": "x"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mode, Mode::Error);
    EXPECT_EQ(read->delaySeconds, 1.5);
    EXPECT_EQ(read->error.code, 4);
    EXPECT_EQ(read->error.message, "x");

    // In order: an unknown mode, a mode of the wrong type, a negative delay, a fractional code, an
    // unknown key, a top level that is not an object, and cut-off JSON.
    const char* const broken[] = {
        R"({"mode": "maybe"})", R"({"mode": 1})", R"({"delaySeconds": -1})", R"({"errorCode": 1.5})",
        R"({"colour": "red"})", R"([])", R"({"mode": )",
    };
    for (const char* text : broken) {
        std::string error;
        EXPECT_FALSE(StandInConsent::ReadProfile(text, &error)) << text;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // check.
        EXPECT_EQ(error.rfind("consent profile: ", 0), 0u) << text << ": " << error;
    }
}

TEST(StandInConsentTest, AnAgreementIsKeptForTheNextStartAndTheFormIsNotShownAgain) {
    // Outlives both runtimes, so the second start finds what the first one saved.
    auto storage = std::make_shared<MemoryStorage>();
    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start);
        engine::Runtime rt;
        rt.SetService<KeyValueStorage>(storage);
        StandInConsent consent(rt, WithMode(Mode::Required));
        // Until the update answers, the status is the last session's.
        EXPECT_EQ(consent.GetConsentStatus(), start == 0 ? ConsentStatus::Unknown : ConsentStatus::Obtained);
        int forms = 0;
        consent.SetFormPresenter([&](std::function<void(bool)> answer) {
            forms++;
            answer(true);
        });
        Flow flow;
        flow.Run(consent);
        for (int i = 0; i < 5; i++) rt.Step(0.1f);
        EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Obtained);
        EXPECT_EQ(forms, start == 0 ? 1 : 0);
    }
}

TEST(StandInConsentTest, ResetForgetsAnAgreementSoTheFormShowsAgainAndADeclineHolds) {
    auto storage = std::make_shared<MemoryStorage>();
    // Plays one app start on the shared storage and returns the number of forms shown, the final
    // status, whether ads may be requested, and the stored status. The order of the calls below
    // matters, as each start builds on the one before.
    auto start = [&](bool reset, bool agree) {
        engine::Runtime rt;
        rt.SetService<KeyValueStorage>(storage);
        StandInConsent consent(rt, WithMode(Mode::Required));
        if (reset) consent.Reset();
        int forms = 0;
        consent.SetFormPresenter([&](std::function<void(bool)> answer) {
            forms++;
            answer(agree);
        });
        Flow flow;
        flow.Run(consent);
        for (int i = 0; i < 5; i++) rt.Step(0.1f);
        return std::make_tuple(forms, consent.GetConsentStatus(), consent.CanRequestAds(), consent.StoredStatus());
    };
    // The stored status is still empty although the user has just agreed: StoredStatus tells what
    // this start found, not what it saved. The agreement turns up there in the next start.
    EXPECT_EQ(start(false, true), std::make_tuple(1, ConsentStatus::Obtained, true, std::optional<ConsentStatus>()));
    // Without a reset the agreement holds, whatever the user would answer now.
    EXPECT_EQ(start(false, false),
              std::make_tuple(0, ConsentStatus::Obtained, true, std::optional<ConsentStatus>(ConsentStatus::Obtained)));
    // After it the form is shown again; the decline is what the next start finds.
    EXPECT_EQ(start(true, false), std::make_tuple(1, ConsentStatus::Required, false, std::optional<ConsentStatus>()));
    // A stored decline does not settle the matter as an agreement does, so the form is shown once
    // more.
    EXPECT_EQ(start(false, false),
              std::make_tuple(1, ConsentStatus::Required, false, std::optional<ConsentStatus>(ConsentStatus::Required)));
}

}  // namespace
}  // namespace platform
