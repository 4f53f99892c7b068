#include "sdk/Scripts/Tracking/AppListFetcher.h"

#include <exception>
#include <string>

#include "platform/AdvertisingId.h"

void AppListFetcher::Start() {
    runtime().log().Info("[AppListFetcher] Getting installed apps...");
    platform::AdvertisingId* device = runtime().Service<platform::AdvertisingId>();
    if (!device) return;
    // Nothing is retried: a failing device ends the listing, and only the frame is spared.
    try {
        for (const std::string& package : device->InstalledPackages())
            runtime().log().Info("[AppListFetcher] Installed Package: " + package);
    } catch (const std::exception& e) {
        runtime().log().Error(e.what());
    }
}
