#pragma once

#include <functional>

namespace platform {

/// The social SDK client. Its callbacks arrive on a later frame, never inside the call.
class SocialSdk {
public:
    using InitCallback = std::function<void()>;
    /// Told whether the game is shown (false while the SDK's own screen covers it).
    using HideCallback = std::function<void(bool isGameShown)>;

    virtual ~SocialSdk() = default;

    /// Starts the SDK; `onInitComplete` is called once the start has ended, successful or
    /// not (ask IsInitialized), and `onHide` whenever the SDK covers or uncovers the game.
    virtual void Init(InitCallback onInitComplete, HideCallback onHide) = 0;
    /// True once a start has succeeded.
    virtual bool IsInitialized() = 0;
    /// Reports an app activation.
    virtual void ActivateApp() = 0;
};

}  // namespace platform
