/*
 * Checks the mapping between C++ records and JSON text. Each record type supplies a field list;
 * ToJson walks it to write text, and Overwrite parses text and stores the named fields into a
 * record that already holds values. Reading is all or nothing: on bad text or a wrong type the
 * target keeps its old contents and an error names the place. ToValue and FromValue do the same
 * mapping for types that are not records, through a parsed value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/JsonRecord.h"

namespace engine::json {
namespace {

// Stored as its underlying integer, so Tiger appears in the text as 2 and a name such as "Tiger"
// is rejected.
enum class Skin : int32_t { Normal = 0, Tiger = 2 };

// Spelled-out field list.
struct Floor {
    // Not empty by default, which lets the tests tell a list that was replaced from one that was
    // added to or left alone.
    std::vector<int32_t> JuggleTypeCounts{1, 0, 0, 0, 0};
    std::vector<float> CostAddJuggle;
    int32_t AddJuggleIndex = 7;
    // Pairs each JSON key with a member. The order of the tuple is the order of the keys in the
    // text.
    static constexpr auto JsonFields() {
        return std::make_tuple(Field("JuggleTypeCounts", &Floor::JuggleTypeCounts),
                               Field("CostAddJuggle", &Floor::CostAddJuggle),
                               Field("AddJuggleIndex", &Floor::AddJuggleIndex));
    }
    // Compares all members, so one comparison of whole records also catches a change to a field
    // the test didn't name.
    bool operator==(const Floor&) const = default;
};

struct Tuning {
    double cooldown = 2.5;
    std::string label = "base";
    ENGINE_JSON_FIELDS(Tuning, cooldown, label)
    bool operator==(const Tuning&) const = default;
};

// Field list from the macro.
struct Game {
    float totalMoney = 10;
    int32_t styleIndex = 1;
    uint32_t plays = 0;
    int64_t ticks = 0;
    bool skinTiger = false;
    Skin BallTypeEnum = Skin::Normal;
    // vector<bool> packs its elements as bits and gives no real bool references, so it is covered
    // apart from the other lists.
    std::vector<bool> JuggleTypeBools{false, false, false, false, false};
    std::vector<float> CostMerge{1, 2, 3, 4, 5};
    Tuning tuning;
    std::vector<Floor> floors{Floor{}, Floor{}};
    ENGINE_JSON_FIELDS(Game, totalMoney, styleIndex, plays, ticks, skinTiger, BallTypeEnum, JuggleTypeBools,
                       CostMerge, tuning, floors)
    bool operator==(const Game&) const = default;
};

// Every field here differs from its default, down to those of the nested records, so a field that
// a round trip fails to restore shows up as a difference.
Game Played() {
    Game g;
    // Expected in the text as 6666.6665, the short form that reads back to the same float, and not
    // with the extra digits of the value widened to double.
    g.totalMoney = 6666.6665f;
    g.styleIndex = -3;
    // Above INT32_MAX, so it comes through only if handled as unsigned.
    g.plays = 4000000000u;
    // This is 2^53 + 1, which a double can't hold. It would change if integers passed through
    // floating point on the way.
    g.ticks = 9007199254740993;
    g.skinTiger = true;
    g.BallTypeEnum = Skin::Tiger;
    g.JuggleTypeBools = {true, false, true};
    g.CostMerge = {0.1f, 3.73f};
    g.tuning = {0.25, "q\"uote"};
    g.floors = {Floor{{2, 1}, {3, 13, 58}, 2}};
    return g;
}

TEST(JsonRecordTest, ToJsonIsCompactInDeclarationOrder) {
    EXPECT_EQ(
        ToJson(Played()),
        R"({"totalMoney":6666.6665,"styleIndex":-3,"plays":4000000000,"ticks":9007199254740993,)"
        R"("skinTiger":true,"BallTypeEnum":2,"JuggleTypeBools":[true,false,true],"CostMerge":[0.1,3.73],)"
        R"("tuning":{"cooldown":0.25,"label":"q\"uote"},)"
        R"("floors":[{"JuggleTypeCounts":[2,1],"CostAddJuggle":[3,13,58],"AddJuggleIndex":2}]})");
}

TEST(JsonRecordTest, RoundTripRestoresEveryField) {
    Game back;
    std::string error;
    ASSERT_TRUE(Overwrite(ToJson(Played()), back, &error)) << error;
    EXPECT_EQ(back, Played());
}

TEST(JsonRecordTest, RandomFloatsSurviveTheRecord) {
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Game g;
    g.CostMerge.clear();
    while (g.CostMerge.size() < 20000) {
        uint32_t bits = static_cast<uint32_t>(random());
        float f;
        // Copying raw bits reaches every exponent, tiny subnormals and negative zero, which
        // drawing from a numeric range would hardly touch.
        std::memcpy(&f, &bits, sizeof f);
        // JSON has no form for NaN or infinity, so those patterns are dropped and the loop draws
        // again until the list is full.
        if (std::isfinite(f)) g.CostMerge.push_back(f);
    }
    Game back;
    ASSERT_TRUE(Overwrite(ToJson(g), back));
    ASSERT_EQ(back.CostMerge.size(), g.CostMerge.size());
    // Compares bits because == treats 0 and -0 as equal and would hide a lost sign. The size check
    // before it keeps the read within both lists.
    EXPECT_EQ(std::memcmp(back.CostMerge.data(), g.CostMerge.data(), g.CostMerge.size() * sizeof(float)), 0);
}

TEST(JsonRecordTest, OverwriteReplacesOnlyTheNamedFields) {
    Game g = Played();
    // Covers a partial update in one text: an unknown key with a nested value is skipped, a nested
    // record is merged field by field, and lists are replaced.
    ASSERT_TRUE(Overwrite(
        R"({"styleIndex":4,"CostMerge":[9,8,7],"unknown":{"x":[1]},"tuning":{"label":"new"},)"
        R"("floors":[{"AddJuggleIndex":3},{"JuggleTypeCounts":[]}],"skinTiger":true,"skinTiger":false})",
        g));
    Game expected = Played();
    expected.styleIndex = 4;
    expected.CostMerge = {9, 8, 7};        // whole list, its length included
    expected.tuning.label = "new";         // cooldown kept
    expected.floors = {Floor{}, Floor{}};  // elements start from a default element
    // The other fields of this floor are defaults: its JuggleTypeCounts is {1,0,0,0,0}, not the
    // {2,1} that the old first floor held.
    expected.floors[0].AddJuggleIndex = 3;
    expected.floors[1].JuggleTypeCounts.clear();
    expected.skinTiger = false;  // the last duplicate wins
    EXPECT_EQ(g, expected);
}

TEST(JsonRecordTest, IntegersAcceptWholeNumbersInRange) {
    struct Case {
        const char* text;
        int32_t styleIndex;
        uint32_t plays;
        int64_t ticks;
    };
    // What counts is the value, not the spelling: 3.0 and 1e2 are whole, so they are accepted as 3
    // and 100. The range ends are included, and a field the text leaves out keeps its default,
    // such as styleIndex 1 in the last case.
    const Case cases[] = {
        {R"({"styleIndex":3.0,"plays":1e2,"ticks":-0})", 3, 100, 0},
        {R"({"styleIndex":-2147483648,"plays":4294967295,"ticks":9223372036854775807})", INT32_MIN,
         UINT32_MAX, INT64_MAX},
        {R"({"styleIndex":2147483647,"plays":0,"ticks":-9223372036854775808})", INT32_MAX, 0, INT64_MIN},
        {R"({"ticks":-9.2e18})", 1, 0, -9200000000000000000},
    };
    for (const Case& c : cases) {
        Game g;
        std::string error;
        ASSERT_TRUE(Overwrite(c.text, g, &error)) << c.text << " -> " << error;
        EXPECT_EQ(g.styleIndex, c.styleIndex) << c.text;
        EXPECT_EQ(g.plays, c.plays) << c.text;
        EXPECT_EQ(g.ticks, c.ticks) << c.text;
    }
}

TEST(JsonRecordTest, BadTextOrWrongTypeLeavesTheRecordUnchanged) {
    struct Case {
        const char* text;
        // Holds the path to the offending value, then the reason. Limits are those of the field's
        // type: 1e39 fits a double but not a float, and 1e10 is whole but too big for int32_t.
        // Syntax errors give a zero-based byte offset instead: the unclosed text is 30 bytes long,
        // so byte 30 is its end.
        const char* error;
    };
    // Each case names a valid field first, so a half-applied overwrite would show.
    const Case cases[] = {
        {R"({"styleIndex":9,"totalMoney":"5"})", "totalMoney: expected a number"},
        {R"({"styleIndex":9,"totalMoney":null})", "totalMoney: expected a number"},
        {R"({"styleIndex":9,"totalMoney":1e39})", "totalMoney: number out of range"},
        {R"({"totalMoney":9,"styleIndex":1.5})", "styleIndex: expected an integer, got a fraction"},
        {R"({"totalMoney":9,"styleIndex":2147483648})", "styleIndex: integer out of range"},
        {R"({"totalMoney":9,"styleIndex":1e10})", "styleIndex: integer out of range"},
        {R"({"totalMoney":9,"plays":-1})", "plays: integer out of range"},
        {R"({"totalMoney":9,"ticks":9223372036854775808})", "ticks: integer out of range"},
        {R"({"totalMoney":9,"skinTiger":1})", "skinTiger: expected true or false"},
        {R"({"totalMoney":9,"BallTypeEnum":"Tiger"})", "BallTypeEnum: expected an integer"},
        {R"({"totalMoney":9,"JuggleTypeBools":[true,0]})", "JuggleTypeBools[1]: expected true or false"},
        {R"({"totalMoney":9,"CostMerge":{}})", "CostMerge: expected an array"},
        {R"({"totalMoney":9,"tuning":[]})", "tuning: expected an object"},
        {R"({"totalMoney":9,"tuning":{"label":5}})", "tuning.label: expected a string"},
        {R"({"totalMoney":9,"floors":[{},{"AddJuggleIndex":"x"}]})",
         "floors[1].AddJuggleIndex: expected an integer"},
        {R"({"totalMoney":9,"floors":[{"JuggleTypeCounts":[1,0.5]}]})",
         "floors[0].JuggleTypeCounts[1]: expected an integer, got a fraction"},
        {"[1,2]", "expected an object"},
        {R"({"totalMoney":9,"styleIndex":4)", "JSON error at byte 30: expected ',' or '}'"},
        {"", "JSON error at byte 0: unexpected end of text"},
    };
    for (const Case& c : cases) {
        // Starts from the played record, whose values differ from the 9 that each object names
        // first, so a partial write can't go unnoticed.
        Game g = Played();
        std::string error;
        EXPECT_FALSE(Overwrite(c.text, g, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(g, Played()) << c.text;
    }
}

TEST(JsonRecordTest, ValueLevelMappingForLooseTypes) {
    std::vector<std::vector<int32_t>> grid{{1, 2}, {}};
    EXPECT_EQ(Dump(ToValue(grid)), "[[1,2],[]]");
    std::vector<std::vector<int32_t>> back;
    // The result of Parse is dereferenced unchecked, which is fine here because the literal is
    // valid JSON.
    ASSERT_TRUE(FromValue(*Parse("[[3],[4,5]]"), back));
    EXPECT_EQ(back, (std::vector<std::vector<int32_t>>{{3}, {4, 5}}));
    std::string error;
    EXPECT_FALSE(FromValue(*Parse("[[3],[4,\"5\"]]"), back, &error));
    // With no field name at the top, the path begins with the indexes: second row, second element.
    EXPECT_EQ(error, "[1][1]: expected an integer");
    // The failing text has the same leading values, so a half-finished write would show as a
    // second row of just {4}.
    EXPECT_EQ(back, (std::vector<std::vector<int32_t>>{{3}, {4, 5}}));
}

}  // namespace
}  // namespace engine::json
