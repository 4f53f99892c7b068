#include "game/interface/RewardedAds.h"

#include <utility>

#include "engine/RuntimeApi.h"

namespace Tamber::RewardedAds {

struct Hook {
    Handler handler;
};

namespace {
Hook& Current() { return engine::Runtime::Current()->Global<Hook>(); }
}  // namespace

void Install(Handler handler) { Current().handler = std::move(handler); }

void Uninstall() { Current().handler = nullptr; }

bool Installed() { return static_cast<bool>(Current().handler); }

void Request(const std::string& reason, std::function<void()> onRewarded) {
    // A copy: the handler may install another one while it runs.
    Handler handler = Current().handler;
    if (handler) handler(reason, std::move(onRewarded));
}

}  // namespace Tamber::RewardedAds
