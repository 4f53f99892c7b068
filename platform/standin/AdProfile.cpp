/*
 * Turns the JSON text of an ad profile into an AdProfile, refusing anything it does not recognise,
 * and answers two questions about the result: the settings of a format and whether an app key is
 * accepted. Control runs from Read through ReadTopMember to one reader per section, and each
 * section hands its members to the small typed readers. All of them share one convention: the
 * value goes out through a reference, and the returned text is empty on success or the reason for
 * refusal. The first reason travels back up unchanged or reworded and ends the read.
 */
#include "platform/standin/AdProfile.h"

#include <algorithm>
#include <functional>

#include "engine/Json.h"

namespace platform {

namespace {

using engine::json::Value;

// Reads one member into the profile; returns why it is unreadable, or an empty text.
using MemberReader = std::function<std::string(const std::string& key, const Value& value)>;

// Stops at the first refused member, so members read before it have already been written to the
// target. An empty object is accepted and changes nothing.
std::string ReadMembers(const Value& object, const std::string& where, const MemberReader& read) {
    if (!object.IsObject()) return where + " must be an object";
    for (const auto& [key, value] : object.AsMembers())
        if (std::string why = read(key, value); !why.empty()) return why;
    return {};
}

std::string ReadBool(const std::string& key, const Value& value, bool& out) {
    if (!value.IsBool()) return key + " must be true or false";
    out = value.AsBool();
    return {};
}

std::string ReadNumber(const std::string& key, const Value& value, double min, double max, double& out) {
    if (!value.IsNumber() || value.AsNumber() < min || value.AsNumber() > max)
        return key + " must be a number from " + engine::json::FormatDouble(min) + " to " +
               engine::json::FormatDouble(max);
    out = value.AsNumber();
    return {};
}

// Has no upper limit. It also reads revenue, which shares the rule of 0 or more.
std::string ReadSeconds(const std::string& key, const Value& value, double& out) {
    if (!value.IsNumber() || value.AsNumber() < 0) return key + " must be a number of 0 or more";
    out = value.AsNumber();
    return {};
}

// The upper limit of 1000000000 keeps the narrowing cast to int below from overflowing. With `min`
// 1, the value 0 is refused and 1 is accepted.
std::string ReadInt(const std::string& key, const Value& value, int min, int& out) {
    std::optional<int64_t> exact = value.IsNumber() ? value.AsExactInteger() : std::nullopt;
    if (!exact || *exact < min || *exact > 1000000000)
        return key + " must be a whole number of " + std::to_string(min) + " or more";
    out = static_cast<int>(*exact);
    return {};
}

std::string ReadText(const std::string& key, const Value& value, std::string& out) {
    if (!value.IsString() || value.AsString().empty()) return key + " must be a non-empty string";
    out = value.AsString();
    return {};
}

std::string ReadTexts(const std::string& key, const Value& value, std::vector<std::string>& out) {
    if (!value.IsArray() || value.AsArray().empty()) return key + " must be a non-empty list of strings";
    // Replaces the list instead of adding to it. A bad item further on leaves `out` partly filled,
    // which does no harm because Read drops the whole profile on any reason.
    out.clear();
    for (const Value& item : value.AsArray()) {
        if (!item.IsString() || item.AsString().empty()) return key + " must be a non-empty list of strings";
        out.push_back(item.AsString());
    }
    return {};
}

// Member names are passed on with their section in front, so a reason reads like
// "start.delaySeconds must be a number of 0 or more" and points to the exact place.
std::string ReadStart(const Value& value, AdProfile::Start& start) {
    return ReadMembers(value, "start", [&](const std::string& key, const Value& member) -> std::string {
        if (key == "succeeds") return ReadBool("start.succeeds", member, start.succeeds);
        if (key == "delaySeconds") return ReadSeconds("start.delaySeconds", member, start.delaySeconds);
        if (key == "errorCode") return ReadInt("start.errorCode", member, 1, start.errorCode);
        if (key == "failFirst") return ReadInt("start.failFirst", member, 0, start.failFirst);
        return "unknown key start." + key;
    });
}

std::string ReadLoad(const Value& value, AdProfile::Load& load) {
    return ReadMembers(value, "load", [&](const std::string& key, const Value& member) -> std::string {
        if (key == "latencySeconds") return ReadSeconds("load.latencySeconds", member, load.latencySeconds);
        if (key == "fillRate") return ReadNumber("load.fillRate", member, 0, 1, load.fillRate);
        if (key == "failEvery") return ReadInt("load.failEvery", member, 0, load.failEvery);
        if (key == "failCode") return ReadInt("load.failCode", member, 1, load.failCode);
        if (key == "expirySeconds") return ReadSeconds("load.expirySeconds", member, load.expirySeconds);
        // Unknown keys leave here, so everything below deals with failNext alone. A new key needs
        // its own test above this line.
        if (key != "failNext") return "unknown key load." + key;
        if (!member.IsArray()) return "load.failNext must be a list of error codes";
        load.failNext.clear();
        for (const Value& item : member.AsArray()) {
            int code = 0;
            // ReadInt's own reason is replaced by one describing the whole list. An empty list is
            // accepted here, unlike in ReadTexts.
            if (!ReadInt("load.failNext", item, 1, code).empty())
                return "load.failNext must be a list of error codes";
            load.failNext.push_back(code);
        }
        return {};
    });
}

// One reader serves the three formats; `name` is the top-level key and prefixes the reasons, as in
// "banner.revenue".
std::string ReadFormat(const std::string& name, const Value& value, AdProfile::Format& format) {
    return ReadMembers(value, name, [&](const std::string& key, const Value& member) -> std::string {
        if (key == "displaySeconds")
            return ReadSeconds(name + ".displaySeconds", member, format.displaySeconds);
        if (key == "clickProbability")
            return ReadNumber(name + ".clickProbability", member, 0, 1, format.clickProbability);
        if (key != "revenue") return "unknown key " + name + "." + key;
        // Null clears the revenue, which stays distinct from a revenue of 0.
        if (member.IsNull()) {
            format.revenue.reset();
            return {};
        }
        double revenue = 0;
        if (std::string why = ReadSeconds(name + ".revenue", member, revenue); !why.empty())
            return name + ".revenue must be null or a number of 0 or more";
        format.revenue = revenue;
        return {};
    });
}

std::string ReadAdQuality(const Value& value, AdProfile::AdQuality& adQuality) {
    return ReadMembers(value, "adQuality", [&](const std::string& key, const Value& member) -> std::string {
        if (key == "succeeds") return ReadBool("adQuality.succeeds", member, adQuality.succeeds);
        if (key == "delaySeconds")
            return ReadSeconds("adQuality.delaySeconds", member, adQuality.delaySeconds);
        return "unknown key adQuality." + key;
    });
}

// "anyAlphanumeric" is stored as an empty list, the state AcceptsAppKey takes to mean any
// alphanumeric key. ReadTexts refuses an empty JSON list, so a profile cannot reach that state by
// accident.
std::string ReadAppKeys(const Value& value, std::vector<std::string>& keys) {
    if (value.IsString() && value.AsString() == "anyAlphanumeric") {
        keys.clear();
        return {};
    }
    if (!ReadTexts("validAppKeys", value, keys).empty())
        return "validAppKeys must be \"anyAlphanumeric\" or a non-empty list of keys";
    return {};
}

std::string ReadRewardedOrder(const Value& value, bool& rewardBeforeClose) {
    if (value.IsString() && value.AsString() == "rewardThenClose") {
        rewardBeforeClose = true;
    } else if (value.IsString() && value.AsString() == "closeThenReward") {
        rewardBeforeClose = false;
    } else {
        return "rewardedOrder must be \"rewardThenClose\" or \"closeThenReward\"";
    }
    return {};
}

std::string ReadTopMember(const std::string& key, const Value& value, AdProfile& profile) {
    if (key == "start") return ReadStart(value, profile.start);
    if (key == "validAppKeys") return ReadAppKeys(value, profile.validAppKeys);
    if (key == "load") return ReadLoad(value, profile.load);
    if (key == "interstitial") return ReadFormat(key, value, profile.interstitial);
    if (key == "rewarded") return ReadFormat(key, value, profile.rewarded);
    if (key == "banner") return ReadFormat(key, value, profile.banner);
    if (key == "networks") return ReadTexts(key, value, profile.networks);
    if (key == "country") return ReadText(key, value, profile.country);
    if (key == "precision") return ReadText(key, value, profile.precision);
    if (key == "rewardedOrder") return ReadRewardedOrder(value, profile.rewardBeforeClose);
    if (key == "adQuality") return ReadAdQuality(value, profile.adQuality);
    // The description is checked for its type but not stored.
    if (key == "description") return value.IsString() ? "" : "description must be a string";
    if (key != "capPerSession") return "unknown key " + key;
    // Null removes the cap; a number must be at least 1, so a cap of 0 is refused.
    if (value.IsNull()) {
        profile.capPerSession.reset();
        return {};
    }
    int cap = 0;
    if (std::string why = ReadInt(key, value, 1, cap); !why.empty()) return why;
    profile.capPerSession = cap;
    return {};
}

}  // namespace

// The returned reference points into this profile and is valid only as long as it lives. Banner is
// returned after the switch, so every path returns a value.
const AdProfile::Format& AdProfile::For(AdFormat format) const {
    switch (format) {
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::Banner:
            break;
    }
    return banner;
}

// With a list, the key must match an entry exactly, including case. Without one, "abc123" passes,
// while "abc-1" and the empty key are refused.
bool AdProfile::AcceptsAppKey(const std::string& appKey) const {
    if (!validAppKeys.empty())
        return std::find(validAppKeys.begin(), validAppKeys.end(), appKey) != validAppKeys.end();
    // Spelled out rather than std::isalnum, which follows the locale.
    return !appKey.empty() && std::all_of(appKey.begin(), appKey.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::optional<AdProfile> AdProfile::Read(std::string_view text, std::string* error) {
    std::string why;
    std::optional<Value> root = engine::json::Parse(text, &why);
    // Keys absent from the text keep the values a new AdProfile starts with.
    AdProfile profile;
    if (root)
        why = ReadMembers(*root, "the profile", [&](const std::string& key, const Value& value) {
            return ReadTopMember(key, value, profile);
        });
    // Success is judged by `why` alone, so a failed parse must have left its reason there. `error`
    // may be null and is written only on failure.
    if (!why.empty()) {
        if (error) *error = "ad profile: " + why;
        return std::nullopt;
    }
    return profile;
}

}  // namespace platform
