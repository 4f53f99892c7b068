/*
 * Checks that the consent flow always ends in a single yes or no, whichever way the update and the
 * form turn out. Each case scripts the consent service, lets a few frames pass, and compares the
 * decision raised by OnUserInteracted, the number of forms shown and the last log line. A separate
 * test leaves the service out altogether and looks at the frame on which the refusal arrives.
 */
#include "sdk/Scripts/Tracking/OrvelUmpPrivacyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/scripted/ScriptedConsentService.h"

namespace {

using engine::LogSeverity;
using platform::ConsentError;
using platform::ConsentStatus;

// The first four values after the name are the script for the consent service; the rest is the
// expected result.
struct FlowCase {
    const char* name;
    ConsentStatus afterUpdate;
    ConsentStatus afterForm;
    std::optional<ConsentError> updateError;
    std::optional<ConsentError> formError;
    bool decision;
    bool formShown;
    const char* line;  // the flow's last platform log line
    LogSeverity severity;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

// The service is not registered here but in the test body, after the case has been scripted.
class OrvelUmpPrivacyManagerTest : public ::testing::TestWithParam<FlowCase> {
protected:
    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedConsentService> consent = std::make_shared<platform::ScriptedConsentService>();
};

TEST_P(OrvelUmpPrivacyManagerTest, TheFlowEndsInOneDecision) {
    const FlowCase& c = GetParam();
    consent->statusAfterUpdate = c.afterUpdate;
    consent->statusAfterForm = c.afterForm;
    consent->updateError = c.updateError;
    consent->formError = c.formError;
    rt.SetService<platform::ConsentService>(consent);
    auto& ump = rt.CreateObject("Consent").AddComponent<OrvelUmpPrivacyManager>();
    std::vector<bool> decisions;
    bool lineBeforeDecision = false;
    // The listener searches the log at the moment the decision is raised, which is how the test
    // can tell whether the status line was already written.
    ump.OnUserInteracted.Add([&](bool canRequestAds) {
        decisions.push_back(canRequestAds);
        lineBeforeDecision = rt.log().Contains("User consent status");
    });

    // Answers arrive on later frames, so several steps are needed for the update, the form and the
    // decision.
    for (int i = 0; i < 6; i++) rt.Step(0.1f);

    // Comparing the whole list catches a missing decision and a repeated one as well as a wrong
    // value.
    EXPECT_EQ(decisions, std::vector<bool>{c.decision});
    EXPECT_FALSE(lineBeforeDecision);  // the decision goes out before the status line
    EXPECT_EQ(std::count(consent->calls.begin(), consent->calls.end(), "ShowForm"), c.formShown ? 1 : 0);
    // Stops the test on an empty log, because calling back() on an empty container is undefined.
    ASSERT_FALSE(rt.log().Lines().empty());
    EXPECT_EQ(rt.log().Lines().back().text, c.line);
    EXPECT_EQ(rt.log().Lines().back().severity, c.severity);
}

// An error outweighs the status: UpdateError is scripted as NotRequired and FormError as Obtained,
// yet both must end in false. FormError still counts as one ShowForm call, since the form was
// requested before it failed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OrvelUmpPrivacyManagerTest,
    ::testing::Values(
        FlowCase{"NotRequired", ConsentStatus::NotRequired, ConsentStatus::Obtained, std::nullopt,
                 std::nullopt, true, false,
                 "OrvelSDK User consent status: NotRequired | Can request ads: True", LogSeverity::Info},
        FlowCase{"FormAgreed", ConsentStatus::Required, ConsentStatus::Obtained, std::nullopt, std::nullopt,
                 true, true, "OrvelSDK User consent status: Obtained | Can request ads: True",
                 LogSeverity::Info},
        FlowCase{"FormClosed", ConsentStatus::Required, ConsentStatus::Required, std::nullopt, std::nullopt,
                 false, true, "OrvelSDK User consent status: Required | Can request ads: False",
                 LogSeverity::Info},
        FlowCase{"UpdateError", ConsentStatus::NotRequired, ConsentStatus::Obtained,
                 ConsentError{2, "offline"}, std::nullopt, false, false,
                 "OrvelSDK Error updating consent information: offline", LogSeverity::Error},
        FlowCase{"FormError", ConsentStatus::Required, ConsentStatus::Obtained, std::nullopt,
                 ConsentError{5, "form unavailable"}, false, true,
                 "OrvelSDK Error showing privacy options form with error: form unavailable",
                 LogSeverity::Error}),
    [](const ::testing::TestParamInfo<FlowCase>& test) { return std::string(test.param.name); });

// No consent service is registered here. The component must still raise a refusal, so that
// whatever waits for the decision can go on.
TEST(OrvelUmpPrivacyManagerNoClientTest, AMissingClientIsAnUpdateErrorOnALaterFrame) {
    engine::Runtime rt;
    auto& ump = rt.CreateObject("Consent").AddComponent<OrvelUmpPrivacyManager>();
    std::vector<bool> decisions;
    ump.OnUserInteracted.Add([&](bool canRequestAds) { decisions.push_back(canRequestAds); });

    // The first step must pass without a decision and the second must bring it; raising it during
    // the first could miss listeners that have not subscribed yet.
    rt.Step(0.1f);
    EXPECT_TRUE(decisions.empty());  // a listener subscribing in its own Start still hears it
    rt.Step(0.1f);
    EXPECT_EQ(decisions, std::vector<bool>{false});
    // The text stops before the error message, so the test does not depend on its wording.
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, "OrvelSDK Error updating consent information: "));
}

}  // namespace
