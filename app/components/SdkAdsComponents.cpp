/*
 * Registers the SDK's ads facade and its interstitial, rewarded and banner controllers, and ties
 * the controllers to an AdUnitManager. A controller's reader looks for "adUnitManager" and, if it
 * is given, defers the tie until the named manager can be resolved. The tie sets two members of
 * the manager: its reference to the controller and the function that creates ad objects of that
 * format. One template serves the three formats, told by member pointers which members to set and
 * which method to call.
 */
#include <memory>
#include <string>

#include "app/ComponentRegistry.h"
#include "app/components/SdkAdsRegistrations.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/IronSourceBannerManager.h"
#include "sdk/Scripts/IronSource/IronSourceInterstitialManager.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

namespace app {

using engine::json::Value;

namespace {

// Reads "adUnitManager": once the tree exists, the named manager creates this format's ad objects
// through `controller`. A controller removed later creates nothing.
template <class Controller, class Ad>
void ReadAdUnitManager(const Value& fields, Controller& controller, RefResolver& refs,
                       engine::Ref<Controller> AdUnitManager::*reference,
                       AdUnitManager::Initializer<Ad> AdUnitManager::*initializer,
                       std::shared_ptr<Ad> (Controller::*create)(const std::string&)) {
    // The field is optional: without it no tie is deferred and the manager is left as it is.
    const Value* entry = refs.Field(fields, "adUnitManager");
    if (!entry) return;
    refs.DeferRef<AdUnitManager>(
        "adUnitManager", *entry, [&controller, reference, initializer, create](AdUnitManager* units) {
            // `controller` was captured as a plain reference, so it must still exist when this
            // deferred step runs; the creation function below keeps the Ref instead.
            engine::Ref<Controller> self(&controller);
            units->*reference = self;
            units->*initializer = [self, create](const std::string& adUnitId) -> std::shared_ptr<Ad> {
                // Resolved at each call and not once at wiring, so a controller that is gone by
                // then yields a null ad object instead of a call through a stale pointer.
                Controller* live = self.Get();
                return live ? (live->*create)(adUnitId) : nullptr;
            };
        });
}

}  // namespace

void AddSdkAdsComponents(ComponentRegistry& registry) {
    // appKey is the key of the running start, never a scene value.
    registry.Add<OrvelSDKIronSourceManager>("OrvelSDKIronSourceManager");
    // The pending callbacks, reasons and timers are run-time state, never scene values.
    registry.Add<IronSourceInterstitialManager>(
        "IronSourceInterstitialManager",
        [](IronSourceInterstitialManager& c, const Value& f, RefResolver& r) {
            // The slot and the method must agree on the ad type, since Ad is one template
            // parameter for both; pairing different ad types does not compile.
            ReadAdUnitManager(f, c, r, &AdUnitManager::ironSourceInterstitialManager,
                              &AdUnitManager::InitializeInterstitial,
                              &IronSourceInterstitialManager::InitializeInterstitial);
        });
    registry.Add<IronSourceRewardedManager>("IronSourceRewardedManager", [](IronSourceRewardedManager& c,
                                                                            const Value& f, RefResolver& r) {
        ReadAdUnitManager(f, c, r, &AdUnitManager::ironSourceRewardedManager,
                          &AdUnitManager::InitializeRewarded, &IronSourceRewardedManager::InitializeRewarded);
    });
    registry.Add<IronSourceBannerManager>(
        "IronSourceBannerManager", [](IronSourceBannerManager& c, const Value& f, RefResolver& r) {
            ReadAdUnitManager(f, c, r, &AdUnitManager::ironSourceBannerManager,
                              &AdUnitManager::InitializeBanner, &IronSourceBannerManager::InitializeBanner);
        });
}

}  // namespace app
