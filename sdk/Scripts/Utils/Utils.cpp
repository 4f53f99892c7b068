/*
 * Reads the device's advertising id and hands it to a callback, which gets no id when the runtime,
 * the service or the read fails.
 */
#include "sdk/Scripts/Utils/Utils.h"

#include <exception>
#include <utility>

#include "engine/RuntimeApi.h"
#include "platform/AdvertisingId.h"
#include "sdk/Logger.h"

using Orvel::SDK::Logger;

void Utils::GetAdvertisingID(AdvertisingIdCallback callback) { GetAndroidAdID(std::move(callback)); }

void Utils::GetAndroidAdID(AdvertisingIdCallback callback) {
    engine::Runtime* runtime = engine::Runtime::Current();
    platform::AdvertisingId* client = runtime ? runtime->Service<platform::AdvertisingId>() : nullptr;
    if (!client) {
        if (callback) callback(std::nullopt);
        return;
    }
    // Holds its own copy of the callback, as the answer may come after this function has returned.
    // Reported errors and thrown exceptions both pass through here.
    auto answer = [callback](const platform::AdvertisingIdResult& result) {
        if (!result.error.empty())
            Logger::LogError("Failed to retrieve Android advertising ID: " + result.error, "GetAndroidAdID");
        if (callback) callback(result.error.empty() ? result.id : std::nullopt);
    };
    try {
        client->Read(answer);
    } catch (const std::exception& e) {
        answer({std::nullopt, e.what()});
    }
}
