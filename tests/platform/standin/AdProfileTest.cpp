/*
 * Checks how JSON text becomes an AdProfile. One test reads the profiles under assets/services/ads
 * from the source tree; the others use inline JSON or profiles built in code. Together they pin
 * what Read accepts, which defaults survive a partial object, what it refuses and with which
 * message prefix, and which app keys a profile accepts. Expected values are written out by hand,
 * so changing an asset or a default can mean changing a row here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/standin/AdProfile.h"

namespace {

using platform::AdFormat;
using platform::AdProfile;

// A file that can't be opened gives an empty string and no error here, so callers must check what
// Read makes of the text.
std::string ReadAsset(const std::string& name) {
    std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/services/ads/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AdProfileTest, ReadsTheShippedProfiles) {
    struct Case {
        const char* file;
        bool startSucceeds;
        double fillRate;
        int failEvery;
        bool adQualitySucceeds;
    };
    const Case cases[] = {
        {"default.json", true, 0.9, 0, true},
        {"always-fail.json", true, 1, 1, false},
        {"no-fill.json", true, 0, 0, true},
        {"start-fails.json", false, 1, 0, true},
        {"start-fails-once.json", true, 0.9, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto profile = AdProfile::Read(ReadAsset(c.file), &error);
        // Stops the whole test, not just this row, because the checks below dereference the
        // profile.
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->start.succeeds, c.startSucceeds);
        EXPECT_DOUBLE_EQ(profile->load.fillRate, c.fillRate);
        EXPECT_EQ(profile->load.failEvery, c.failEvery);
        EXPECT_EQ(profile->adQuality.succeeds, c.adQualitySucceeds);
        EXPECT_FALSE(profile->networks.empty());
        EXPECT_TRUE(profile->AcceptsAppKey("1f2e3d4c5"));
    }
}

TEST(AdProfileTest, ReadsEveryMember) {
    std::string error;
    auto profile = AdProfile::Read(R"({
        "start": {"succeeds": false, "delaySeconds": 2, "errorCode": 2010},
        "validAppKeys": ["abc123"],
        "load": {"latencySeconds": 0.25, "fillRate": 0.5, "failEvery": 3, "failNext": [509, 626], "failCode": 520,
                 "expirySeconds": 60},
        "interstitial": {"revenue": null, "displaySeconds": 4, "clickProbability": 1},
        "rewarded": {"revenue": 0.5},
        "networks": ["a", "b"], "country": "DE", "precision": "RATE",
        "rewardedOrder": "closeThenReward", "capPerSession": 2,
        "adQuality": {"succeeds": false, "delaySeconds": 0}
    })",
                                   &error);
    ASSERT_TRUE(profile) << error;
    EXPECT_FALSE(profile->start.succeeds);
    EXPECT_EQ(profile->start.errorCode, 2010);
    EXPECT_EQ(profile->start.failFirst, 0);  // the default stays
    EXPECT_EQ(AdProfile::Read(R"({"start": {"failFirst": 1}})")->start.failFirst, 1);
    EXPECT_FALSE(AdProfile::Read(R"({"start": {"failFirst": -1}})"));
    EXPECT_EQ(profile->load.failNext, (std::vector<int>{509, 626}));
    EXPECT_EQ(profile->load.failCode, 520);
    EXPECT_DOUBLE_EQ(profile->load.expirySeconds, 60);
    // A JSON null leaves the optional empty, which is different from a revenue of 0.
    EXPECT_FALSE(profile->For(AdFormat::Interstitial).revenue.has_value());
    EXPECT_DOUBLE_EQ(profile->For(AdFormat::Interstitial).clickProbability, 1);
    EXPECT_DOUBLE_EQ(*profile->For(AdFormat::Rewarded).revenue, 0.5);
    EXPECT_DOUBLE_EQ(profile->For(AdFormat::Rewarded).displaySeconds, 15);  // the default stays
    EXPECT_EQ(profile->networks, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(profile->country, "DE");
    // "closeThenReward" is read as false: the ad closes first and rewards after.
    EXPECT_FALSE(profile->rewardBeforeClose);
    EXPECT_EQ(profile->capPerSession, 2);
    EXPECT_FALSE(profile->adQuality.succeeds);
}

// An empty list accepts a non-empty key made only of ASCII letters and digits; a list with entries
// accepts just those. So "85460dcd" passes for the first profile and fails for the second.
TEST(AdProfileTest, AcceptsAppKeysFromItsListOrAnyAlphanumericKey) {
    AdProfile any;
    AdProfile listed;
    listed.validAppKeys = {"abc123"};
    struct Case {
        // The rows refer to the two profiles above without copying them, so both must outlive the
        // table.
        const AdProfile& profile;
        const char* key;
        bool accepted;
    };
    const Case cases[] = {
        {any, "85460dcd", true},    {any, "", false},         {any, "key with space", false},
        {any, "k\xC3\xA9y", false}, {listed, "abc123", true}, {listed, "85460dcd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.profile.AcceptsAppKey(c.key), c.accepted) << c.key;
}

// The reasons for refusal include a wrong type, a value out of range, a fraction where a whole
// number is needed, an unknown name and an empty network list.
TEST(AdProfileTest, RefusesAnUnreadableProfile) {
    const char* const texts[] = {
        "not json",
        "[]",
        R"({"unknown": 1})",
        R"({"start": {"succeeds": "yes"}})",
        R"({"start": {"delaySeconds": -1}})",
        R"({"load": {"fillRate": 1.5}})",
        R"({"load": {"failEvery": 1.5}})",
        R"({"load": {"failNext": [509, "x"]}})",
        R"({"interstitial": {"revenue": -0.1}})",
        R"({"banner": {"size": 1}})",
        R"({"networks": []})",
        R"({"validAppKeys": "anything"})",
        R"({"rewardedOrder": "random"})",
        R"({"capPerSession": 0})",
    };
    for (const char* text : texts) {
        // A fresh string per text, so a message left by an earlier one can't satisfy the prefix
        // check.
        std::string error;
        EXPECT_FALSE(AdProfile::Read(text, &error)) << text;
        EXPECT_NE(error.find("ad profile: "), std::string::npos) << text;
    }
}

}  // namespace
