// The connectivity watchdog: the no-connection panel, the status announcements and closing the
// app after the grace period.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/scripted/ScriptedAppLifecycle.h"
#include "platform/scripted/ScriptedReachability.h"
#include "sdk/InternetManager.h"

namespace {

using Orvel::SDK::InternetManager;

constexpr float kDt = 0.25f;  // exact in binary, so due times fall on frames
// The log lines as the watchdog writes them. The tests complete the two status texts with
// "available." or "not available.", and compare whole lines, so a changed wording has to be
// changed here as well.
const std::string kClosing = "InternetManager: Grace period expired, closing app.";
const std::string kChanged = "Updated connection status: Internet connection is ";
const std::string kUnchanged = "No change in connection status: Internet connection is ";

// Sets up scripted connectivity and a scripted app lifecycle, so a test decides when the
// connection drops and can see whether closing was requested. The panel starts inactive at scale
// zero, the hidden state; showing it means activating it and growing it to scale one.
class InternetManagerTest : public ::testing::Test {
protected:
    InternetManagerTest() {
        rt.SetService<platform::Reachability>(reachability);
        rt.SetService<platform::AppLifecycle>(lifecycle);
        panel = &rt.CreateObject("NoConnectionPanel");
        panel->SetActive(false);
        panel->transform().SetLocalScale(engine::Vector3::Zero());
    }

    /// Creates the watchdog; `configure` sets its scene values before it starts.
    InternetManager& Create(bool checkAtStart, bool withPanel = true) {
        // Until EndBuild the component exists but has not started, so the panel, the start-up
        // switch and the listener are all in place when it does.
        rt.BeginBuild();
        watchdog = &rt.CreateObject("InternetManager").AddComponent<InternetManager>();
        watchdog->isInternetCheckerEnabled = checkAtStart;
        if (withPanel) watchdog->uiPanel = panel;
        watchdog->OnConnectionStatusChanged.Add([this](bool connected) { announced.push_back(connected); });
        rt.EndBuild();
        return *watchdog;
    }

    // Keeps only the watchdog's lines: the status texts, matched without their first letter so
    // that its case does not matter, and the lines that begin with the component's name.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& line : rt.log().Lines())
            if (line.text.find("onnection status") != std::string::npos || line.text.rfind("InternetManager:", 0) == 0)
                out.push_back(line.text);
        return out;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedReachability> reachability = std::make_shared<platform::ScriptedReachability>();
    std::shared_ptr<platform::ScriptedAppLifecycle> lifecycle = std::make_shared<platform::ScriptedAppLifecycle>();
    engine::GameObject* panel = nullptr;
    InternetManager* watchdog = nullptr;
    std::vector<bool> announced;
};

TEST_F(InternetManagerTest, ALossSeenByAPeriodicCheckClosesTheAppAfterTheGracePeriod) {
    Create(true);
    rt.Step(kDt);  // start: online
    reachability->SetReachable(false);
    // The watchdog started at 0.25 s, and 59.75 s more brings the clock to 60.0 s, one frame short
    // of the check.
    rt.Advance(60 - kDt, kDt);  // the periodic check at 60.25 s is still ahead
    EXPECT_FALSE(panel->activeSelf());
    rt.Step(kDt);  // 60.25 s: the check finds the loss
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(watchdog->isGracePeriodActive);
    rt.Advance(10 - kDt, kDt);
    EXPECT_FALSE(lifecycle->Closed());
    rt.Step(kDt);  // 70.25 s
    EXPECT_EQ(lifecycle->calls.size(), 1u);
    // Five more seconds show that the request to close is not repeated in later frames.
    rt.Advance(5, kDt);
    EXPECT_EQ(lifecycle->calls.size(), 1u);  // asked once
    EXPECT_EQ(panel->transform().localScale, engine::Vector3::One());
    // The list is exact, so it also shows that the looks taken every second of the grace period
    // write no line; only the last one before closing does.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           kUnchanged + "available.",       // start: status update
                           kUnchanged + "available.",       // start: check
                           kChanged + "not available.",     // 60.25 s
                           kUnchanged + "not available.",   // 70.25 s: the look before closing
                           kClosing,
                       }));
    EXPECT_TRUE(rt.log().Contains(engine::LogSeverity::Warning, kClosing));
    EXPECT_EQ(announced, (std::vector<bool>{false}));
}

// A connection that comes back during the grace period counts, whenever in it: the periodic check
// is not due before the period ends, but the watchdog looks every second of it and before closing.
TEST(InternetManagerGraceTest, AConnectionBackDuringTheGracePeriodKeepsTheAppOpen) {
    // The last value is the tight one: at 9.9 s the look at 9 s has already passed, so only the
    // look made right before closing can notice the connection.
    for (double backAfter : {0.5, 5.0, 9.9}) {
        SCOPED_TRACE(backAfter);
        auto reachability = std::make_shared<platform::ScriptedReachability>();
        auto lifecycle = std::make_shared<platform::ScriptedAppLifecycle>();
        engine::Runtime fresh;
        fresh.SetService<platform::Reachability>(reachability);
        fresh.SetService<platform::AppLifecycle>(lifecycle);
        fresh.BeginBuild();
        auto& dog = fresh.CreateObject("InternetManager").AddComponent<InternetManager>();
        dog.checkInterval = 60;
        std::vector<bool> seen;
        dog.OnConnectionStatusChanged.Add([&seen](bool connected) { seen.push_back(connected); });
        fresh.EndBuild();
        fresh.Advance(1, kDt);
        reachability->SetReachable(false);
        while (!dog.isGracePeriodActive && fresh.time.time < 100) fresh.Step(kDt);  // the check at 60 s
        // Small steps from here on place the reconnection close to the wanted moment, which
        // quarter-second frames could not do for 9.9.
        const double lossSeen = fresh.time.time;
        while (fresh.time.time < lossSeen + backAfter) fresh.Step(0.05f);
        reachability->SetReachable(true);
        fresh.Advance(12, kDt);
        EXPECT_FALSE(dog.isGracePeriodActive);
        EXPECT_EQ(seen, (std::vector<bool>{false, true}));
        EXPECT_TRUE(lifecycle->calls.empty());
    }
}

