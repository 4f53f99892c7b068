#include <gtest/gtest.h>

#include <string>

#include "tests/app/CommandFixture.h"

namespace app {
namespace {

class SoakTest : public testing::CommandFixture {};

// The short form of `make soak`: every strategy, a few seeds, hours of play, each game watched
// for stalls and broken invariants as it plays.
TEST_F(SoakTest, EveryStrategyPlaysHoursWithoutAStallOrABrokenInvariantSlow) {
    testing::CommandResult sim = Tamber({"sim", "--out", (root / "out").string(), "--assets", Assets(), "--strategies",
                                         "greedy,tapper,idle,adwatcher,casual", "--runs", "3", "--hours", "2",
                                         "--quiet", "--strict"});
    EXPECT_EQ(sim.code, 0) << sim.out << sim.err;
    EXPECT_NE(sim.out.find("sim: watch: 0 of 15 games stalled, 0 broke an invariant"), std::string::npos) << sim.out;
}

}  // namespace
}  // namespace app
