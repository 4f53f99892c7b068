#pragma once

#include <string>
#include <vector>

#include "app/native/SimGame.h"
#include "engine/Json.h"

namespace app {

/// The games of a simulation in the one order every output lists them: the baseline economy
/// first, strategies in the order of Bot::Names(), seeds rising.
struct SimTables {
    std::vector<SimGameResult> games;
    std::string baseline;  ///< label of the baseline economy; empty when there is none
    double seconds = 0;    ///< time each game covered
    double sample = 60;    ///< seconds between two rows of the series
    float dt = 1.0f / 60.0f;

    /// Sorts the games into the order above.
    void Sort();
    /// The economies, baseline first, and the strategies, in listing order.
    std::vector<std::string> Economies() const;
    std::vector<std::string> Strategies() const;
    /// The games of one economy and strategy, in table order.
    std::vector<const SimGameResult*> Members(const std::string& economy, const std::string& strategy) const;

    /// The three tables as CSV text: one row per sample, per milestone, per game.
    std::string SeriesCsv() const;
    std::string MilestonesCsv() const;
    std::string GamesCsv() const;
    /// Reads the three tables back (rows in any order); throws std::runtime_error naming the
    /// file and line of anything malformed.
    static SimTables Read(const std::string& series, const std::string& milestones, const std::string& games);

    /// Per economy and strategy: percentiles of each milestone's time, of income at 1, 2, 4
    /// and 8 h, and of the longest wait between two purchases.
    engine::json::Value Summary() const;
    /// What the report page draws: the summary plus the percentile bands of money and income
    /// over time for each economy and strategy.
    engine::json::Value ReportData() const;
};

/// The value at fraction `p` (0..1) of the sorted `values`, linearly between neighbours;
/// infinities stand for games that never got there, so a percentile that falls on one is
/// infinite too.
double Percentile(std::vector<double> values, double p);

}  // namespace app
