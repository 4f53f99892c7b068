// The banner controller: creation with its size and load, the ads switch, and reloads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/IronSourceBannerManager.h"

namespace {

using Lines = std::vector<std::string>;

// A quarter of a second is exact in binary, so summed steps hit times such as 1.75 without
// rounding error.
constexpr float kDt = 0.25f;
const std::string kTag = "[OrvelSDK:IronSourceBannerManager] ";

/// One app run: the SDK object with the policy, the ad unit manager and the controller, started.
struct App {
    explicit App(bool adsDisabled = false) {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.SetService<platform::AdMediation>(mediation);
        // Nothing wakes before EndBuild, so the ads switch is already set and the three components
        // are in place when the controller first runs.
        rt.BeginBuild();
        engine::GameObject& sdk = rt.CreateObject("OrvelSDK");
        policy = &sdk.AddComponent<OrvelSDK::Ads::AdsManager>();
        policy->ADS_DISABLED = adsDisabled;
        units = &sdk.AddComponent<AdUnitManager>();
        controller = &sdk.AddComponent<IronSourceBannerManager>();
        rt.EndBuild();
        rt.Step(kDt);
        rt.log().Clear();
    }

    /// The ad unit manager's creation of the banner.
    platform::ScriptedBannerAd& Create() {
        units->banner = controller->InitializeBanner("bn0");
        // Gives the first banner made, so a test calls Create() once per App.
        return *mediation->banners.at(0);
    }
    /// The controller's log lines since the last call, as "<operation>: <message>".
    Lines TakeLines() {
        Lines out;
        for (const auto& line : rt.log().Lines())
            if (line.text.rfind(kTag, 0) == 0) out.push_back(line.text.substr(kTag.size()));
        // Empties the whole log, including lines of other components. A check on the log itself
        // has to come before this call.
        rt.log().Clear();
        return out;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAdMediation> mediation =
        std::make_shared<platform::ScriptedAdMediation>();
    OrvelSDK::Ads::AdsManager* policy = nullptr;
    AdUnitManager* units = nullptr;
    IronSourceBannerManager* controller = nullptr;
};

// Three things must agree in each case: the log in its exact order, the calls on the banner, and
// the configuration it was created with.
TEST(IronSourceBannerManagerTest, CreationPassesTheSizeAndLoadsOnceUnlessAdsAreOff) {
    struct Case {
        const char* name;
        bool defaultSize;
        int width, height;
        bool adsDisabled;
        Lines lines;
    };
    const std::string created = "InitializeBanner: Initializing banner ads";
    const std::string handling = "HandleBannerEvents: Handling banner events";
    // With ads on, the same load message comes from InitializeBanner and again from LoadBanner,
    // yet the banner gets a single LoadAd. With ads off, the event handling is still set up, so
    // the banner can be loaded later.
    const Case cases[] = {
        {"default size, ads on: the load message twice, one load",
         true,
         320,
         50,
         false,
         {created, "InitializeBanner: Banner ads initialized with default size", handling,
          "InitializeBanner: Loading banner ads", "LoadBanner: Loading banner ads"}},
        {"custom 728 by 90",
         false,
         728,
         90,
         false,
         {created, "InitializeBanner: Banner ads initialized with custom size", handling,
          "InitializeBanner: Loading banner ads", "LoadBanner: Loading banner ads"}},
        {"ads off: created and subscribed, not loaded",
         true,
         320,
         50,
         true,
         {created, "InitializeBanner: Banner ads initialized with default size", handling,
          "InitializeBanner: ads disabled, banner ads will not be loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(c.adsDisabled);
        // The size fields are read when the banner is created, so they have to be set before
        // Create().
        app.controller->defaultBannerSize = c.defaultSize;
        app.controller->bannerSizeWidth = c.width;
        app.controller->bannerSizeHeight = c.height;
        platform::ScriptedBannerAd& banner = app.Create();
        EXPECT_EQ(app.TakeLines(), c.lines);
        EXPECT_EQ(banner.calls.size(), c.adsDisabled ? 0u : 1u);  // "LoadAd"
        const platform::BannerConfig& config = banner.Config();
        // The standard flag alone tells default from custom. Width and height are passed on in
        // both cases, 320 by 50 with the default size.
        EXPECT_EQ(config.size.standard, c.defaultSize);
        EXPECT_EQ(config.size.width, c.width);
        EXPECT_EQ(config.size.height, c.height);
        EXPECT_EQ(config.position, platform::BannerPosition::BottomCenter);
        EXPECT_EQ(config.placement, "");
        EXPECT_TRUE(config.displayOnLoad);
        EXPECT_FALSE(config.respectSafeArea);

        // The scripted load completes in this step. The displayed line follows without a ShowAd
        // call, because displayOnLoad is set; with ads off no load was asked for and nothing may
        // be logged.
        app.rt.Step(kDt);  // a loaded banner displays itself
        const std::string info = app.mediation->InfoFor("bn0", platform::AdFormat::Banner).ToString();
        const Lines shown = {"BannerOnAdLoadedEvent: Banner Ad Loaded: " + info,
                             "BannerOnAdDisplayed: Banner Ad Displayed: " + info};
        EXPECT_EQ(app.TakeLines(), c.adsDisabled ? Lines{} : shown);
    }
}

// The first half starts with ads off and the second with ads on, to show that either way the
// banner is loaded once over several toggles.
TEST(IronSourceBannerManagerTest, TheAdsSwitchShowsOrHidesTheBannerAndLoadsOneMadeWhileAdsWereOff) {
    App app(true);
    // The switch can change before a banner exists, which must give a warning and nothing else.
    app.policy->ToggleAds(false);  // no banner yet
    EXPECT_TRUE(app.rt.log().Contains(engine::LogSeverity::Warning,
                                      "Banner ads not initialized. Banner ads will not be toggled."));
    platform::ScriptedBannerAd& banner = app.Create();  // made while ads are off: not loaded
    EXPECT_EQ(banner.calls, Lines{});
    app.policy->ToggleAds(true);  // loaded now, once
    app.policy->ToggleAds(false);
    app.policy->ToggleAds(true);
    // Switching on shows the banner and then makes up for the load that creation left out. The
    // second switch on shows it again without another LoadAd.
    EXPECT_EQ(banner.calls, (Lines{"ShowAd", "LoadAd", "HideAd", "ShowAd"}));

    App on;
    platform::ScriptedBannerAd& loaded = on.Create();  // loaded at creation
    on.policy->ToggleAds(false);
    on.policy->ToggleAds(true);
    // Loaded at creation, so hiding and showing must not load it a second time.
    EXPECT_EQ(loaded.calls, (Lines{"LoadAd", "HideAd", "ShowAd"}));
}

// Two refusals in a row show both the wait before a retry and its growth from 2 to 4 seconds.
TEST(IronSourceBannerManagerTest, AFailedLoadIsRetriedAfterADoublingDelayNotAtOnce) {
    App app;
    // Each call queues one failure, so the first two loads fail and the third goes through.
    app.mediation->FailNextLoad(platform::AdFormat::Banner, {509, "no fill"});
    app.mediation->FailNextLoad(platform::AdFormat::Banner, {509, "no fill"});
    platform::ScriptedBannerAd& banner = app.Create();
    // Delivers the first failure; the waits below count from here.
    app.rt.Step(kDt);
    EXPECT_TRUE(app.rt.log().Contains(kTag + "BannerOnAdLoadFailedEvent: Banner Ad Load Failed: no fill"));
    struct Wait {
        double seconds;
        size_t loads;
    };
    // Each row advances the clock and gives the loads asked for by then. After 1.75 s there is
    // still one, and at 2 s comes the second. 3.75 s later it is still two, and the third is there
    // 4.25 s after the second: a delay of 4 s, with room for the step in which the failure
    // arrives.
    const Wait waits[] = {{1.75, 1}, {0.25, 2}, {3.75, 2}, {0.5, 3}};
    for (const Wait& w : waits) {
        app.rt.Advance(w.seconds, kDt);
        // The banner is neither shown nor hidden by hand here, so the number of calls is the
        // number of loads.
        EXPECT_EQ(banner.calls.size(), w.loads) << "at " << app.rt.time.realtimeSinceStartup << " s";
    }
    // No queued failure is left, so the third load succeeds.
    app.rt.Step(kDt);
    EXPECT_TRUE(app.rt.log().Contains("Banner Ad Loaded: "));
}

}  // namespace
