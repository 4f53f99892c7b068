/*
 * Feeds spec texts to ParseVary and ParseTarget and checks what comes back: a list of labelled
 * JSON patches from the first, a list of milestones with times in seconds from the second. Refused
 * input must throw, and for ParseVary the message must also hold a given fragment.
 */
#include "app/native/SimEconomy.h"

#include <gtest/gtest.h>

#include "app/native/CommandLine.h"

namespace app {
namespace {

TEST(SimEconomyTest, VarySpecsGiveOneVariantPerValueInOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> labels;
        const char* patch;  ///< of the first variant
    };
    // A range includes both ends and steps evenly: x0.5..x1.5:5 steps by (1.5 - 0.5) / (5 - 1) =
    // 0.25. A leading x puts the number under "scale"; a plain number stands at the path itself,
    // where a dot opens a nested object. Listed values keep their written order, even falling as
    // in x2,x1.
    const Case cases[] = {
        {"CostNewFloor=x0.5..x1.5:5",
         {"CostNewFloor=x0.5", "CostNewFloor=x0.75", "CostNewFloor=x1", "CostNewFloor=x1.25", "CostNewFloor=x1.5"},
         R"({"scale":{"CostNewFloor":0.5}})"},
        {"remote.int_interval=40,70,100",
         {"remote.int_interval=40", "remote.int_interval=70", "remote.int_interval=100"},
         R"({"remote":{"int_interval":40}})"},
        {"bonus.normalFillTimeInSeconds=600..1000:3",
         {"bonus.normalFillTimeInSeconds=600", "bonus.normalFillTimeInSeconds=800", "bonus.normalFillTimeInSeconds=1000"},
         R"({"bonus":{"normalFillTimeInSeconds":600}})"},
        {"IncomeEarnMultiplier=0.05,0.2", {"IncomeEarnMultiplier=0.05", "IncomeEarnMultiplier=0.2"},
         R"({"IncomeEarnMultiplier":0.05})"},
        {"CostAddJuggle=x2,x1", {"CostAddJuggle=x2", "CostAddJuggle=x1"}, R"({"scale":{"CostAddJuggle":2}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<SimVariant> variants = ParseVary(c.text);
        std::vector<std::string> labels;
        for (const SimVariant& v : variants) labels.push_back(v.label);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(engine::json::Dump(variants.front().patch), c.patch);
    }
}

TEST(SimEconomyTest, VarySpecsThatDoNotReadAreRefusedNamingWhy) {
    // The second text is only a fragment of the message, so the rest of the wording can change
    // freely.
    const std::pair<const char*, const char*> cases[] = {
        {"CostNewFloor", "needs PATH=SPEC"},
        {"CostNewFloor=x1..x2", "needs its count"},
        {"CostNewFloor=x1..x2:1", "from 2 to 999"},
        {"CostNewFloor=x1,2", "mix of factors"},
        {"CostNewFloor=x-1", "below 0"},
        {"CostNewFloor=xabc", "not a number"},
        {"CostNewFloor=x1,x1", "twice"},
        {"remote.int_intervals=1,2", "is no table"},
    };
    for (const auto& [text, says] : cases) {
        SCOPED_TRACE(text);
        try {
            ParseVary(text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }
}

TEST(SimEconomyTest, TargetsReadInSecondsMinutesAndHours) {
    // Commas and line ends both separate targets, and the blank last line adds none. Times come
    // out in seconds: 20 min is 20 * 60 = 1200.
    std::vector<SimTarget> target = ParseTarget("floor 5 by 20 min, floor 10 by 1 h\nmerge by 45 s\n\n", "t.txt");
    ASSERT_EQ(target.size(), 3u);
    EXPECT_EQ(target[0].milestone, "floor 5");
    EXPECT_EQ(target[0].by, 1200);
    EXPECT_EQ(target[1].by, 3600);
    EXPECT_EQ(target[2].milestone, "merge");
    EXPECT_EQ(target[2].by, 45);
    // The empty text is refused too: a target must hold at least one entry.
    for (const char* bad : {"floor 5 in 20 min", "floor 5 by 20 days", "floor 5 by soon min", "", "floor 5 by 2 h extra"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseTarget(bad, "t.txt"), std::runtime_error);
    }
}

}  // namespace
}  // namespace app
