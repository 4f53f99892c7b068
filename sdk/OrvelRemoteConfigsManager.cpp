/*
 * Watches the analytics client for remote configuration and converts its text values to typed
 * ones. Readiness is polled in Update until it is first seen, while later updates arrive through a
 * listener registered in Start; both are passed on as events. A typed read goes from the header's
 * template into Fetch, which gets the text and calls back into the Parse overload for the type.
 */
#include "sdk/OrvelRemoteConfigsManager.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "engine/WeakCallback.h"
#include "platform/Analytics.h"

namespace Orvel::SDK {

namespace {

platform::Analytics* Client() { return engine::Runtime::Current()->Service<platform::Analytics>(); }

// The word must be given in lower case, since only the text is folded. "TRUE" matches "true";
// "trues" fails at the end because i stops at 4 and the size is 5.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
    size_t i = 0;
    for (; word[i]; i++) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == text.size();
}

}  // namespace

void OrvelRemoteConfigsManager::Awake() { BecomeInstance(); }

void OrvelRemoteConfigsManager::Start() {
    platform::Analytics* client = Client();
    if (!client) return;
    // The client never drops a listener, so it holds this manager weakly.
    client->AddRemoteConfigsUpdatedListener(
        engine::WeakCallback(this, &OrvelRemoteConfigsManager::OnRemoteConfigsUpdatedByClient));
    // When the values are already ready here, Update returns early and OnRemoteConfigReady is not
    // raised, so a subscriber should look at this flag as well.
    isRemoteConfigsReady = client->IsRemoteConfigsReady();
}

void OrvelRemoteConfigsManager::Update() {
    if (isRemoteConfigsReady || !IsRemoteConfigsReady()) return;
    // Set before the event, so handlers see the flag as true and the event is not raised again
    // next frame.
    isRemoteConfigsReady = true;
    OnRemoteConfigReady.Raise();
}

void OrvelRemoteConfigsManager::OnDestroy() { ReleaseInstance(); }

void OrvelRemoteConfigsManager::OnRemoteConfigsUpdatedByClient() {
    OnRemoteConfigsUpdated.Raise();
    runtime().log().Info("OrvelSDK GameAnalytics Remote configs updated.");
}

bool OrvelRemoteConfigsManager::IsRemoteConfigsReady() {
    platform::Analytics* client = Client();
    return client && client->IsRemoteConfigsReady();
}

bool OrvelRemoteConfigsManager::Fetch(const std::string& key, const std::string& typeName,
                                      const std::function<bool(const std::string&)>& store) {
    // Also rules out a null client, which the call below relies on.
    if (!IsRemoteConfigsReady()) return false;
    try {
        std::optional<std::string> text = Client()->GetRemoteConfigsValueAsString(key);
        // An absent key is an ordinary outcome and returns without an error line.
        if (!text) return false;
        // The throw below is caught in this same function, so a parse failure and an exception
        // from the client share one log line.
        if (store(*text)) return true;
        // A text that does not parse as the type ends here too.
        throw std::runtime_error("Unsupported type: " + typeName);
    } catch (const std::exception& failure) {
        engine::Runtime::Current()->log().Error(
            "OrvelSDK Error fetching remote config value for key: " + key + ". Exception: " + failure.what());
        return false;
    }
}

bool OrvelRemoteConfigsManager::Parse(const std::string& text, int& out) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12a" stops at 'a' and fails. The range test matters where
    // long has 64 bits, as 3000000000 then fits the long but not the int.
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

bool OrvelRemoteConfigsManager::Parse(const std::string& text, float& out) {
    // strtof would read "0x10" as 16. The empty text needs its own test, because its end pointer
    // already stands on the terminator and would pass the check below.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) return false;  // no hex floats
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (*end != '\0') return false;
    out = value;
    return true;
}

bool OrvelRemoteConfigsManager::Parse(const std::string& text, std::string& out) {
    out = text;
    return true;
}

bool OrvelRemoteConfigsManager::Parse(const std::string& text, bool& out) {
    if (EqualsIgnoringCase(text, "true"))
        out = true;
    else if (EqualsIgnoringCase(text, "false"))
        out = false;
    else
        return false;
    return true;
}

}  // namespace Orvel::SDK
