/*
 * Answers an advertising id read on a later frame with the id or failure set at the time of the
 * call, and a package query at once.
 */
#include "platform/scripted/ScriptedAdvertisingId.h"

#include <utility>

namespace platform {

void ScriptedAdvertisingId::Read(ReadCallback callback) {
    calls.push_back("Read");
    AdvertisingIdResult result;
    if (failure.empty())
        result.id = id;
    else
        result.error = failure;
    answers.Post([callback = std::move(callback), result] {
        if (callback) callback(result);
    });
}

std::vector<std::string> ScriptedAdvertisingId::InstalledPackages() {
    calls.push_back("InstalledPackages");
    return installedPackages;
}

}  // namespace platform
