/*
 * Runs `tamber sim` and checks the tables, the summary and the page it writes. The tests call it
 * mostly through Sim(), which puts the output in a subfolder of the fixture's root, then read the
 * files back and compare them: between thread counts, with a plain `tamber run`, between two
 * economies, and between one sweep and its parts merged by --report-only. CSV cells are picked by
 * column number, so a changed column order in series.csv or games.csv breaks tests here. Refused
 * or stopped runs must leave the output folder as it was. Percentile() is tested on its own at the
 * end.
 */
#include "app/native/SimCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "tests/app/CommandFixture.h"
#include "app/native/SimTables.h"
#include "engine/Json.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::Lines;

// These files make up the output of a sim that ends well. --report-only starts from the three CSV
// tables and writes the other two again.
constexpr const char* kOutputs[] = {"series.csv", "milestones.csv", "games.csv", "summary.json", "report.html"};

// Binary mode keeps the comparisons byte for byte. A file that cannot be opened reads as empty
// text, so assert the command's exit code before comparing two outputs.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// games.csv without its last column, the machine's wall time, which no two runs share.
std::string GamesWithoutWallTime(const fs::path& dir) {
    std::string out;
    for (const std::string& line : Lines(ReadFile(dir / "games.csv"))) out += line.substr(0, line.rfind(',')) + "\n";
    return out;
}

/// The cells of a CSV row.
std::vector<std::string> Cells(const std::string& row) {
    // Splits at commas and knows no quoting. `a,,c` gives three cells with an empty middle one,
    // but a trailing comma adds no cell: `a,b,` gives two.
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
}

class SimCommandTest : public testing::CommandFixture {
protected:
    /// `tamber sim` with the source tree's assets, quiet, into root/<out>.
    testing::CommandResult Sim(const std::string& out, std::vector<std::string> more) {
        // Two threads unless a case asks for more: ctest runs several cases at once.
        std::vector<std::string> args{"sim", "--assets", Assets(), "--out", (root / out).string(), "--quiet", "--jobs", "2"};
        // The case's own flags go last, so its --jobs follows the default one and is meant to
        // replace it.
        args.insert(args.end(), more.begin(), more.end());
        return Tamber(args);
    }

    /// The shipped record with its floor prices halved, as a patch naming only that table.
    std::string HalvedFloorPatch() {
        std::optional<engine::json::Value> record = engine::json::Parse(ReadFile(fs::path(Assets()) / "GameData.json"));
        // The halved list keeps the order and the number of prices, 1000 and 5000 becoming 500 and
        // 2500, because a patch with too few floor prices is refused.
        engine::json::Value prices = engine::json::Value::MakeArray();
        for (const engine::json::Value& price : record->Find("CostNewFloor")->AsArray())
            prices.Push(engine::json::Value::Number(price.AsNumber() / 2));
        engine::json::Value patch = engine::json::Value::MakeObject();
        patch.Add("CostNewFloor", std::move(prices));
        // The file's stem becomes the economy's name in the summary, so the tests look for
        // `halved-floors`.
        std::string path = (root / "halved-floors.json").string();
        WriteFile(path, engine::json::Dump(patch));
        return path;
    }

    // Dereferences without a check, so call it after the sim has been seen to succeed.
    static engine::json::Value Summary(const fs::path& dir) { return *engine::json::Parse(ReadFile(dir / "summary.json")); }
};

/// The group of one economy and strategy in summary.json.
const engine::json::Value& Group(const engine::json::Value& summary, const std::string& economy, const std::string& strategy) {
    // The result points into summary, which must outlive it. Throwing on a missing group fails the
    // test with the group's name, where a null would crash it.
    for (const engine::json::Value& g : summary.Find("groups")->AsArray())
        if (g.Find("economy")->AsString() == economy && g.Find("strategy")->AsString() == strategy) return g;
    throw std::runtime_error("no group " + economy + "/" + strategy);
}

TEST_F(SimCommandTest, TheTablesAreTheSameWhateverTheNumberOfThreads) {
    std::vector<std::string> games{"--strategies", "greedy,casual,adwatcher", "--runs", "2", "--hours", "0.1", "--dt", "0.05",
                                   "--sample", "30", "--consent", "yes"};
    auto one = games, three = games;
    one.insert(one.end(), {"--jobs", "1"});
    three.insert(three.end(), {"--jobs", "3"});
    ASSERT_EQ(Sim("one", one).code, kExitOk);
    ASSERT_EQ(Sim("three", three).code, kExitOk);
    // Byte equality means that rows and groups may not follow the order in which threads finish.
    for (const char* file : {"series.csv", "milestones.csv", "summary.json", "report.html"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(root / "one" / file), ReadFile(root / "three" / file));
    }
    EXPECT_EQ(GamesWithoutWallTime(root / "one"), GamesWithoutWallTime(root / "three"));
    // Every sample of every game: 6 games, samples at 0, 30, ... 360 s.
    EXPECT_EQ(Lines(ReadFile(root / "one" / "series.csv")).size(), 1u + 6 * 13);
}