// The card counts the grace period down in whole seconds, then says the connection is back.
TEST_F(InternetManagerTest, TheCardShowsTheSecondsLeftAndThenThatTheConnectionIsBack) {
    engine::GameObject& label = rt.CreateObject("NoConnectionText");
    // The watchdog is given only the panel, so the text has to sit below it to be found.
    label.SetParent(panel);
    engine::Text& text = label.AddComponent<engine::Text>();
    text.text = "No internet connection";
    Create(true);
    reachability->SetReachable(false);
    std::vector<std::string> shown;
    // Sixteen frames cover 0.25 s to 4.0 s. The period ends at 10.25 s and the seconds left are
    // rounded up: the first four frames have 10 to 9.25 s left and show 10, the next four show 9,
    // and the last four show 7.
    for (int frame = 0; frame < 4 * 4; frame++) {
        rt.Step(kDt);
        // Records a text only when it changes. The label's initial text is missing from the result
        // because the first frame already replaces it.
        if (shown.empty() || shown.back() != text.text) shown.push_back(text.text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{InternetManager::CountdownText(10), InternetManager::CountdownText(9),
                                               InternetManager::CountdownText(8), InternetManager::CountdownText(7)}));
    // One second takes the singular.
    EXPECT_EQ(InternetManager::CountdownText(1),
              "No internet connection. The game closes in 1 second unless it comes back.");
    reachability->SetReachable(true);
    rt.Advance(1, kDt);
    EXPECT_EQ(text.text, InternetManager::RECONNECTED_TEXT);
    EXPECT_FALSE(watchdog->isGracePeriodActive);
    // Runs well past the old end of the period: the cancelled countdown must not close the app,
    // and the panel has had time to hide.
    rt.Advance(20, kDt);
    EXPECT_FALSE(lifecycle->Closed());
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(InternetManagerTest, WithoutTheGracePeriodALossOnlyShowsThePanel) {
    // Set after the build but before the first step, so it is in force when the loss is found in
    // the first frame.
    Create(true).useGracePeriod = false;
    reachability->SetReachable(false);
    rt.Advance(300, kDt);
    EXPECT_FALSE(lifecycle->Closed());
    EXPECT_FALSE(watchdog->isGracePeriodActive);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(panel->transform().localScale, engine::Vector3::One());
}

TEST_F(InternetManagerTest, OfflineAtStartAnnouncesTheLossOnceAndStartsTheCountdown) {
    reachability->SetReachable(false);
    Create(true);
    rt.Step(kDt);
    // The start-up status update notices the change and the check that follows finds nothing new,
    // hence two lines but a single announcement.
    EXPECT_EQ(Lines(), (std::vector<std::string>{kChanged + "not available.", kUnchanged + "not available."}));
    EXPECT_EQ(announced, (std::vector<bool>{false}));
    // The first frame ends at 0.25 s and the period lasts 10 s, which gives 10.25 s.
    EXPECT_DOUBLE_EQ(watchdog->gracePeriodEndTime, kDt + 10);
    rt.Advance(10, kDt);
    EXPECT_TRUE(lifecycle->Closed());
}

TEST_F(InternetManagerTest, WithTheStartUpCheckOffThePanelHidesAndTheFirstCheckComesAnIntervalLater) {
    // Starts with the panel visible, to show that the start hides it when the connection is there.
    panel->SetActive(true);
    panel->transform().SetLocalScale(engine::Vector3::One());
    Create(false);
    rt.Step(kDt);
    // One line instead of the two seen with the check on: the status update still runs, the check
    // does not.
    EXPECT_EQ(Lines(), (std::vector<std::string>{kUnchanged + "available."}));
    rt.Advance(1, kDt);
    EXPECT_FALSE(panel->activeSelf());  // deactivated when the shrink completed
    reachability->SetReachable(false);
    // 0.25 + 1 + 58.75 = 60.0 s, the last frame before the first periodic check.
    rt.Advance(60 - 1 - kDt, kDt);
    EXPECT_TRUE(announced.empty());
    rt.Step(kDt);  // 60.25 s
    EXPECT_EQ(announced, (std::vector<bool>{false}));
}

TEST_F(InternetManagerTest, WithoutAPanelTheStartIsSkippedButThePeriodicCheckStillCloses) {
    reachability->SetReachable(false);
    Create(true, false);
    rt.Step(kDt);  // the check due at 0 runs in the first frame
    // With the start skipped, its status update is missing, so the periodic check is the first to
    // report the loss and logs it as a change.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"InternetManager: UI Panel is not assigned.",
                                                 kChanged + "not available."}));
    EXPECT_TRUE(rt.log().Contains(engine::LogSeverity::Error, "UI Panel is not assigned."));
    rt.Advance(10, kDt);
    EXPECT_TRUE(lifecycle->Closed());
}

TEST_F(InternetManagerTest, ASecondWatchdogDestroysItself) {
    InternetManager& first = Create(true);
    engine::GameObject& other = rt.CreateObject("Other");
    other.AddComponent<InternetManager>();
    // Holds right after AddComponent, before any frame has run, so the second one gets no chance
    // to check or announce anything.
    EXPECT_TRUE(other.IsDestroyed());
    rt.Step(kDt);
    EXPECT_EQ(InternetManager::Instance(), &first);
}

}  // namespace
