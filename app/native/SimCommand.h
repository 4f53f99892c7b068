#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/native/CommandLine.h"

namespace app {

/// What `tamber sim` was asked to do.
struct SimOptions {
    std::string economy;      ///< record or patch file; empty: the shipped GameData.json
    std::string baseline;     ///< record or patch file to compare against; empty: none
    std::vector<std::string> strategies{"greedy", "tapper", "idle"};
    uint64_t firstSeed = 1;
    uint64_t runs = 8;        ///< seeds per strategy and economy
    double hours = 4;         ///< time since the first start each game covers
    float dt = 1.0f / 60.0f;
    double sample = 60;       ///< seconds between two rows of the series
    std::string consent;      ///< as `tamber run --consent`
    std::string ads = "default";
    unsigned jobs = 0;        ///< worker threads; 0: every core
    std::string out;          ///< the folder written
    std::string assetsDir;
    std::string reportOnly;   ///< rebuild the outputs of this folder from its tables; no games played
    bool quiet = false;
    bool strict = false;      ///< exit 1 when the game watch found a stall or a broken invariant in any game
    bool bench = false;       ///< measure game seconds per wall second on 1 core and on all

    /// Reads the flags of `tamber sim`; throws UsageError.
    static SimOptions Parse(const std::vector<std::string>& args);
};

/// `tamber sim`: plays many headless games on worker threads and writes series.csv,
/// milestones.csv, games.csv, summary.json and report.html to --out; returns the exit code.
int SimCommand(const std::vector<std::string>& args, CommandContext& context);

}  // namespace app
