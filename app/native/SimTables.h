#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/native/SimGame.h"
#include "engine/Json.h"

namespace app {

/// A pacing goal: `milestone` reached within `by` seconds since the first start.
struct SimTarget {
    std::string milestone;
    double by = 0;
};

/// The games of a simulation in the one order every output lists them: the baseline economy
/// first, strategies in the order of Bot::Names(), seeds rising.
struct SimTables {
    std::vector<SimGameResult> games;
    std::string baseline;  ///< label of the baseline economy; empty when there is none
    double seconds = 0;    ///< time each game covered
    double sample = 60;    ///< seconds between two rows of the series
    float dt = 1.0f / 60.0f;
    /// What the games were asked to be (command, economies, sweep, target, build), as setup.json
    /// holds it; the same for every part of a sweep. Null when unknown.
    engine::json::Value setup;
    std::vector<SimTarget> target;

    /// Sorts the games into the order above.
    void Sort();
    /// The economies, baseline first (a sweep's in its variants' order), and the strategies, in listing
    /// order.
    std::vector<std::string> Economies() const;
    std::vector<std::string> Strategies() const;
    /// The games of one economy and strategy, in table order.
    std::vector<const SimGameResult*> Members(const std::string& economy, const std::string& strategy) const;

    /// The four tables as CSV text: one row per sample, per milestone, per game, per session.
    std::string SeriesCsv() const;
    std::string MilestonesCsv() const;
    std::string GamesCsv() const;
    std::string SessionsCsv() const;
    /// Reads the tables back (rows in any order) with setup.json's text (empty: none); throws
    /// std::runtime_error naming the file and line of anything malformed or out of range.
    static SimTables Read(const std::string& series, const std::string& milestones, const std::string& games,
                          const std::string& sessions, const std::string& setup);

    /// Per economy and strategy: outcomes, percentiles of each milestone's time, of earnings at
    /// 1, 2, 4, 8, 16, 24 and 48 h, of the longest wait, of ads and sessions; the paired
    /// comparison with the baseline; the target.
    engine::json::Value Summary() const;
    /// What the report page draws: the summary plus the percentile bands of money and income
    /// over time for each economy and strategy.
    engine::json::Value ReportData() const;

private:
    /// Per compared economy and strategy, the paired per-seed difference of each milestone.
    engine::json::Value Comparison() const;
};

/// The value at fraction `p` (0..1) of the sorted `values`, linearly between neighbours;
/// infinities stand for games that never got there, so a percentile that falls on one is
/// infinite too.
double Percentile(std::vector<double> values, double p);

/// The median of `differences` and its 90 % bootstrap interval (5th and 95th percentiles of the
/// medians of `rounds` resamples drawn with a random source seeded by `seed`): {median, low, high}.
struct Interval {
    double median = 0, low = 0, high = 0;
};
Interval BootstrapMedian(const std::vector<double>& differences, uint64_t seed, int rounds = 2000);

}  // namespace app