TEST_F(SimCommandTest, OneGameEndsAsTamberRunWithTheSameSeedStrategyAndStep) {
    struct Case {
        const char* strategy;
        const char* dt;
        const char* seconds;
        const char* seed;
    };
    const Case cases[] = {{"greedy", "0.016666668", "240", "3"}, {"adwatcher", "0.05", "480", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        // 240 s become 0.0666... h; enough digits have to survive for the sim to get back to 240
        // s, which the time column confirms below.
        std::string hours = engine::json::FormatDouble(std::stod(c.seconds) / 3600);
        std::string out = std::string("sim-") + c.strategy;
        // The range 3-3 picks the one seed that `tamber run` gets below, and a sample step as long
        // as the game leaves just two samples.
        ASSERT_EQ(Sim(out, {"--strategies", c.strategy, "--seeds", std::string(c.seed) + "-" + c.seed, "--hours", hours,
                            "--dt", c.dt, "--sample", c.seconds, "--consent", "yes"})
                      .code,
                  kExitOk);
        // Without this the second case would go on from the first one's stored record instead of
        // starting a new game.
        fs::remove_all(data);
        testing::CommandResult run = Run(c.seconds, {"--dt", c.dt, "--bot", c.strategy, "--seed", c.seed, "--consent", "yes"});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        std::optional<engine::json::Value> status = engine::json::Parse(run.out);
        ASSERT_TRUE(status) << run.out;

        std::vector<std::string> rows = Lines(ReadFile(root / out / "series.csv"));
        ASSERT_EQ(rows.size(), 3u);  // the header, time 0 and the end
        std::vector<std::string> last = Cells(rows.back());
        EXPECT_EQ(last[3], c.seconds);
        EXPECT_EQ(std::stof(last[5]), status->Find("money")->AsFloat());
        EXPECT_EQ(std::stoi(last[7]), status->Find("floorsOwned")->AsNumber());
        const auto& jugglers = status->Find("jugglers")->AsArray();
        for (size_t i = 0; i < 5; i++) EXPECT_EQ(std::stoi(last[8 + i]), jugglers[i].AsNumber()) << "level " << i + 1;
        EXPECT_EQ(std::stoi(last[13]), status->Find("merges")->AsNumber());
        EXPECT_EQ(std::stoi(last[14]), status->Find("styleIndex")->AsNumber());
        EXPECT_EQ(std::stoi(last[15]), status->Find("incomeIndex")->AsNumber());
        EXPECT_EQ(std::stoi(last[16]), status->Find("interstitialsShown")->AsNumber());
        EXPECT_EQ(std::stoi(last[17]), status->Find("rewardedShown")->AsNumber());
        EXPECT_GT(std::stof(last[5]) + std::stof(last[7]), 1.0f);  // the game was played, not only booted
    }
}

TEST_F(SimCommandTest, HalvedFloorPricesAgainstTheShippedTableReachFloorsEarlier) {
    std::string patch = HalvedFloorPatch();
    // 0.25 h are the 900 s that the checks below use as the last sample and as the longest
    // possible wait.
    testing::CommandResult result =
        Sim("out", {"--economy", patch, "--baseline", Assets() + "/GameData.json", "--strategies", "greedy,adwatcher,idle",
                    "--runs", "2", "--hours", "0.25", "--dt", "0.05", "--consent", "yes"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    for (const char* file : kOutputs) EXPECT_TRUE(fs::is_regular_file(root / "out" / file)) << file;
    engine::json::Value summary = Summary(root / "out");
    EXPECT_EQ(summary.Find("baseline")->AsString(), "GameData");
    const auto& shipped = *Group(summary, "GameData", "greedy").Find("milestones");
    const auto& halved = *Group(summary, "halved-floors", "greedy").Find("milestones");
    // A milestone that was not reached is absent from the summary, like the idle player's second
    // floor below, so both must be found before they are read.
    ASSERT_TRUE(shipped.Find("floor 2") && halved.Find("floor 2")) << engine::json::Dump(summary);
    EXPECT_LT(halved.Find("floor 2")->Find("median")->AsNumber(), shipped.Find("floor 2")->Find("median")->AsNumber());
    // The idle player buys nothing: its wait is the whole game, and it owns one floor.
    EXPECT_EQ(Group(summary, "GameData", "idle").Find("longestWait")->Find("median")->AsNumber(), 900);
    EXPECT_EQ(Group(summary, "GameData", "idle").Find("milestones")->Find("floor 2"), nullptr);
    // The ad watcher takes every rewarded offer; the greedy player one in a while.
    auto rewarded = [&](const std::string& strategy) {
        // Adds up the final sample of both seeds: 900 s is the last row of a game and column 17
        // its count of rewarded ads so far. The comma after the strategy makes the prefix match
        // the whole cell.
        int shown = 0;
        for (const std::string& row : Lines(ReadFile(root / "out" / "series.csv")))
            if (row.rfind("GameData," + strategy + ",", 0) == 0 && Cells(row)[3] == "900") shown += std::stoi(Cells(row)[17]);
        return shown;
    };
    EXPECT_GT(rewarded("adwatcher"), rewarded("greedy"));
    // The page carries the data it draws.
    EXPECT_NE(ReadFile(root / "out" / "report.html").find("\"halved-floors\""), std::string::npos);
}

TEST_F(SimCommandTest, TablesMergedFromSeveralRunsRebuildTheSameOutputsAsOneRun) {
    std::vector<std::string> games{"--strategies", "greedy,tapper", "--hours", "0.05", "--dt", "0.1", "--sample", "30"};
    auto part = [&](const std::string& out, const std::string& seeds) {
        auto args = games;
        args.insert(args.end(), {"--seeds", seeds});
        ASSERT_EQ(Sim(out, args).code, kExitOk);
    };
    part("whole", "1-3");
    // Part a holds the last seed and is put first in the merged tables, so the rebuild has to sort
    // the rows back into the order of one run.
    part("a", "3-3");
    part("b", "1-2");
    // Parts concatenated in any order, as a sweep gathers them.
    fs::create_directories(root / "merged");
    for (const char* file : {"series.csv", "milestones.csv", "games.csv"}) {
        std::string a = ReadFile(root / "a" / file), b = ReadFile(root / "b" / file);
        WriteFile(root / "merged" / file, a + b.substr(b.find('\n') + 1));
    }
    testing::CommandResult rebuilt = Tamber({"sim", "--report-only", (root / "merged").string()});
    ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
    for (const char* file : {"series.csv", "milestones.csv", "summary.json", "report.html"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(root / "merged" / file), ReadFile(root / "whole" / file));
    }
    EXPECT_EQ(GamesWithoutWallTime(root / "merged"), GamesWithoutWallTime(root / "whole"));

    // Games of another length cannot share the percentiles over time.
    part("longer", "4-4");
    {
        std::string longer = ReadFile(root / "longer" / "games.csv");
        fs::create_directories(root / "mixed");
        // Built in a copy, as the last check still needs the merged folder in its good state. No
        // series rows come along for seed 4, so the length in games.csv alone has to cause the
        // refusal.
        fs::copy(root / "merged", root / "mixed", fs::copy_options::recursive);
        std::string row = longer.substr(longer.find('\n') + 1);
        // 0.05 h become 0.1 h: the seconds column of that row.
        std::vector<std::string> cells = Cells(row.substr(0, row.find('\n')));
        cells[4] = "360";
        std::string changed;
        for (const std::string& cell : cells) changed += (changed.empty() ? "" : ",") + cell;
        WriteFile(root / "mixed" / "games.csv", ReadFile(root / "merged" / "games.csv") + changed + "\n");
        testing::CommandResult mixed = Tamber({"sim", "--report-only", (root / "mixed").string()});
        EXPECT_EQ(mixed.code, kExitFailure);
        EXPECT_NE(mixed.err.find("another length"), std::string::npos) << mixed.err;
    }

    // A game listed twice (a part merged twice) is refused, and nothing is rewritten.
    std::string games2 = ReadFile(root / "merged" / "games.csv");
    // The header is left out of the second half, so it is the repeated games that are refused and
    // not a stray header row.
    WriteFile(root / "merged" / "games.csv", games2 + games2.substr(games2.find('\n') + 1));
    std::string summaryBefore = ReadFile(root / "merged" / "summary.json");
    testing::CommandResult twice = Tamber({"sim", "--report-only", (root / "merged").string()});
    EXPECT_EQ(twice.code, kExitFailure);
    EXPECT_NE(twice.err.find("listed twice"), std::string::npos) << twice.err;
    EXPECT_EQ(ReadFile(root / "merged" / "summary.json"), summaryBefore);
}

TEST_F(SimCommandTest, BadInputIsRefusedWithOneLineAndNothingWritten) {
    WriteFile(root / "not-json.json", "CostNewFloor = 3");
    WriteFile(root / "array.json", "[1, 2, 3]");
    WriteFile(root / "empty.json", "{}");
    // One letter too many: an unknown field has to be refused by name, as ignoring it would leave
    // the shipped prices in play unnoticed.
    WriteFile(root / "typo.json", R"({"CostNewFloors": [1, 2]})");
    WriteFile(root / "short-floors.json", R"({"CostNewFloor": [1000, 5000, 6000]})");
    WriteFile(root / "empty-merge.json", R"({"CostMerge": []})");
    WriteFile(root / "wrong-type.json", R"({"CostMerge": "cheap"})");
    WriteFile(root / "file", "a file where a folder is wanted");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const std::string shortGame = "--hours=0.01";
    // Trouble with an economy file, even its absence, exits with kExitFailure; a bad flag value
    // exits with kExitUsage.
    const Case cases[] = {
        {{"--economy", (root / "missing.json").string()}, kExitFailure, "cannot read the economy file"},
        {{"--economy", (root / "not-json.json").string()}, kExitFailure, "is not a record"},
        {{"--economy", (root / "array.json").string()}, kExitFailure, "is not a record"},
        {{"--economy", (root / "empty.json").string()}, kExitFailure, "names no field"},
        {{"--baseline", (root / "typo.json").string()}, kExitFailure, "'CostNewFloors' is not a field"},
        {{"--economy", (root / "short-floors.json").string()}, kExitFailure, "CostNewFloor has 3 prices"},
        {{"--economy", (root / "empty-merge.json").string()}, kExitFailure, "too short for play"},
        {{"--economy", (root / "wrong-type.json").string()}, kExitFailure, "CostMerge"},
        {{"--strategies", "greedy,speedrunner"}, kExitUsage, "unknown strategy 'speedrunner'"},
        {{"--strategies", "greedy,greedy"}, kExitUsage, "twice"},
        {{"--runs", "0"}, kExitUsage, "--runs must be 1 or more"},
        {{"--runs", "2", "--seeds", "1-2"}, kExitUsage, "give one"},
        {{"--seeds", "5-2"}, kExitUsage, "ends before it begins"},
        {{"--dt", "1"}, kExitUsage, "the longest frame the game plays whole"},
        {{"--hours", "0"}, kExitUsage, "above 0"},
        {{"--ads", "nosuch"}, kExitUsage, "no ad profile"},
        {{"--consent", "maybe"}, kExitUsage, "--consent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = c.args;
        // The --hours case brings its own value, and a second --hours after it could hide the 0.
        if (c.args[0] != "--hours") args.push_back(shortGame);
        testing::CommandResult result = Sim("out", args);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
        EXPECT_FALSE(fs::exists(root / "out")) << "nothing is written for a refused run";
    }
    testing::CommandResult unwritable =
        Tamber({"sim", "--assets", Assets(), "--out", (root / "file" / "out").string(), "--hours", "0.01", "--runs", "1"});
    EXPECT_EQ(unwritable.code, kExitFailure);
    EXPECT_NE(unwritable.err.find("cannot create the output folder"), std::string::npos) << unwritable.err;
}

TEST_F(SimCommandTest, AStopRequestWritesNothing) {
    fs::create_directories(root / "out");
    WriteFile(root / "out" / "summary.json", "{\"earlier\":true}");
    // Sim() passes no stop check, hence the direct call. This one says yes from the first time it
    // is asked, so the games are cut short and there is no full set of tables to write.
    testing::CommandResult result = Tamber(
        {"sim", "--assets", Assets(), "--out", (root / "out").string(), "--hours", "1", "--runs", "2", "--quiet"},
        [] { return true; });
    EXPECT_EQ(result.code, kExitFailure);
    EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
    // The folder keeps what an earlier run left there.
    EXPECT_EQ(ReadFile(root / "out" / "summary.json"), "{\"earlier\":true}");
    EXPECT_FALSE(fs::exists(root / "out" / "series.csv"));
}

TEST(SimTablesTest, PercentilesCountGamesThatNeverGotThereAsNever) {
    constexpr double never = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        double p;
        double expected;
    };
    // A percentile sits at place p * (n - 1) of the sorted values and is interpolated between
    // neighbours: {1, 2, 3, 4} at 0.5 is place 1.5, giving 2.5, and {10, 20} at 0.1 gives 11. {1,
    // 2, never} at 0.9 is place 1.8, between 2 and never, so never. At 0.5 the same list lands on
    // 2 exactly, where a plain 2 + 0 * (never - 2) would be NaN. An empty list gives never.
    const Case cases[] = {
        {{3, 1, 2}, 0.5, 2},          {{1, 2, 3, 4}, 0.5, 2.5},  {{10, 20}, 0.1, 11},
        {{5}, 0.9, 5},                {{1, 2, never}, 0.5, 2},   {{1, never, never}, 0.5, never},
        {{1, 2, 3, never}, 0.5, 2.5}, {{1, 2, never}, 0.9, never}, {{}, 0.5, never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values) + " at " + std::to_string(c.p));
        EXPECT_EQ(Percentile(c.values, c.p), c.expected);
    }
}

}  // namespace
}  // namespace app
