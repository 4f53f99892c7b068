// The ad unit manager: ad unit ids rotated by a stored counter, and one retry when creation
// failed offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedReachability.h"
#include "sdk/InternetManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "store/PlayerPrefsPro.h"

namespace {

// Includes the space after the bracket, so that Lines() can cut the tag off and leave the bare
// message.
const std::string kTag = "[OrvelSDK:AdUnitManager] ";

/// One app start over a storage that outlives it: a runtime with the manager, its creation
/// operations bound to the scripted mediation client, and optionally the watchdog.
struct AppStart {
    // The storage comes from outside, so several AppStarts can share one and act as successive
    // launches. The runtime, the mediation client and the reachability are new each time.
    explicit AppStart(std::shared_ptr<platform::MemoryStorage> storage, bool withWatchdog = false) {
        rt.SetService<platform::KeyValueStorage>(std::move(storage));
        rt.SetService<platform::Reachability>(reachability);
        manager = &rt.CreateObject("AdUnitManager").AddComponent<AdUnitManager>();
        // Each id names its platform, format and index, so a recorded creation call shows which
        // list and entry were used.
        manager->interstitialAdUnitIdAndroid = {"int0", "int1", "int2"};
        manager->interstitialAdUnitIdIos = {"iosInt0", "iosInt1", "iosInt2"};
        manager->rewardedAdUnitIdAndroid = {"rw0", "rw1", "rw2"};
        manager->rewardedAdUnitIdIos = {"iosRw0", "iosRw1", "iosRw2"};
        manager->bannerAdUnitIdAndroid = {"bn0", "bn1", "bn2"};
        manager->bannerAdUnitIdIos = {"iosBn0", "iosBn1", "iosBn2"};
        // The factories capture a plain pointer, so they may run only while this AppStart keeps
        // the client alive.
        auto* client = mediation.get();
        manager->InitializeInterstitial = [client](const std::string& id) { return client->CreateInterstitialAd(id); };
        manager->InitializeRewarded = [client](const std::string& id) { return client->CreateRewardedAd(id); };
        manager->InitializeBanner = [client](const std::string& id) {
            return client->CreateBannerAd(id, platform::BannerConfig{});
        };
        if (withWatchdog) {
            // Holds back the watchdog's waking until its check interval and grace setting are in
            // place.
            rt.BeginBuild();
            watchdog = &rt.CreateObject("InternetManager").AddComponent<Orvel::SDK::InternetManager>();
            watchdog->checkInterval = 1;
            watchdog->useGracePeriod = false;
            rt.EndBuild();
        }
        // Lets the components start. This creates no ads: the tests call InitializeAds()
        // themselves.
        rt.Step(0.25f);
        rt.log().Clear();
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& line : rt.log().Lines())
            if (line.text.rfind(kTag, 0) == 0) out.push_back(line.text.substr(kTag.size()));
        return out;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAdMediation> mediation = std::make_shared<platform::ScriptedAdMediation>();
    std::shared_ptr<platform::ScriptedReachability> reachability = std::make_shared<platform::ScriptedReachability>();
    AdUnitManager* manager = nullptr;
    Orvel::SDK::InternetManager* watchdog = nullptr;
};

// The first start finds no counter, uses 0 and stores 0. Each later start uses the stored number
// and stores the next, so the second also uses 0, the third uses 1, and the fourth uses 2 and
// leaves 3.
TEST(AdUnitManagerTest, StartsUseIndicesZeroZeroOneTwo) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    std::vector<std::string> created;
    for (int start = 0; start < 4; start++) {
        // Destroyed at the end of each pass, so the counter in the shared storage is all that one
        // start hands to the next.
        AppStart app(storage);
        app.manager->InitializeAds();
        // The formats are created in the order interstitial, rewarded, banner, so the last call is
        // the banner's and its id shows the index used.
        created.push_back(app.mediation->calls.back());
        ASSERT_EQ(app.mediation->calls.size(), 3u);
        EXPECT_EQ(app.manager->interstitial->AdUnitId(), app.mediation->interstitials.back()->AdUnitId());
        EXPECT_TRUE(app.manager->rewarded && app.manager->banner);
        if (start == 0) {
            EXPECT_EQ(app.Lines(), (std::vector<std::string>{"GetAdUnitId: No stored adUnitId found, starting at 0",
                                                             "InitializeAds: Ads initialized"}));
        }
        if (start == 1) {
            EXPECT_EQ(app.Lines().front(), "GetAdUnitId: Stored adUnitId found: 0, using it for the ad units");
        }
        if (start == 3) {
            EXPECT_EQ(PlayerPrefsPro::GetInt("adUnitId"), 3);
        }
    }
    EXPECT_EQ(created, (std::vector<std::string>{"CreateBannerAd(bn0)", "CreateBannerAd(bn0)", "CreateBannerAd(bn1)",
                                                 "CreateBannerAd(bn2)"}));
}

