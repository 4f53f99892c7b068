/*
 * Registers the ad policy, bracket, connectivity and ad unit components, and reads the nested
 * bracket records of AdBracketManager. ReadBrackets takes the default bracket and the list,
 * ReadAdBracket one bracket, and ReadAdParameter the parameters inside it. Both record readers
 * check the shape, then report unknown keys, then read the known ones into the caller's struct.
 */
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/ComponentRegistry.h"
#include "app/components/SdkAdsPolicyRegistrations.h"
#include "sdk/InternetManager.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

namespace app {

using engine::json::Value;
using OrvelSDK::Ads::AdBracket;
using OrvelSDK::Ads::AdParameter;

namespace {

// A nested record has no reader context of its own: its unknown keys are reported here, under
// the field that holds it.
void RejectUnknownKeys(const Value& record, std::string_view field, std::initializer_list<std::string_view> known,
                       RefResolver& refs) {
    // `known` must name each key that the calling reader reads, or a valid key is reported. With
    // "startingLevel" known, a record holding "startingLevel" and "startLevel" gets a report for
    // the second alone.
    for (const auto& [key, value] : record.AsMembers()) {
        bool isKnown = false;
        for (std::string_view k : known) isKnown = isKnown || key == k;
        if (!isKnown) refs.Fail(field, "unknown key '" + key + "'");
    }
}

void ReadAdParameter(const Value& record, std::string_view field, AdParameter& out, RefResolver& refs) {
    if (!record.IsObject()) refs.Fail(field, "expected an object of ad parameters");
    // A new parameter needs its key in this list as well as a read line below.
    RejectUnknownKeys(record, field, {"INTERSTITIAL_INTERVAL", "AUTO_SHOW_INTERSTITIAL", "LEVEL_INTERSTITIAL"}, refs);
    ReadInt(record, "INTERSTITIAL_INTERVAL", out.INTERSTITIAL_INTERVAL, refs);
    ReadBool(record, "AUTO_SHOW_INTERSTITIAL", out.AUTO_SHOW_INTERSTITIAL, refs);
    ReadBool(record, "LEVEL_INTERSTITIAL", out.LEVEL_INTERSTITIAL, refs);
}

void ReadAdBracket(const Value& record, std::string_view field, AdBracket& out, RefResolver& refs) {
    if (!record.IsObject()) refs.Fail(field, "expected an object of a bracket");
    RejectUnknownKeys(record, field, {"startingLevel", "requiredRewarded", "adParameter"}, refs);
    ReadInt(record, "startingLevel", out.startingLevel, refs);
    ReadInt(record, "requiredRewarded", out.requiredRewarded, refs);
    // An absent or null "adParameter" leaves the parameters as the caller set them. `field` is
    // passed on unchanged, so a problem inside the nested record is reported under
    // "defaultAdBracket" or "adBrackets".
    if (const Value* parameter = record.Find("adParameter"); parameter && !parameter->IsNull())
        ReadAdParameter(*parameter, field, out.adParameter, refs);
}

void ReadBrackets(const Value& fields, RefResolver& refs, OrvelSDK::Ads::AdBracketManager& c) {
    if (const Value* v = refs.Field(fields, "defaultAdBracket")) ReadAdBracket(*v, "defaultAdBracket", c.defaultAdBracket, refs);
    const Value* list = refs.Field(fields, "adBrackets");
    if (!list) return;
    if (!list->IsArray()) refs.Fail("adBrackets", "expected a list of brackets");
    // Replaces the whole list, so an empty array empties it, while a missing field has already
    // returned above. The elements start as default AdBracket values and not as copies of
    // defaultAdBracket.
    c.adBrackets.assign(list->AsArray().size(), AdBracket{});
    for (size_t i = 0; i < c.adBrackets.size(); i++) ReadAdBracket(list->AsArray()[i], "adBrackets", c.adBrackets[i], refs);
}

}  // namespace

void AddSdkAdsPolicyComponents(ComponentRegistry& registry) {
    using namespace OrvelSDK::Ads;
    registry.Add<AdsManager>("AdsManager");
    // The collector may be left out: the bracket manager then asks the registered one.
    registry.Add<AdBracketManager>("AdBracketManager", [](AdBracketManager& c, const Value& f,
                                                          RefResolver& r) { ReadBrackets(f, r, c); });
    registry.Add<Orvel::SDK::InternetManager>("InternetManager");
    // The controllers' references and their creation operations are wired with the controllers.
    registry.Add<AdUnitManager>("AdUnitManager");
}

}  // namespace app
