#pragma once

#include <string>
#include <vector>

#include "platform/SocialSdk.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

/// The social SDK for tests: a start completes on a later frame, failing when scripted.
class ScriptedSocialSdk final : public SocialSdk {
public:
    bool failInit = false;           ///< starts complete without the SDK being started
    std::vector<std::string> calls;  ///< "Init", "IsInitialized", "ActivateApp"
    ScriptedAnswers answers;

    void Init(InitCallback onInitComplete, HideCallback onHide) override;
    bool IsInitialized() override;
    void ActivateApp() override { calls.push_back("ActivateApp"); }

    /// The SDK covers (false) or uncovers (true) the game; the hide callback hears it on a
    /// later frame.
    void SetGameShown(bool isGameShown);

private:
    bool initialized_ = false;
    HideCallback onHide_;
};

}  // namespace platform