// Calls the choice of id directly, without the stored counter. The index must lie within both
// platforms' lists, whichever platform is running.
TEST(AdUnitManagerTest, TryInitializeAdPicksTheIdOrSkipsTheFormat) {
    struct Case {
        const char* name;
        std::vector<std::string> android;
        std::vector<std::string> ios;
        int index;
        AdUnitManager::Platform platform;
        std::string created;  ///< id the factory got; empty: not called
        std::string warning;  ///< the one line logged; empty: none
    };
    // Index 1 exists in the Android list but not in an iOS list of one, so even Android falls back
    // to entry 0. An empty list on either side skips the format with a warning, and an empty id at
    // a valid index skips it without a log line.
    const std::vector<Case> cases = {
        {"in range", {"a0", "a1"}, {"i0", "i1"}, 1, AdUnitManager::Platform::Android, "a1", ""},
        {"iOS list", {"a0", "a1"}, {"i0", "i1"}, 1, AdUnitManager::Platform::Ios, "i1", ""},
        {"past the lists", {"a0", "a1"}, {"i0", "i1"}, 5, AdUnitManager::Platform::Android, "a0",
         "TryInitializeAd: Invalid adUnitId: 5. Using default ad unit ID 0 for rewarded."},
        {"past the shorter list", {"a0", "a1"}, {"i0"}, 1, AdUnitManager::Platform::Android, "a0",
         "TryInitializeAd: Invalid adUnitId: 1. Using default ad unit ID 0 for rewarded."},
        {"iOS list empty, on Android", {"a0"}, {}, 0, AdUnitManager::Platform::Android, "",
         "TryInitializeAd: No rewarded ad unit IDs provided. Skipping rewarded ad initialization."},
        {"empty id at the index", {"a0", ""}, {"i0", "i1"}, 1, AdUnitManager::Platform::Android, "", ""},
    };
    for (const Case& c : cases) {
        AppStart app(std::make_shared<platform::MemoryStorage>());
        app.manager->platform = c.platform;
        // Stays empty when the factory is not called, which is how a skipped format is recognised.
        std::string got;
        AdUnitManager::Initializer<platform::RewardedAd> factory = [&](const std::string& id) {
            got = id;
            return app.mediation->CreateRewardedAd(id);
        };
        // Passed by reference and filled by the call; it must stay null when the format is
        // skipped.
        std::shared_ptr<platform::RewardedAd> ad;
        app.manager->TryInitializeAd(c.android, c.ios, c.index, ad, factory, "rewarded");
        EXPECT_EQ(got, c.created) << c.name;
        EXPECT_EQ(ad != nullptr, !c.created.empty()) << c.name;
        // An empty warning stands for no line at all, so an unexpected message fails the case as
        // well.
        EXPECT_EQ(app.Lines(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.name;
    }
}

// Follows one failed set-up through a loss and a return of the connection, then through a second
// loss and return that must change nothing.
TEST(AdUnitManagerTest, ACreationFailureOfflineIsRetriedOnceWhenTheConnectionReturns) {
    AppStart app(std::make_shared<platform::MemoryStorage>(), true);
    // While this text is set, the scripted client refuses to create ads and gives it as the
    // reason.
    app.mediation->createFailure = "no network";
    app.reachability->SetReachable(false);
    app.manager->InitializeAds();
    // The interstitial comes first, so it is the format named in the failure. The waiting line
    // follows because there is no connection; a failure online ends with the failure line.
    EXPECT_EQ(app.Lines(), (std::vector<std::string>{
                               "GetAdUnitId: No stored adUnitId found, starting at 0",
                               "InitializeAds: Ads initialization failed: interstitial ad not created: no network",
                               "InitializeAds: Waiting for internet connection to initialize ads...",
                           }));
    EXPECT_TRUE(app.rt.log().Contains(engine::LogSeverity::Error, "Ads initialization failed"));
    EXPECT_EQ(app.manager->rewarded, nullptr);  // the formats after the failing one were skipped

    // The manager is listening by now, and the announced loss must not count as the signal to
    // retry.
    app.rt.Advance(2, 0.25f);  // the watchdog sees the loss: no connection, no retry
    // Cleared before the connection returns, or the retry would fail as well.
    app.mediation->createFailure.clear();
    app.reachability->SetReachable(true);
    app.rt.log().Clear();
    app.rt.Advance(1, 0.25f);  // the next check announces the connection
    // The failed attempt had already stored its 0, so the retry finds a stored index where the
    // first try found none, and again uses 0.
    EXPECT_EQ(app.Lines(), (std::vector<std::string>{
                               "RetryAdsInitialization: Internet connection established. Retrying ads initialization...",
                               "GetAdUnitId: Stored adUnitId found: 0, using it for the ad units",
                               "InitializeAds: Ads initialized",
                           }));
    EXPECT_EQ(app.mediation->interstitials.size(), 1u);
    // The retry takes its listener off the watchdog, which is what limits it to one.
    EXPECT_EQ(app.watchdog->OnConnectionStatusChanged.ListenerCount(), 0u);

    // Another loss and return, with enough time for the watchdog to notice both.
    app.reachability->SetReachable(false);
    app.rt.Advance(2, 0.25f);
    app.reachability->SetReachable(true);
    app.rt.Advance(2, 0.25f);
    EXPECT_EQ(app.mediation->interstitials.size(), 1u);  // no second retry
}

// Left alive, an ad object made by an earlier set-up would go on loading and notifying.
TEST(AdUnitManagerTest, SettingTheAdsUpAgainReleasesTheObjectsItReplaces) {
    AppStart app(std::make_shared<platform::MemoryStorage>());
    app.manager->InitializeAds();
    app.manager->InitializeAds();
    // The checks below index entries 0 and 1 of each list, so both set-ups must have created every
    // format.
    ASSERT_EQ(app.mediation->interstitials.size(), 2u);
    ASSERT_EQ(app.mediation->rewardeds.size(), 2u);
    ASSERT_EQ(app.mediation->banners.size(), 2u);
    // Counts the calls instead of looking for one, so releasing the same object twice would fail
    // too.
    auto destroyed = [](const std::vector<std::string>& calls) {
        return std::count(calls.begin(), calls.end(), "DestroyAd");
    };
    EXPECT_EQ(destroyed(app.mediation->interstitials[0]->calls), 1);
    EXPECT_EQ(destroyed(app.mediation->rewardeds[0]->calls), 1);
    EXPECT_EQ(destroyed(app.mediation->banners[0]->calls), 1);
    EXPECT_EQ(destroyed(app.mediation->interstitials[1]->calls), 0);
    EXPECT_EQ(destroyed(app.mediation->rewardeds[1]->calls), 0);
    EXPECT_EQ(destroyed(app.mediation->banners[1]->calls), 0);
    // The manager's fields must point to the new objects, not to the released ones.
    EXPECT_EQ(app.manager->rewarded, app.mediation->rewardeds[1]);
    EXPECT_EQ(app.manager->banner, app.mediation->banners[1]);
}

// The counterpart of the offline case: with a connection, waiting for one would bring nothing, so
// no retry is arranged.
TEST(AdUnitManagerTest, ACreationFailureOnlineIsOnlyLogged) {
    // The watchdog is present on purpose, so the missing listener below is the manager's choice
    // and not the lack of something to listen to.
    AppStart app(std::make_shared<platform::MemoryStorage>(), true);
    app.mediation->createFailure = "refused";
    app.manager->InitializeAds();
    EXPECT_EQ(app.Lines().back(), "InitializeAds: Ads initialization failed: interstitial ad not created: refused");
    EXPECT_EQ(app.watchdog->OnConnectionStatusChanged.ListenerCount(), 0u);
}

TEST(AdUnitManagerTest, ToggleBannerShowsOrHidesTheBannerOrWarns) {
    AppStart app(std::make_shared<platform::MemoryStorage>());
    // Toggling before any banner exists must end in a warning, without a banner call.
    app.manager->ToggleBanner(true);
    EXPECT_EQ(app.Lines(), (std::vector<std::string>{
                               "ToggleBanner: Banner ads not initialized. Banner ads will not be toggled."}));
    app.manager->InitializeAds();
    app.manager->ToggleBanner(false);
    app.manager->ToggleBanner(true);
    // No LoadAd appears, because the factory bound in AppStart creates the banner and does nothing
    // more.
    EXPECT_EQ(app.mediation->banners.back()->calls, (std::vector<std::string>{"HideAd", "ShowAd"}));
}

TEST(AdUnitManagerTest, ASecondManagerDestroysItself) {
    AppStart app(std::make_shared<platform::MemoryStorage>());
    engine::GameObject& other = app.rt.CreateObject("Other");
    other.AddComponent<AdUnitManager>();
    // The second manager gives way while it is being added, and Instance() goes on naming the
    // first.
    EXPECT_TRUE(other.IsDestroyed());
    EXPECT_EQ(AdUnitManager::Instance(), app.manager);
}

}  // namespace
