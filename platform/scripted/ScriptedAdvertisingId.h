#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/AdvertisingId.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

/// Advertising identity for tests: a scripted id (or failure) and package list.
class ScriptedAdvertisingId final : public AdvertisingId {
public:
    std::optional<std::string> id = std::string("00000000-0000-4000-8000-000000000000");
    std::string failure;                     ///< non-empty: reads fail with this message
    std::vector<std::string> installedPackages;
    std::vector<std::string> calls;          ///< "Read", "InstalledPackages"
    ScriptedAnswers answers;

    void Read(ReadCallback callback) override;
    std::vector<std::string> InstalledPackages() override;
};

}  // namespace platform
