/*
 * Checks the input of the simulated analytics and attribution services by plain text and range
 * rules, holding no state and needing no order of calls. A check returns the first reason it
 * meets, in the order its tests are written, and an empty string for accepted input, so callers
 * test the result with empty(). Ids are taken part by part through one shared part check, while
 * keys and tokens are measured for their exact length. The other functions turn enum values into
 * wire names and look up a source in a fixed list.
 */
#include "platform/standin/ServiceRules.h"

#include <cmath>
#include <cstddef>

namespace platform {

namespace {

constexpr size_t MAX_DESIGN_PARTS = 5;
constexpr size_t MAX_DESIGN_PART_LENGTH = 32;
constexpr size_t MAX_PROGRESSION_PART_LENGTH = 64;
constexpr size_t MAX_PLACEMENT_LENGTH = 64;

// Compares plain ranges, so the result does not depend on the locale and a negative char simply
// matches nothing.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlphanumeric(char c) { return IsDigit(c) || IsLower(c) || IsUpper(c); }

// The character set of design and progression ids: [A-Za-z0-9 \-_.()!?].
bool IsIdCharacter(char c) {
    switch (c) {
        case ' ': case '-': case '_': case '.': case '(': case ')': case '!': case '?': return true;
        default: return IsAlphanumeric(c);
    }
}

// True for empty text, since no character fails. Callers that need content test for emptiness or
// an exact size first.
template <class Predicate>
bool All(std::string_view text, Predicate predicate) {
    for (char c : text)
        if (!predicate(c)) return false;
    return true;
}

// Length is tested before characters, so a part that breaks both rules is reported for its length.
std::string CheckIdPart(std::string_view part, size_t maxLength, const std::string& what) {
    if (part.empty() || part.size() > maxLength)
        return what + " must be 1 to " + std::to_string(maxLength) + " characters";
    if (!All(part, IsIdCharacter)) return what + " has a character outside [A-Za-z0-9 -_.()!?]";
    return {};
}

}  // namespace

std::string ServiceRules::CheckDesignEventId(std::string_view eventId) {
    size_t parts = 0;
    size_t begin = 0;
    while (true) {
        // For "a:b" the first pass finds the colon at 1 and takes "a"; the second begins at 2,
        // finds none and takes the rest. For "a:" the second pass begins at the end of the text,
        // which find and substr accept, and the empty part is refused.
        size_t end = eventId.find(':', begin);
        // Counted before the part is checked, so a sixth part is refused whatever it holds, while
        // a bad part among the first five is reported for itself. An empty id is one empty part.
        if (++parts > MAX_DESIGN_PARTS) return "Design event id must have 1 to 5 parts";
        std::string_view part = eventId.substr(begin, end == std::string_view::npos ? end : end - begin);
        if (auto reason = CheckIdPart(part, MAX_DESIGN_PART_LENGTH, "Design event id part"); !reason.empty())
            return reason;
        if (end == std::string_view::npos) return {};
        begin = end + 1;
    }
}

std::string ServiceRules::CheckProgression(ProgressionStatus status, std::string_view progression01,
                                           std::string_view progression02, std::string_view progression03) {
    if (status != ProgressionStatus::Start && status != ProgressionStatus::Complete &&
        status != ProgressionStatus::Fail)
        return "Progression status must be Start, Complete or Fail";
    if (progression01.empty()) return "progression01 is required";
    if (progression02.empty() && !progression03.empty()) return "progression03 given without progression02";
    const std::string_view parts[] = {progression01, progression02, progression03};
    const char* const names[] = {"progression01", "progression02", "progression03"};
    for (int i = 0; i < 3; i++) {
        // Nothing given can follow an empty part here, because the tests above have refused 03
        // without 02.
        if (parts[i].empty()) break;
        if (auto reason = CheckIdPart(parts[i], MAX_PROGRESSION_PART_LENGTH, names[i]); !reason.empty())
            return reason;
    }
    return {};
}

std::string ServiceRules::CheckAdEvent(AdAction action, AdType type, std::string_view adSdkName,
                                       std::string_view placement) {
    switch (action) {
        case AdAction::Clicked: case AdAction::Show: case AdAction::FailedShow: case AdAction::RewardReceived:
            break;
        default:
            return "Ad action must be clicked, show, failed_show or reward_received";
    }
    switch (type) {
        case AdType::Video: case AdType::RewardedVideo: case AdType::Playable: case AdType::Interstitial:
        case AdType::OfferWall: case AdType::Banner:
            break;
        default:
            return "Ad type must be video, rewarded_video, playable, interstitial, offer_wall or banner";
    }
    // Only ASCII capitals, spaces and underscores are refused: "ironsource" passes, "ironSource"
    // does not, and digits or hyphens are accepted.
    if (adSdkName.empty() || !All(adSdkName, [](char c) { return !IsUpper(c) && c != ' ' && c != '_'; }))
        return "Ad SDK name must be lower case without spaces or underscores";
    if (placement.size() > MAX_PLACEMENT_LENGTH) return "Ad placement must be at most 64 characters";
    return {};
}

std::string ServiceRules::CheckGameKey(std::string_view gameKey) {
    if (gameKey.size() != 32 || !All(gameKey, IsAlphanumeric)) return "Game key must be 32 letters or digits";
    return {};
}

std::string ServiceRules::CheckSecretKey(std::string_view secretKey) {
    if (secretKey.size() != 40 || !All(secretKey, IsAlphanumeric)) return "Secret key must be 40 letters or digits";
    return {};
}

const char* ServiceRules::AdActionWireName(AdAction action) {
    static const char* const names[] = {"undefined", "clicked", "show", "failed_show", "reward_received",
                                        "request", "loaded"};
    // The enum value is the index, so the table must keep the enum's order and the bound below its
    // size. A negative value turns into a large unsigned one and gives "undefined".
    auto i = static_cast<unsigned>(action);
    return i < 7 ? names[i] : "undefined";
}

const char* ServiceRules::AdTypeWireName(AdType type) {
    static const char* const names[] = {"undefined", "video", "rewarded_video", "playable", "interstitial",
                                        "offer_wall", "banner", "app_open"};
    auto i = static_cast<unsigned>(type);
    return i < 8 ? names[i] : "undefined";
}

std::string ServiceRules::CheckEventToken(std::string_view token) {
    if (token.size() != 6 || !All(token, [](char c) { return IsLower(c) || IsDigit(c); }))
        return "Malformed Event Token";
    return {};
}

std::string ServiceRules::CheckAppToken(std::string_view appToken) {
    if (appToken.empty()) return "Missing App Token";
    if (appToken.size() != 12) return "Malformed App Token";
    return {};
}

std::string ServiceRules::CheckCurrency(std::string_view currency) {
    // Tests the form alone, so "ABC" passes as well as "USD".
    if (currency.size() != 3 || !All(currency, IsUpper)) return "Malformed Currency";
    return {};
}

std::string ServiceRules::CheckAdRevenue(const AttributionAdRevenue& revenue) {
    if (revenue.source.empty()) return "Missing Ad Revenue Source";
    // NaN is not less than 0, so without isfinite it would pass as an amount.
    if (!std::isfinite(revenue.amount) || revenue.amount < 0) return "Invalid Ad Revenue Amount";
    return CheckCurrency(revenue.currency);
}

bool ServiceRules::IsKnownAdRevenueSource(std::string_view source) {
    static const char* const known[] = {"applovin_max_sdk", "admob_sdk", "ironsource_sdk", "admost_sdk",
                                        "unity_sdk", "helium_chartboost_sdk", "adx_sdk", "tradplus_sdk",
                                        "topon_sdk", "publisher_sdk"};
    for (const char* name : known)
        if (source == name) return true;
    return false;
}

}  // namespace platform
