/*
 * Pins down the input checks for analytics events, keys, tokens, currencies and ad revenue. The
 * checks return a reason string, which is empty for accepted input, so the tests compare whole
 * strings and a changed wording fails them too. Tables and loops put values on both sides of a
 * limit and print the input that failed. IsKnownAdRevenueSource differs: it answers yes or no and
 * doesn't decide acceptance.
 */
#include "platform/standin/ServiceRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::AdAction;
using platform::AdType;
using platform::AttributionAdRevenue;
using platform::ProgressionStatus;
using platform::ServiceRules;

const std::string OK;  // an accepted input has no reason
const std::string PART_LENGTH = "Design event id part must be 1 to 32 characters";
// The brackets list characters and aren't a regular expression: read as one, the span from space
// to underscore would also take in ; and /, which the cases below refuse.
const std::string PART_CHARACTER = "Design event id part has a character outside [A-Za-z0-9 -_.()!?]";

TEST(ServiceRulesTest, DesignEventIds) {
    struct Case {
        std::string id;
        std::string reason;
    };
    // Colons split an id into parts, and length is checked per part: 32 characters pass and 33
    // fail. A doubled, leading or trailing colon makes an empty part, so a: has two parts and the
    // second is too short.
    const std::vector<Case> cases = {
        {"LTV:Level:100", OK},
        {"Ad_Impressions:Intervals:10", OK},
        {"a:b:c:d:e", OK},
        {"Hello World (v1.2)-ok_now!?", OK},
        {std::string(32, 'x'), OK},
        {std::string(33, 'x'), PART_LENGTH},
        {"a:b:c:d:e:f", "Design event id must have 1 to 5 parts"},
        {"", PART_LENGTH},
        {"a::b", PART_LENGTH},
        {"a:", PART_LENGTH},
        {":a", PART_LENGTH},
        {"level/1", PART_CHARACTER},
        {"caf\xc3\xa9", PART_CHARACTER},
        {"a;b", PART_CHARACTER},
    };
    for (const auto& c : cases) EXPECT_EQ(ServiceRules::CheckDesignEventId(c.id), c.reason) << c.id;
}

