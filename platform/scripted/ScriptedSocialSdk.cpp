/*
 * Completes a scripted social SDK start on a later frame and passes cover changes to the hide
 * callback kept from the latest Init.
 */
#include "platform/scripted/ScriptedSocialSdk.h"

#include <utility>

namespace platform {

void ScriptedSocialSdk::Init(InitCallback onInitComplete, HideCallback onHide) {
    calls.push_back("Init");
    onHide_ = std::move(onHide);
    bool fails = failInit;
    answers.Post([this, fails, onInitComplete = std::move(onInitComplete)] {
        // A failed start still calls onInitComplete; success shows only in IsInitialized.
        if (!fails) initialized_ = true;
        if (onInitComplete) onInitComplete();
    });
}

bool ScriptedSocialSdk::IsInitialized() {
    calls.push_back("IsInitialized");
    return initialized_;
}

void ScriptedSocialSdk::SetGameShown(bool isGameShown) {
    answers.Post([this, isGameShown] {
        if (onHide_) onHide_(isGameShown);
    });
}

}  // namespace platform
