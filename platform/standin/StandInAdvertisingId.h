#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AdvertisingId.h"
#include "platform/CryptoRandom.h"

namespace engine {
class Runtime;
}

namespace platform {

/// The advertising identity of the native program and the browser: a random id made on the
/// first read (the SDK reads it only after consent) from the cryptographic source, kept in
/// the device storage so that it stays the same for the install. No application list exists
/// on these platforms.
class StandInAdvertisingId final : public AdvertisingId {
public:
    /// Device storage key of the id.
    static constexpr const char16_t* kStorageKey = u"StandInAdvertisingId";

    /// Uses the runtime's device storage and cryptographic source (the system's when none is
    /// installed), looked up at each read.
    explicit StandInAdvertisingId(engine::Runtime& runtime);

    void Read(ReadCallback callback) override;
    std::vector<std::string> InstalledPackages() override { return {}; }

private:
    AdvertisingIdResult ReadOrCreate();

    engine::Runtime& runtime_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // pending answers check it
};

}  // namespace platform