// The first part is required, the second is optional, and the third needs the second. An Undefined
// status is refused even if the parts are good.
TEST(ServiceRulesTest, ProgressionEvents) {
    struct Case {
        ProgressionStatus status;
        std::string p1, p2, p3;
        std::string reason;
    };
    // The longest accepted part; one more p below makes 65 characters and is refused.
    const std::string long64(64, 'p');
    const std::vector<Case> cases = {
        {ProgressionStatus::Start, "level_1", "", "", OK},
        {ProgressionStatus::Complete, "level_1", "completion_time", "12.5", OK},
        {ProgressionStatus::Fail, "world", "level", "", OK},
        {ProgressionStatus::Complete, long64, "", "", OK},
        {ProgressionStatus::Undefined, "level_1", "", "", "Progression status must be Start, Complete or Fail"},
        {ProgressionStatus::Start, "", "", "", "progression01 is required"},
        {ProgressionStatus::Start, "", "level", "", "progression01 is required"},
        {ProgressionStatus::Start, "world", "", "stage", "progression03 given without progression02"},
        {ProgressionStatus::Start, long64 + "p", "", "", "progression01 must be 1 to 64 characters"},
        {ProgressionStatus::Start, "world", "a:b", "", "progression02 has a character outside [A-Za-z0-9 -_.()!?]"},
        {ProgressionStatus::Start, "world", "level", "x/y", "progression03 has a character outside [A-Za-z0-9 -_.()!?]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceRules::CheckProgression(c.status, c.p1, c.p2, c.p3), c.reason) << c.p1 << "|" << c.p2 << "|" << c.p3;
}

TEST(ServiceRulesTest, AdEvents) {
    struct Case {
        AdAction action;
        AdType type;
        std::string sdkName, placement;
        std::string reason;
    };
    // Request, Loaded and AppOpen are valid enumerators that ad events don't accept, so the enum
    // alone doesn't say what may be sent.
    const std::string badAction = "Ad action must be clicked, show, failed_show or reward_received";
    const std::string badType = "Ad type must be video, rewarded_video, playable, interstitial, offer_wall or banner";
    const std::string badName = "Ad SDK name must be lower case without spaces or underscores";
    // Each refused row has a single fault, so the table doesn't fix which reason wins when several
    // apply. A placement of 64 characters passes and one of 65 fails.
    const std::vector<Case> cases = {
        {AdAction::Show, AdType::Interstitial, "ironsource", "Startup", OK},
        {AdAction::Clicked, AdType::RewardedVideo, "ironsource", "", OK},
        {AdAction::FailedShow, AdType::Banner, "admob", std::string(64, 'p'), OK},
        {AdAction::RewardReceived, AdType::OfferWall, "max2", "x", OK},
        {AdAction::Request, AdType::Interstitial, "ironsource", "x", badAction},
        {AdAction::Loaded, AdType::Interstitial, "ironsource", "x", badAction},
        {AdAction::Undefined, AdType::Interstitial, "ironsource", "x", badAction},
        {AdAction::Show, AdType::AppOpen, "ironsource", "x", badType},
        {AdAction::Show, AdType::Undefined, "ironsource", "x", badType},
        {AdAction::Show, AdType::Video, "IronSource", "x", badName},
        {AdAction::Show, AdType::Video, "iron source", "x", badName},
        {AdAction::Show, AdType::Video, "iron_source", "x", badName},
        {AdAction::Show, AdType::Video, "", "x", badName},
        {AdAction::Show, AdType::Video, "ironsource", std::string(65, 'p'), "Ad placement must be at most 64 characters"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceRules::CheckAdEvent(c.action, c.type, c.sdkName, c.placement), c.reason)
            << platform::AdActionName(c.action) << " " << platform::AdTypeName(c.type) << " " << c.sdkName;
}

TEST(ServiceRulesTest, AnalyticsKeys) {
    EXPECT_EQ(ServiceRules::CheckGameKey(std::string(32, 'a')), OK);
    EXPECT_EQ(ServiceRules::CheckGameKey(std::string(31, 'a')), "Game key must be 32 letters or digits");
    // The dash brings the length to 32, so the character is at fault here and not the length.
    EXPECT_EQ(ServiceRules::CheckGameKey(std::string(31, 'a') + "-"), "Game key must be 32 letters or digits");
    EXPECT_EQ(ServiceRules::CheckSecretKey(std::string(40, 'Z')), OK);
    EXPECT_EQ(ServiceRules::CheckSecretKey(std::string(41, 'Z')), "Secret key must be 40 letters or digits");
}

// A token is six lower-case letters or digits. The accented one holds six bytes, two of them for
// the accented letter, so it passes a byte count and fails on its characters alone.
TEST(ServiceRulesTest, EventTokens) {
    for (const char* token : {"abc123", "000000", "zzzzzz"}) EXPECT_EQ(ServiceRules::CheckEventToken(token), OK) << token;
    // The literal is split so that the hex escape ends before "12".
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    for (const char* token : {"", "abc12", "abc1234", "ABC123", "abc-12", "abc 12", "ab\xc3\xa9""12"})
        EXPECT_EQ(ServiceRules::CheckEventToken(token), "Malformed Event Token") << token;
}

TEST(ServiceRulesTest, AppTokens) {
    EXPECT_EQ(ServiceRules::CheckAppToken("abcdef123456"), OK);
    // A missing token has its own reason here, while CheckEventToken calls it malformed.
    EXPECT_EQ(ServiceRules::CheckAppToken(""), "Missing App Token");
    EXPECT_EQ(ServiceRules::CheckAppToken("abcdef12345"), "Malformed App Token");
}

TEST(ServiceRulesTest, Currencies) {
    for (const char* currency : {"USD", "EUR", "JPY"}) EXPECT_EQ(ServiceRules::CheckCurrency(currency), OK) << currency;
    // The form is what counts: three upper-case letters. U5D has the right length and a wrong
    // character; the others vary case, length or a leading space.
    for (const char* currency : {"", "usd", "Usd", "US", "USDD", "U5D", " USD"})
        EXPECT_EQ(ServiceRules::CheckCurrency(currency), "Malformed Currency") << currency;
}

TEST(ServiceRulesTest, AdRevenues) {
    struct Case {
        std::string source;
        double amount;
        std::string currency;
        std::string reason;
    };
    // Zero is an accepted amount. NaN has its own row because ordered comparisons with it are
    // false, so a check of the kind amount < 0 would let it pass.
    const std::vector<Case> cases = {
        {"ironsource_sdk", 0.0042, "USD", OK},
        {"my_own_mediation", 0, "USD", OK},  // unknown sources are accepted
        {"", 0.01, "USD", "Missing Ad Revenue Source"},
        {"ironsource_sdk", -0.01, "USD", "Invalid Ad Revenue Amount"},
        {"ironsource_sdk", std::nan(""), "USD", "Invalid Ad Revenue Amount"},
        {"ironsource_sdk", 0.01, "usd", "Malformed Currency"},
    };
    for (const auto& c : cases) {
        AttributionAdRevenue revenue;
        revenue.source = c.source;
        revenue.amount = c.amount;
        revenue.currency = c.currency;
        EXPECT_EQ(ServiceRules::CheckAdRevenue(revenue), c.reason) << c.source << " " << c.amount << " " << c.currency;
    }
    // Known and accepted are separate questions: my_own_mediation passed CheckAdRevenue above, yet
    // it isn't a known source.
    EXPECT_TRUE(ServiceRules::IsKnownAdRevenueSource("ironsource_sdk"));
    EXPECT_TRUE(ServiceRules::IsKnownAdRevenueSource("publisher_sdk"));
    EXPECT_FALSE(ServiceRules::IsKnownAdRevenueSource("my_own_mediation"));
}

}  // namespace
