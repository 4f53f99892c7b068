#pragma once

#include <functional>
#include <string>

namespace Tamber {

/// The game's side of a rewarded-ad request. The game layer cannot see the SDK, so the ads
/// facade installs the request handler of its runtime here when it is created; with none
/// installed (no SDK objects, tests) a request is dropped and its reward never runs.
namespace RewardedAds {

/// Shows a rewarded ad for `reason`; `onRewarded` runs once when the ad has been watched.
using Handler = std::function<void(const std::string& reason, std::function<void()> onRewarded)>;

/// Installs the request handler of the current runtime, replacing any earlier one.
void Install(Handler handler);
/// Removes the handler of the current runtime (the facade going away).
void Uninstall();
/// True when a handler is installed in the current runtime.
bool Installed();
/// Asks for a rewarded ad; does nothing when no handler is installed.
void Request(const std::string& reason, std::function<void()> onRewarded);

}  // namespace RewardedAds

}  // namespace Tamber
