/*
 * Plays whole `tamber sim` runs and checks the tables, summary and page they write, then tests the
 * table, statistics and page code on small hand-made input. The command cases write into a folder
 * under the test's root through Sim() and read the results back as text, CSV cells or JSON. Games
 * are repeatable for a given seed, strategy and step, so whole files and final rows are compared
 * exactly, without tolerances. The SimTables cases play nothing: HandMade builds results that pass
 * through the CSV writers, SimTables::Read and Summary. CSV columns are addressed by position, so
 * moving a column means changing the indices here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "app/native/SimCommand.h"
#include "app/native/SimReport.h"
#include "app/native/SimTables.h"
#include "engine/Json.h"
#include "tests/app/CommandFixture.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::Lines;

// Complete list for checking that a run left each file behind; comparisons of content use kTables.
constexpr const char* kOutputs[] = {"series.csv", "milestones.csv", "games.csv",   "sessions.csv",
                                    "setup.json", "summary.json",   "report.html", "run.json"};
/// Every output that is the same on any machine: all but run.json.
constexpr const char* kTables[] = {"series.csv", "milestones.csv", "games.csv",  "sessions.csv",
                                   "setup.json", "summary.json",   "report.html"};

// A file that cannot be opened reads as an empty string, so an equality between two files means
// something only once the command's exit code has been checked.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The folder must exist already; a failed write is not reported here.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

/// The cells of a CSV row.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    // getline yields nothing after a final comma, so "a,b," would give two cells; this adds the
    // empty third. Quotes are not interpreted: a quoted cell with a comma in it is split.
    if (!row.empty() && row.back() == ',') cells.emplace_back();
    return cells;
}

class SimCommandTest : public testing::CommandFixture {
protected:
    /// `tamber sim` with the source tree's assets, quiet, into root/<out>.
    testing::CommandResult Sim(const std::string& out, std::vector<std::string> more) {
        // Two threads unless a case asks for more: ctest runs several cases at once.
        std::vector<std::string> args{"sim",     "--assets", Assets(), "--out", (root / out).string(),
                                      "--quiet", "--jobs",   "2"};
        // The case's own options go last, so a --jobs among them follows the default of 2.
        args.insert(args.end(), more.begin(), more.end());
        return Tamber(args);
    }

    /// The shipped record with its floor prices halved, as a patch naming only that table.
    std::string HalvedFloorPatch() {
        std::optional<engine::json::Value> record =
            engine::json::Parse(ReadFile(fs::path(Assets()) / "GameData.json"));
        engine::json::Value prices = engine::json::Value::MakeArray();
        for (const engine::json::Value& price : record->Find("CostNewFloor")->AsArray())
            prices.Push(engine::json::Value::Number(price.AsNumber() / 2));
        engine::json::Value patch = engine::json::Value::MakeObject();
        // The patch holds this one table, so all other values still come from the shipped record
        // and a difference in results is due to floor prices.
        patch.Add("CostNewFloor", std::move(prices));
        // The file name without its extension becomes the economy's name in the tables:
        // "halved-floors" here, as "GameData" for the shipped record.
        std::string path = (root / "halved-floors.json").string();
        WriteFile(path, engine::json::Dump(patch));
        return path;
    }

    // Dereferences the parse result unchecked, so call it only after a run that wrote its summary.
    static engine::json::Value Summary(const fs::path& dir) {
        return *engine::json::Parse(ReadFile(dir / "summary.json"));
    }
};

/// The group of one economy and strategy in summary.json.
const engine::json::Value& Group(const engine::json::Value& summary, const std::string& economy,
                                 const std::string& strategy) {
    // The result refers into `summary`, which must be a variable that outlives it. Throwing for an
    // unknown pair lets callers chain Find on the result; gtest reports the exception as a failure
    // of the case.
    for (const engine::json::Value& g : summary.Find("groups")->AsArray())
        if (g.Find("economy")->AsString() == economy && g.Find("strategy")->AsString() == strategy) return g;
    throw std::runtime_error("no group " + economy + "/" + strategy);
}

TEST_F(SimCommandTest, TheTablesAreTheSameWhateverTheNumberOfThreads) {
    // Three strategies with two runs each make six games, enough to give three threads work at the
    // same time. Both runs get this same list and differ in --jobs alone.
    std::vector<std::string> games{"--strategies", "greedy,casual,adwatcher",
                                   "--runs",       "2",
                                   "--hours",      "0.1",
                                   "--dt",         "0.05",
                                   "--sample",     "30",
                                   "--consent",    "yes"};
    auto one = games, three = games;
    one.insert(one.end(), {"--jobs", "1"});
    three.insert(three.end(), {"--jobs", "3"});
    ASSERT_EQ(Sim("one", one).code, kExitOk);
    ASSERT_EQ(Sim("three", three).code, kExitOk);
    for (const char* file : kTables) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(root / "one" / file), ReadFile(root / "three" / file));
    }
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
    // Two strategies with different steps, lengths and seeds, so that agreement does not hang on
    // one particular step.
    const Case cases[] = {{"greedy", "0.016666668", "240", "3"}, {"adwatcher", "0.05", "480", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        // `sim` takes hours where `run` takes seconds, and 240 s is 0.0666... h. std::to_string
        // would cut that to 0.066667, which is 240.0012 s and no longer the same game length.
        std::string hours = engine::json::FormatDouble(std::stod(c.seconds) / 3600);
        std::string out = std::string("sim-") + c.strategy;
        // A range such as "3-3" picks exactly one seed, and a sampling interval as long as the
        // game leaves just the samples at its start and its end.
        ASSERT_EQ(Sim(out, {"--strategies", c.strategy, "--seeds", std::string(c.seed) + "-" + c.seed,
                            "--hours", hours, "--dt", c.dt, "--sample", c.seconds, "--consent", "yes"})
                      .code,
                  kExitOk);
        // `run` carries on from what the data folder holds, so the folder is removed to let each
        // case begin from a new game, as `sim` does.
        fs::remove_all(data);
        testing::CommandResult run =
            Run(c.seconds, {"--dt", c.dt, "--bot", c.strategy, "--seed", c.seed, "--consent", "yes"});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        std::optional<engine::json::Value> status = engine::json::Parse(run.out);
        ASSERT_TRUE(status) << run.out;

        std::vector<std::string> rows = Lines(ReadFile(root / out / "series.csv"));
        ASSERT_EQ(rows.size(), 3u);  // the header, time 0 and the end
        std::vector<std::string> last = Cells(rows.back());
        EXPECT_EQ(last[3], c.seconds);
        // Both numbers are read as float, so two spellings of the same float count as equal.
        EXPECT_EQ(std::stof(last[6]), status->Find("money")->AsFloat());
        EXPECT_EQ(std::stoi(last[10]), status->Find("floor")->AsNumber());
        EXPECT_EQ(std::stoi(last[11]), status->Find("floorsOwned")->AsNumber());
        // The status lists the jugglers by level; the table spreads the same five counts over
        // columns 12 to 16.
        const auto& jugglers = status->Find("jugglers")->AsArray();
        for (size_t i = 0; i < 5; i++)
            EXPECT_EQ(std::stoi(last[12 + i]), jugglers[i].AsNumber()) << "level " << i + 1;
        EXPECT_EQ(std::stoi(last[17]), status->Find("merges")->AsNumber());
        EXPECT_EQ(std::stoi(last[18]), status->Find("styleIndex")->AsNumber());
        EXPECT_EQ(std::stoi(last[19]), status->Find("incomeIndex")->AsNumber());
        EXPECT_EQ(std::stoi(last[20]), status->Find("interstitialsShown")->AsNumber());
        EXPECT_EQ(std::stoi(last[21]), status->Find("rewardedShown")->AsNumber());
        EXPECT_EQ(std::stoi(last[22]), status->Find("bannerShown")->AsNumber());
        // A new game has no money and one floor, which adds up to exactly 1. Any money held at the
        // end, or a second floor, lifts the sum above that.
        EXPECT_GT(std::stof(last[6]) + std::stof(last[11]), 1.0f);  // the game was played, not only booted
        // Money earned is at least the money held: purchases are not subtracted from it.
        EXPECT_GE(std::stod(last[7]), std::stod(last[6]));
    }
}

TEST_F(SimCommandTest, HalvedFloorPricesAgainstTheShippedTableReachFloorsEarlier) {
    std::string patch = HalvedFloorPatch();
    testing::CommandResult result = Sim("out", {"--economy", patch, "--baseline", Assets() + "/GameData.json",
                                                "--strategies", "greedy,adwatcher,idle", "--runs", "2",
                                                "--hours", "0.25", "--dt", "0.05", "--consent", "yes"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    for (const char* file : kOutputs) EXPECT_TRUE(fs::is_regular_file(root / "out" / file)) << file;
    engine::json::Value summary = Summary(root / "out");
    EXPECT_EQ(summary.Find("baseline")->AsString(), "GameData");
    const auto& shipped = *Group(summary, "GameData", "greedy").Find("milestones");
    const auto& halved = *Group(summary, "halved-floors", "greedy").Find("milestones");
    // Find returns null for a floor that no game reached, so both are checked before their medians
    // are read.
    ASSERT_TRUE(shipped.Find("floor 2") && halved.Find("floor 2")) << engine::json::Dump(summary);
    EXPECT_LT(halved.Find("floor 2")->Find("median")->AsNumber(),
              shipped.Find("floor 2")->Find("median")->AsNumber());
    // The idle player buys nothing: its wait is the whole game, and it owns one floor.
    EXPECT_EQ(Group(summary, "GameData", "idle").Find("longestWait")->Find("median")->AsNumber(), 900);
    // A milestone that was not reached is absent from the summary instead of being listed with a
    // zero.
    EXPECT_EQ(Group(summary, "GameData", "idle").Find("milestones")->Find("floor 2"), nullptr);
    // The ad watcher takes every rewarded offer; the greedy player one in a while.
    auto rewarded = [&](const std::string& strategy) {
        // Column 21 is a running count, so only each game's last row, at 900 s (0.25 h), is added
        // up; summing all rows would count an early ad again in each later sample. The commas
        // around the strategy in the prefix make it match as a whole cell.
        int shown = 0;
        for (const std::string& row : Lines(ReadFile(root / "out" / "series.csv")))
            if (row.rfind("GameData," + strategy + ",", 0) == 0 && Cells(row)[3] == "900")
                shown += std::stoi(Cells(row)[21]);
        return shown;
    };
    EXPECT_GT(rewarded("adwatcher"), rewarded("greedy"));
    // The page carries the data it draws.
    EXPECT_NE(ReadFile(root / "out" / "report.html").find("\"halved-floors\""), std::string::npos);
}

TEST_F(SimCommandTest, TablesMergedFromSeveralRunsRebuildTheSameOutputsAsOneRun) {
    std::vector<std::string> games{"--strategies", "greedy,tapper", "--hours",  "0.05",
                                   "--dt",         "0.1",           "--sample", "30"};
    // Plays the same set of games for the given seeds. The ASSERT inside leaves only the lambda,
    // so a failed part shows up again in the comparisons below.
    auto part = [&](const std::string& out, const std::string& seeds) {
        auto args = games;
        args.insert(args.end(), {"--seeds", seeds});
        ASSERT_EQ(Sim(out, args).code, kExitOk);
    };
    part("whole", "1-3");
    // Seed 3 is merged ahead of seeds 1 and 2, so the rebuilt tables equal the whole run only if
    // reading them puts the games back in order.
    part("a", "3-3");
    part("b", "1-2");
    // Parts concatenated in any order, as a sweep gathers them; setup.json is the same in each.
    fs::create_directories(root / "merged");
    for (const char* file : {"series.csv", "milestones.csv", "games.csv", "sessions.csv"}) {
        std::string a = ReadFile(root / "a" / file), b = ReadFile(root / "b" / file);
        // The second part goes in without its header line, since a table has one header at its
        // top.
        WriteFile(root / "merged" / file, a + b.substr(b.find('\n') + 1));
    }
    EXPECT_EQ(ReadFile(root / "a" / "setup.json"), ReadFile(root / "b" / "setup.json"));
    fs::copy_file(root / "a" / "setup.json", root / "merged" / "setup.json");
    // Neither assets nor strategies are given: all that the outputs need has to come from the four
    // tables and setup.json.
    testing::CommandResult rebuilt = Tamber({"sim", "--report-only", (root / "merged").string()});
    ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
    for (const char* file : kTables) {
        SCOPED_TRACE(file);
        // The CSV files are compared too, which shows that --report-only rewrites them in order
        // and does not just add the summary and the page.
        EXPECT_EQ(ReadFile(root / "merged" / file), ReadFile(root / "whole" / file));
    }

    // Games of another length cannot share the percentiles over time.
    part("longer", "4-4");
    {
        // Seed 4 is played at the usual length. Its row is a well-formed one for a game not yet in
        // the merged tables, so the changed length is what gets refused and not a duplicate.
        std::string longer = ReadFile(root / "longer" / "games.csv");
        fs::create_directories(root / "mixed");
        fs::copy(root / "merged", root / "mixed", fs::copy_options::recursive);
        std::string row = longer.substr(longer.find('\n') + 1);
        // 0.05 h become 0.1 h: the seconds column of that row.
        std::vector<std::string> cells = Cells(row.substr(0, row.find('\n')));
        cells[4] = "360";
        std::string changed;
        // A comma goes before each cell but the first. This works because the first cell, the
        // economy's name, is not empty.
        for (const std::string& cell : cells) changed += (changed.empty() ? "" : ",") + cell;
        // Only the row in games.csv is added; the refusal is due on that table's length alone.
        WriteFile(root / "mixed" / "games.csv", ReadFile(root / "merged" / "games.csv") + changed + "\n");
        testing::CommandResult mixed = Tamber({"sim", "--report-only", (root / "mixed").string()});
        EXPECT_EQ(mixed.code, kExitFailure);
        EXPECT_NE(mixed.err.find("another length"), std::string::npos) << mixed.err << mixed.out;
    }

    // A game listed twice (a part merged twice) is refused, and nothing is rewritten.
    std::string games2 = ReadFile(root / "merged" / "games.csv");
    // Repeats each row below the header, as happens when a part is appended twice.
    WriteFile(root / "merged" / "games.csv", games2 + games2.substr(games2.find('\n') + 1));
    // The summary the successful rebuild wrote above; the refused one must leave it as it is.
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
    WriteFile(root / "typo.json", R"({"CostNewFloors": [1, 2]})");
    // Three prices where play needs twenty. A table in a patch replaces the shipped one whole, so
    // a short one is not filled up from it.
    WriteFile(root / "short-floors.json", R"({"CostNewFloor": [1000, 5000, 6000]})");
    WriteFile(root / "empty-merge.json", R"({"CostMerge": []})");
    WriteFile(root / "wrong-type.json", R"({"CostMerge": "cheap"})");
    WriteFile(root / "file", "a file where a folder is wanted");
    WriteFile(root / "negative-price.json", R"({"CostMerge": [100, -5, 300]})");
    WriteFile(root / "negative-multiplier.json", R"({"IncomeEarnMultiplier": -0.1})");
    WriteFile(root / "saved-game.json", R"({"totalMoney": 5000, "FloorIndex": 3})");
    WriteFile(root / "negative-scale.json", R"({"scale": {"CostAddJuggle": -1}})");
    WriteFile(root / "unknown-scale.json", R"({"scale": {"CostAddJuggles": 2}})");
    WriteFile(root / "unknown-remote.json", R"({"remote": {"int_intervall": 40}})");
    WriteFile(root / "zero-fill.json", R"({"bonus": {"normalFillTimeInSeconds": 0}})");
    {
        // Starting from the shipped record keeps the rest of `floors` valid, so the one fault is
        // the list of floors[3], cut from five counts to four.
        engine::json::Value record = *engine::json::Parse(ReadFile(fs::path(Assets()) / "GameData.json"));
        record.Find("floors")->AsArray()[3].Find("JuggleTypeCounts")->AsArray().pop_back();
        engine::json::Value patch = engine::json::Value::MakeObject();
        patch.Add("floors", *record.Find("floors"));
        WriteFile(root / "short-floor.json", engine::json::Dump(patch));
    }
    // `says` is a piece of the message that names the cause, so a case cannot pass by being
    // refused for another reason.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // One argument with "=", so that it can be appended as a single string. At 36 s of play, a
    // case that is wrongly accepted ends soon.
    const std::string shortGame = "--hours=0.01";
    // The two exit codes split the cases: a file that cannot be read or holds bad values is a
    // failure, while an option whose own text is wrong or clashes with another is a usage error.
    const Case cases[] = {
        {{"--economy", (root / "missing.json").string()}, kExitFailure, "cannot read the economy file"},
        {{"--economy", (root / "not-json.json").string()}, kExitFailure, "is not a record"},
        {{"--economy", (root / "array.json").string()}, kExitFailure, "is not a record"},
        {{"--economy", (root / "empty.json").string()}, kExitFailure, "names no field"},
        {{"--baseline", (root / "typo.json").string()}, kExitFailure, "'CostNewFloors' is not a field"},
        {{"--economy", (root / "short-floors.json").string()},
         kExitFailure,
         "CostNewFloor has 3 entries; play needs 20"},
        {{"--economy", (root / "empty-merge.json").string()}, kExitFailure, "CostMerge has 0 entries"},
        {{"--economy", (root / "negative-price.json").string()},
         kExitFailure,
         "CostMerge[1] is -5: a price must be 0 or more"},
        {{"--economy", (root / "negative-multiplier.json").string()},
         kExitFailure,
         "IncomeEarnMultiplier is -0.1"},
        {{"--economy", (root / "saved-game.json").string()},
         kExitFailure,
         "holds a game's progress (totalMoney 5000"},
        {{"--economy", (root / "short-floor.json").string()},
         kExitFailure,
         "floors[3].JuggleTypeCounts has 4 entries"},
        {{"--economy", (root / "negative-scale.json").string()},
         kExitFailure,
         "scale of CostAddJuggle is -1"},
        {{"--economy", (root / "unknown-scale.json").string()},
         kExitFailure,
         "scale of CostAddJuggles: no such table"},
        {{"--economy", (root / "unknown-remote.json").string()},
         kExitFailure,
         "remote.int_intervall is not a value"},
        {{"--economy", (root / "zero-fill.json").string()},
         kExitFailure,
         "normalFillTimeInSeconds must be above 0"},
        {{"--hours", "abc"}, kExitUsage, "--hours needs a number of hours, not 'abc'"},
        {{"--vary", "CostNewFloor=x0.5..x2"}, kExitUsage, "needs its count"},
        {{"--vary", "CostNewFloors=x2"}, kExitUsage, "'CostNewFloors' is no table"},
        {{"--vary", "CostNewFloor=100,200"}, kExitUsage, "is a table: vary it by factors"},
        {{"--vary", "remote.use_auto_int=0,1"}, kExitUsage, "is a switch"},
        {{"--vary", "CostNewFloor=x1,x2", "--baseline", Assets() + "/GameData.json"},
         kExitUsage,
         "takes no --baseline"},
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
        // Cases about --hours bring their own value; a second one would hide what they test.
        if (c.args[0] != "--hours") args.push_back(shortGame);
        testing::CommandResult result = Sim("out", args);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
        // The cases share one output folder. As none may create it, each finds it absent; if one
        // did, the cases after it would fail here too.
        EXPECT_FALSE(fs::exists(root / "out")) << "nothing is written for a refused run";
    }
    // The parent of the output folder is a regular file, so creating the folder has to fail.
    testing::CommandResult unwritable =
        Tamber({"sim", "--assets", Assets(), "--out", (root / "file" / "out").string(), "--hours", "0.01",
                "--runs", "1"});
    EXPECT_EQ(unwritable.code, kExitFailure);
    EXPECT_NE(unwritable.err.find("cannot create the output folder"), std::string::npos) << unwritable.err;
}

TEST_F(SimCommandTest, AStopRequestWritesNothing) {
    fs::create_directories(root / "out");
    WriteFile(root / "out" / "summary.json", "{\"earlier\":true}");
    // The stop function answers true the first time it is asked, before a game can have ended, so
    // there is no result to keep. Compare the next case, where one has ended.
    testing::CommandResult result = Tamber({"sim", "--assets", Assets(), "--out", (root / "out").string(),
                                            "--hours", "1", "--runs", "2", "--quiet"},
                                           [] { return true; });
    EXPECT_EQ(result.code, kExitFailure);
    EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
    // The folder keeps what an earlier run left there.
    EXPECT_EQ(ReadFile(root / "out" / "summary.json"), "{\"earlier\":true}");
    EXPECT_FALSE(fs::exists(root / "out" / "series.csv"));
}

TEST_F(SimCommandTest, AStopKeepsTheGamesThatEndedMarkedPartial) {
    std::ostringstream out, err;
    // Stops once the progress line shows a game ended; the game under way then is left out.
    CommandContext context{
        out, err, [&err] { return err.str().find(" 1/3 games") != std::string::npos; }, "", {}};
    // With one thread the games run one after another, so the stop comes while later games are
    // still unfinished.
    int code = RunTamber({"sim", "--assets", Assets(), "--out", (root / "out").string(), "--strategies",
                          "greedy", "--runs", "3", "--hours", "0.2", "--dt", "0.05", "--jobs", "1"},
                         context);
    EXPECT_EQ(code, kExitFailure);
    EXPECT_NE(err.str().find("marked partial"), std::string::npos) << err.str();
    std::vector<std::string> games = Lines(ReadFile(root / "out" / "games.csv"));
    // The header and at least one game.
    ASSERT_GE(games.size(), 2u);
    // Fewer than the header and all three games: the stop did cut the run short.
    EXPECT_LT(games.size(), 4u);
    // Column 7 is the time played: 0.2 h is 720 s, so a game broken off midway would show less.
    for (size_t i = 1; i < games.size(); i++) EXPECT_EQ(Cells(games[i])[7], "720") << "kept games are whole";
    EXPECT_TRUE(Summary(root / "out").Find("setup")->Find("partial")->AsBool());
}

TEST_F(SimCommandTest, PatchesScaleTablesAndReachAdPacingAndTheBonusMeter) {
    WriteFile(root / "dear-jugglers.json", R"({"scale": {"CostAddJuggle": 2}})");
    ASSERT_EQ(Sim("scaled", {"--economy", (root / "dear-jugglers.json").string(), "--strategies", "greedy",
                             "--runs", "1", "--hours", "0.02", "--dt", "0.1"})
                  .code,
              kExitOk);
    engine::json::Value scaled = Summary(root / "scaled");
    // `changes` refers into `scaled`, which is why the summary is kept in a variable.
    const engine::json::Value& changes =
        *scaled.Find("setup")->Find("economies")->AsArray()[0].Find("changes");
    // The patch names the table alone, and the report gives it under an indexed path ending in
    // "].CostAddJuggle". One entry, marked as applying to each, has to cover the whole scale
    // instead of a line for each price.
    ASSERT_EQ(changes.AsArray().size(), 1u) << engine::json::Dump(changes);
    EXPECT_NE(changes.AsArray()[0].Find("what")->AsString().find("].CostAddJuggle"), std::string::npos);
    EXPECT_EQ(changes.AsArray()[0].Find("to")->AsString(), "×2 on each");

    // The interstitials' interval and the bonus meter's first fill reach the game.
    testing::CommandResult ads =
        Sim("ads", {"--vary", "remote.int_interval=20,400", "--strategies", "adwatcher", "--runs", "1",
                    "--hours", "0.2", "--dt", "0.05", "--consent", "yes"});
    ASSERT_EQ(ads.code, kExitOk) << ads.err;
    engine::json::Value summary = Summary(root / "ads");
    // Each value of --vary becomes an economy of its own, named "path=value". The lambda reads
    // `summary` by reference, and that variable is replaced for the bonus sweep below, so call it
    // before then.
    auto interstitials = [&](const std::string& economy) {
        return Group(summary, economy, "adwatcher")
            .Find("ads")
            ->Find("interstitials")
            ->Find("total")
            ->Find("median")
            ->AsNumber();
    };
    // The margin asks for a clear effect: 4 ads against 1 would not pass, 5 against 1 would.
    EXPECT_GT(interstitials("remote.int_interval=20"), interstitials("remote.int_interval=400") + 3);
    EXPECT_EQ(summary.Find("setup")->Find("sweep")->Find("path")->AsString(), "remote.int_interval");

    // 0.05 h is 180 s of play, so a first fill of 60 falls within the game and one of 5000 lies
    // far beyond its end.
    ASSERT_EQ(Sim("bonus", {"--vary", "bonus.firstTimeFillTimeInSeconds=60,5000", "--strategies", "greedy",
                            "--runs", "1", "--hours", "0.05", "--dt", "0.1"})
                  .code,
              kExitOk);
    summary = Summary(root / "bonus");
    EXPECT_NE(
        Group(summary, "bonus.firstTimeFillTimeInSeconds=60", "greedy").Find("milestones")->Find("bonus 1"),
        nullptr);
    EXPECT_EQ(
        Group(summary, "bonus.firstTimeFillTimeInSeconds=5000", "greedy").Find("milestones")->Find("bonus 1"),
        nullptr);
}

/// A hand-made game: `floors` floors owned by 60 s each, and what its watch found.
SimGameResult HandMade(const std::string& economy, uint64_t seed, int floors, int stalls, int violations) {
    SimGameResult g;
    g.id = {economy, "greedy", seed};
    g.played = 600;
    g.purchases = 3;
    // Eleven samples, from 0 to 600 s.
    for (int i = 0; i <= 10; i++) {
        SimSample s;
        s.time = s.played = 60.0 * i;
        s.moneyEarned = 100.0 * i;
        // `floors` counts those added to the first one. With 5, the count goes from 1 at time 0 to
        // 6 at 300 s and stays there.
        s.floorsOwned = std::min(i, floors) + 1;
        g.samples.push_back(s);
    }
    // Agrees with the samples above: floor 2 is reached at 60 s, floor 3 at 120 s, up to floor
    // `floors` + 1.
    for (int f = 2; f <= floors + 1; f++)
        g.milestones.push_back({"floor " + std::to_string(f), 60.0 * (f - 1)});
    g.sessions.push_back({0, 600, 3, 1, 2, 0.01, 1000, floors});
    g.watch.stalls = stalls;
    g.watch.violations = violations;
    // The findings are optional and set only when their count is not 0. The stall's text has
    // commas and quotes in it on purpose, to put the CSV quoting to the test.
    if (stalls)
        g.watch.firstStall = WatchFinding{125.5, "stall: merge", "floor 2, money 1,234, \"merge\" shown"};
    if (violations) g.watch.firstViolation = WatchFinding{30, "money", "money -1"};
    return g;
}

TEST(SimTablesTest, StalledAndViolatedGamesAreFlaggedAndLeftOutOfTheMilestones) {
    struct Case {
        int stalls, violations;
        SimOutcome outcome;
    };
    // The last row settles the order of precedence: with 3 stalls and 1 violation, the game counts
    // as violated.
    const Case cases[] = {{0, 0, SimOutcome::Finished},
                          {2, 0, SimOutcome::Stalled},
                          {0, 1, SimOutcome::Violated},
                          {3, 1, SimOutcome::Violated}};
    for (const Case& c : cases) {
        WatchReport watch;
        watch.stalls = c.stalls;
        watch.violations = c.violations;
        EXPECT_EQ(Classify(watch), c.outcome) << c.stalls << " stalls, " << c.violations << " violations";
    }

    SimTables tables;
    // The same length that HandMade gives its games, as games of different lengths are refused on
    // reading.
    tables.seconds = 600;
    // Seeds 1 and 2 end well, seed 3 stalls after adding one floor, and seed 4 breaks a rule
    // although it reaches as many floors as the first two.
    tables.games = {HandMade("E", 1, 5, 0, 0), HandMade("E", 2, 5, 0, 0), HandMade("E", 3, 1, 4, 0),
                    HandMade("E", 4, 5, 0, 2)};
    // Written and read back, state lines with commas and quotes included, as --report-only does.
    SimTables read = SimTables::Read(tables.SeriesCsv(), tables.MilestonesCsv(), tables.GamesCsv(),
                                     tables.SessionsCsv(), "");
    ASSERT_EQ(read.games.size(), 4u);
    EXPECT_EQ(read.games[2].watch.firstStall->state, "floor 2, money 1,234, \"merge\" shown");
    // Writing again what was read must give the same text, so nothing is lost or altered on the
    // way through the CSV.
    EXPECT_EQ(read.GamesCsv(), tables.GamesCsv());
    EXPECT_EQ(engine::json::Dump(read.Summary()), engine::json::Dump(tables.Summary()));

    engine::json::Value summary = read.Summary();
    const engine::json::Value& group = summary.Find("groups")->AsArray()[0];
    EXPECT_EQ(group.Find("outcomes")->Find("finished")->AsNumber(), 2);
    EXPECT_EQ(group.Find("outcomes")->Find("stalled")->AsNumber(), 1);
    EXPECT_EQ(group.Find("outcomes")->Find("violated")->AsNumber(), 1);
    const auto& flagged = group.Find("flagged")->AsArray();
    // Both games that did not end well are listed, in seed order, with their first finding.
    ASSERT_EQ(flagged.size(), 2u);
    EXPECT_EQ(flagged[0].Find("seed")->AsNumber(), 3);
    EXPECT_EQ(flagged[0].Find("what")->AsString(), "stall: merge");
    EXPECT_EQ(flagged[0].Find("at")->AsNumber(), 125.5);
    EXPECT_EQ(flagged[1].Find("outcome")->AsString(), "violated");
    // Floor 3 is reached by both clean games: the stalled game does not make it "1 of 3".
    EXPECT_EQ(group.Find("counted")->AsNumber(), 2);
    EXPECT_EQ(group.Find("milestones")->Find("floor 3")->Find("reached")->AsNumber(), 2);
    // Seeds 1 and 2 both reach floor 3 at 60 × (3 − 1) = 120 s. Seed 4 does so too but is left
    // out, so the count stays at 2.
    EXPECT_EQ(group.Find("milestones")->Find("floor 3")->Find("median")->AsNumber(), 120);
}

TEST(SimTablesTest, ReadRefusesNumbersOutOfRange) {
    SimTables tables;
    tables.seconds = 600;
    tables.games = {HandMade("E", 1, 2, 0, 0)};
    std::string games = tables.GamesCsv();
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    // The neighbouring cells in each pattern pin down which cell is changed; ",600,3," is the time
    // played and the purchases. In the last case the stated outcome contradicts the watch counts
    // of the same row, which hold no stall.
    const Case cases[] = {{",600,3,", ",600,3e12,", "not a whole number"},
                          {",600,3,", ",600,-3,", "below 0"},
                          {",600,3,", ",600,2.5,", "not a whole number"},
                          {"E,0,greedy,1,", "E,0,greedy,1x,", "not a seed"},
                          {",finished,", ",stalled,", "outcome does not match"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = games;
        // Should the table's format change, the case fails here and does not go on with an
        // unchanged, valid table.
        ASSERT_NE(bad.find(c.from), std::string::npos);
        bad.replace(bad.find(c.from), std::string(c.from).size(), c.to);
        try {
            SimTables::Read(tables.SeriesCsv(), tables.MilestonesCsv(), bad, tables.SessionsCsv(), "");
            // Reached only when Read accepted the bad table.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("games.csv line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(SimTablesTest, TheIntervalExcludesZeroOnlyWhenEverySeedMovesOneWay) {
    struct Case {
        std::vector<double> differences;
        bool excludesZero;
    };
    // Medians of values that all have one sign keep that sign, however they are resampled, so the
    // first two intervals cannot touch 0. The third row has four values on each side and a median
    // of (-25 + 29) / 2 = 2; the fourth is nearly all zeros. Neither may be reported as a
    // difference.
    const Case cases[] = {
        {{30, 42, 25, 38, 51, 33, 29, 40}, true},
        {{-30, -42, -25, -38, -51, -33, -29, -40}, true},
        {{-30, 42, -25, 38, -51, 33, 29, -40}, false},
        {{0, 0, 0, 1, 0, 0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.differences));
        Interval i = BootstrapMedian(c.differences, 7);
        EXPECT_LE(i.low, i.median);
        EXPECT_GE(i.high, i.median);
        // Zero is excluded when the whole interval lies on one side of it; an end at exactly 0
        // does not count as excluded.
        EXPECT_EQ(i.low > 0 || i.high < 0, c.excludesZero) << i.low << " .. " << i.high;
        // The same arguments must give exactly the same bounds, otherwise a rebuilt summary would
        // differ from the first.
        Interval again = BootstrapMedian(c.differences, 7);
        EXPECT_EQ(again.low, i.low);
        EXPECT_EQ(again.high, i.high);
    }
}

TEST(SimReportTest, TheDataCannotCloseOrCommentItsScriptElement) {
    const std::string templ =
        "<script id=\"sim-data\" type=\"application/json\">\"__TAMBER_SIM_DATA__\"</script>";
    // HTML matches end tags in any letter case and lets a space end the tag name, and
    // "<!--<script>" makes a parser read past the next end tag. The "&amp;" must come back as
    // written, since entities are not decoded inside a script element.
    for (const char* label : {"</script><b>x</b>", "<!--<script>", "</SCRIPT ", "<!-- -->&amp;"}) {
        SCOPED_TRACE(label);
        engine::json::Value data = engine::json::Value::MakeObject();
        data.Add("economy", engine::json::Value::String(label));
        std::string page = SimReport(templ, data);
        // Cuts out what stands between the first '>' and the closing tag. The start found in the
        // template holds for the page as well, because the text before the placeholder does not
        // change. The placeholder's quotes are replaced with it, so an object and not a string is
        // expected here.
        std::string inside = page.substr(templ.find('>') + 1,
                                         page.size() - templ.find('>') - 1 - std::string("</script>").size());
        // With no '<' left in the data, neither an end tag nor a comment can begin there.
        EXPECT_EQ(inside.find('<'), std::string::npos) << inside;
        // The escaping must be one that JSON itself undoes, so the label is read back unchanged.
        EXPECT_EQ(engine::json::Parse(inside)->Find("economy")->AsString(), label);
    }
}

TEST(SimTablesTest, PercentilesCountGamesThatNeverGotThereAsNever) {
    // Infinity sorts behind each real time, so a game that did not get there counts as later than
    // all that did.
    constexpr double never = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        double p;
        double expected;
    };
    // The rank is p × (n − 1), with linear steps between neighbours: for {10, 20} at 0.1 that is
    // 10 + 0.1 × 10 = 11. For {1, 2, never} at 0.5 the rank is exactly 1 and the answer 2;
    // blending in the infinite neighbour with weight 0 would give NaN. At 0.9 the rank is 1.8,
    // which reaches into it, so the answer is never.
    const Case cases[] = {
        {{3, 1, 2}, 0.5, 2},
        {{1, 2, 3, 4}, 0.5, 2.5},
        {{10, 20}, 0.1, 11},
        {{5}, 0.9, 5},
        {{1, 2, never}, 0.5, 2},
        {{1, never, never}, 0.5, never},
        {{1, 2, 3, never}, 0.5, 2.5},
        {{1, 2, never}, 0.9, never},
        {{}, 0.5, never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values) + " at " + std::to_string(c.p));
        // Exact comparison is wanted: infinity equals itself, while a NaN from infinite neighbours
        // equals nothing and fails.
        EXPECT_EQ(Percentile(c.values, c.p), c.expected);
    }
}

}  // namespace
}  // namespace app
