/*
 * Carries simulated games to CSV text and back, and condenses them into the JSON behind the
 * summary and the report page. Reading starts with the table of games, because the rows of the
 * other two are attached to the games it lists; the result is then sorted. The CSV writers follow
 * the order games have at that moment, so freshly collected games need Sort first. Both JSON
 * builders group games by economy and strategy and reduce each group to percentiles. Infinity
 * stands for "never reached" in these calculations and ends up as null in the JSON.
 */
#include "app/native/SimTables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/Bot.h"

namespace app {

namespace {

using engine::json::Value;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Marks at which Summary reports income; those beyond the simulated time are left out.
constexpr double kIncomeHours[] = {1, 2, 4, 8};
constexpr double kPercentiles[] = {0.1, 0.5, 0.9};
// Runs parallel to kPercentiles: the same index gives the fraction and its key. ReportData also
// has arrays of three in this order, so a change in number has to reach it too.
constexpr const char* kPercentileKeys[] = {"p10", "median", "p90"};

// The writers emit these header lines and CsvReader demands them character for character. Read
// addresses cells by position, so adding or moving a column means changing the header, the writer
// and Read's column numbers together.
const char* kSeriesHeader =
    "economy,strategy,seed,time,played,money,income_per_second,floor,jugglers_1,jugglers_2,jugglers_3,jugglers_4,"
    "jugglers_5,merges,style_index,income_index,interstitials_shown,rewarded_shown,ad_revenue";
const char* kMilestonesHeader = "economy,strategy,seed,milestone,time";
const char* kGamesHeader =
    "economy,baseline,strategy,seed,seconds,dt,sample,played,purchases,longest_wait,longest_wait_start,wall_seconds";

std::string Num(double v) { return engine::json::FormatDouble(v); }
/// Seconds to the millisecond: a float step's rounding stays out of the tables.
std::string Seconds(double v) { return Num(std::round(v * 1000) / 1000); }

// A name that Bot::Names() lacks gets the rank one past the last, so unknown strategies come after
// the known ones instead of failing.
int StrategyRank(const std::string& name) {
    const std::vector<std::string>& names = Bot::Names();
    auto it = std::find(names.begin(), names.end(), name);
    return static_cast<int>(it - names.begin());
}

// --- reading CSV ---------------------------------------------------------------------------

struct CsvReader {
    std::string file;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header;

    // Splits the text into cells and checks the shape of the table; numbers are checked later,
    // when Number asks for them. A comma ends a cell whatever surrounds it, as quotes have no
    // meaning here. Blank lines are skipped.
    CsvReader(std::string name, const std::string& text, const char* expected) : file(std::move(name)) {
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != expected) throw std::runtime_error(file + ": not a table of tamber sim (its first line differs)");
        for (size_t number = 2; std::getline(in, line); number++) {
            if (line.empty()) continue;
            std::vector<std::string> cells;
            std::string cell;
            std::istringstream row(line);
            while (std::getline(row, cell, ',')) cells.push_back(cell);
            // getline yields nothing after a final comma: "a,b," gives two cells, and the empty
            // third is added here so that the count matches the header.
            if (!line.empty() && line.back() == ',') cells.push_back("");
            // One column more than the header has commas.
            size_t columns = static_cast<size_t>(std::count(expected, expected + std::char_traits<char>::length(expected), ',')) + 1;
            if (cells.size() != columns)
                throw std::runtime_error(file + " line " + std::to_string(number) + ": " + std::to_string(cells.size()) +
                                         " cells, not " + std::to_string(columns));
            rows.push_back(std::move(cells));
            lines.push_back(number);
        }
    }

    // Accepts a cell only if strtod consumes it whole, so "12x" is refused. The finite check is
    // needed because strtod also reads "inf" and "nan". An empty cell is tested first, since `end`
    // is still null then and must not be dereferenced.
    double Number(size_t row, size_t column) const {
        const std::string& text = rows[row][column];
        char* end = nullptr;
        errno = 0;
        double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
            throw std::runtime_error(file + " line " + std::to_string(lines[row]) + ": '" + text + "' is not a number");
        return v;
    }
    int Int(size_t row, size_t column) const { return static_cast<int>(Number(row, column)); }

    // Line in the file of the row at the same index in `rows`; with blank lines skipped it can't
    // be worked out from the index.
    std::vector<size_t> lines;
};

// Identifies a game across the three tables; the ordering is there for use as a std::map key.
struct GameKey {
    std::string economy, strategy;
    uint64_t seed;
    bool operator<(const GameKey& o) const {
        return std::tie(economy, strategy, seed) < std::tie(o.economy, o.strategy, o.seed);
    }
};

// --- summaries -----------------------------------------------------------------------------

Value Finite(double v) { return std::isfinite(v) ? Value::Number(std::round(v * 1000) / 1000) : Value(); }

/// p10, median and p90 of the values (infinite: never reached, written as null).
Value Spread(const std::vector<double>& values) {
    Value out = Value::MakeObject();
    for (size_t i = 0; i < std::size(kPercentiles); i++) out.Add(kPercentileKeys[i], Finite(Percentile(values, kPercentiles[i])));
    return out;
}

}  // namespace

// Worked example: for 10, 20, 30, 40 and p = 0.9 the position is 0.9 * 3 = 2.7, so the result lies
// 0.7 of the way from 30 to 40, which is 37. The vector is taken by value so that sorting leaves
// the caller's order alone. No values at all gives infinity.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return kInfinity;
    std::sort(values.begin(), values.end());
    double position = p * static_cast<double>(values.size() - 1);
    auto below = static_cast<size_t>(std::floor(position));
    // At p = 1, or with a single value, there is no upper neighbour; the clamp keeps the index
    // inside the vector.
    size_t above = std::min(below + 1, values.size() - 1);
    double fraction = position - static_cast<double>(below);
    // An infinite upper neighbour matters only when the position lies between two values. For 100,
    // 200, infinity the median falls exactly on 200 and stays finite, while p90 at position 1.8 is
    // infinite.
    if (!std::isfinite(values[below]) || (fraction > 0 && !std::isfinite(values[above]))) return kInfinity;
    // Returning here also avoids infinity times zero, which would turn that finite median into
    // NaN.
    if (fraction == 0) return values[below];
    return values[below] + (values[above] - values[below]) * fraction;
}

// False sorts before true, so games of the baseline lead. The strategy name after its rank keeps
// unknown strategies, which share one rank, apart. Names of other economies are not in the key:
// where such games agree in strategy and seed, the stable sort leaves them in the order they came.
void SimTables::Sort() {
    std::stable_sort(games.begin(), games.end(), [this](const SimGameResult& a, const SimGameResult& b) {
        auto key = [this](const SimGameResult& g) {
            return std::make_tuple(g.spec.economy != baseline, StrategyRank(g.spec.strategy), g.spec.strategy, g.spec.seed);
        };
        return key(a) < key(b);
    });
}

// The baseline is listed even if no game belongs to it; Summary and ReportData skip such empty
// groups. Other economies follow in order of first appearance in `games`.
std::vector<std::string> SimTables::Economies() const {
    std::vector<std::string> out;
    if (!baseline.empty()) out.push_back(baseline);
    for (const SimGameResult& g : games)
        if (std::find(out.begin(), out.end(), g.spec.economy) == out.end()) out.push_back(g.spec.economy);
    return out;
}

std::vector<std::string> SimTables::Strategies() const {
    std::vector<std::string> out;
    for (const SimGameResult& g : games)
        if (std::find(out.begin(), out.end(), g.spec.strategy) == out.end()) out.push_back(g.spec.strategy);
    // Stable, so strategies unknown to the bot, which tie in rank, stay in order of first
    // appearance.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return StrategyRank(a) < StrategyRank(b); });
    return out;
}

// The lambda writes the comma before its cell, which joins the first one to the prefix and leaves
// none at the end of the row. A game without samples adds no rows.
std::string SimTables::SeriesCsv() const {
    std::string out = std::string(kSeriesHeader) + "\n";
    auto cell = [&out](const std::string& text) {
        out += ',';
        out += text;
    };
    for (const SimGameResult& g : games) {
        std::string prefix = g.spec.economy + "," + g.spec.strategy + "," + std::to_string(g.spec.seed);
        for (const SimSample& s : g.samples) {
            out += prefix;
            cell(Seconds(s.time));
            cell(Seconds(s.played));
            cell(engine::json::FormatFloat(s.money));
            cell(Num(s.incomePerSecond));
            cell(std::to_string(s.floor));
            for (int n : s.jugglers) cell(std::to_string(n));
            // The order here has to follow the header from merges to rewarded_shown.
            for (int n : {s.merges, s.styleIndex, s.incomeIndex, s.interstitials, s.rewarded}) cell(std::to_string(n));
            // Kept to six decimals, finer than the times, so small amounts survive: 0.0123456 is
            // written as 0.012346.
            cell(Num(std::round(s.adRevenue * 1e6) / 1e6));
            out += '\n';
        }
    }
    return out;
}

std::string SimTables::MilestonesCsv() const {
    std::string out = std::string(kMilestonesHeader) + "\n";
    for (const SimGameResult& g : games)
        for (const SimMilestone& m : g.milestones)
            out += g.spec.economy + "," + g.spec.strategy + "," + std::to_string(g.spec.seed) + "," + m.name + "," +
                   Seconds(m.time) + "\n";
    return out;
}

// The 1 or 0 in the second column is how Read learns which economy is the baseline. Length, step
// and sample period belong to the whole table but are repeated in each row, because the CSV has no
// other place for them.
std::string SimTables::GamesCsv() const {
    std::string out = std::string(kGamesHeader) + "\n";
    for (const SimGameResult& g : games)
        out += g.spec.economy + "," + (g.spec.economy == baseline ? "1" : "0") + "," + g.spec.strategy + "," +
               std::to_string(g.spec.seed) + "," + Num(seconds) + "," + engine::json::FormatFloat(dt) + "," +
               Num(sample) + "," + Seconds(g.played) + "," + std::to_string(g.purchases) + "," + Seconds(g.longestWait) + "," +
               Seconds(g.longestWaitStart) + "," + Seconds(g.wallSeconds) + "\n";
    return out;
}

SimTables SimTables::Read(const std::string& series, const std::string& milestones, const std::string& gamesText) {
    SimTables tables;
    CsvReader games("games.csv", gamesText, kGamesHeader);
    // Holds positions rather than pointers, because tables.games may reallocate while it grows.
    std::map<GameKey, size_t> index;
    for (size_t r = 0; r < games.rows.size(); r++) {
        const auto& row = games.rows[r];
        SimGameResult g;
        g.spec.economy = row[0];
        g.spec.strategy = row[2];
        g.spec.seed = static_cast<uint64_t>(games.Number(r, 3));
        if (row[1] == "1") tables.baseline = g.spec.economy;
        // The first row sets the three values and later rows must repeat them. The step is
        // compared as a float, the type it is stored in; the double parsed from the text could
        // differ from it in the last digits.
        double seconds = games.Number(r, 4), dt = games.Number(r, 5), sample = games.Number(r, 6);
        // Percentiles over time compare games sample by sample: every game must cover the same span.
        if (r > 0 && (seconds != tables.seconds || static_cast<float>(dt) != tables.dt || sample != tables.sample))
            throw std::runtime_error("games.csv line " + std::to_string(games.lines[r]) +
                                     ": a game of another length, step or sample period than the first");
        tables.seconds = seconds;
        tables.dt = static_cast<float>(dt);
        tables.sample = sample;
        g.played = games.Number(r, 7);
        g.purchases = games.Int(r, 8);
        g.longestWait = games.Number(r, 9);
        g.longestWaitStart = games.Number(r, 10);
        g.wallSeconds = games.Number(r, 11);
        GameKey key{g.spec.economy, g.spec.strategy, g.spec.seed};
        // The current size is the position this game is about to take, so the entry has to be made
        // before the push_back below.
        if (!index.emplace(key, tables.games.size()).second)
            throw std::runtime_error("games.csv line " + std::to_string(games.lines[r]) + ": the game " + row[0] + "," +
                                     row[2] + "," + row[3] + " is listed twice");
        tables.games.push_back(std::move(g));
    }
    // Finds the game a series or milestone row belongs to. Both tables start with economy,
    // strategy and seed, unlike games.csv, where the baseline flag sits in between. The reference
    // stays valid because no game is added from here on.
    auto gameOf = [&](const CsvReader& csv, size_t r) -> SimGameResult& {
        GameKey key{csv.rows[r][0], csv.rows[r][1], static_cast<uint64_t>(csv.Number(r, 2))};
        auto it = index.find(key);
        if (it == index.end())
            throw std::runtime_error(csv.file + " line " + std::to_string(csv.lines[r]) + ": a game games.csv does not list");
        return tables.games[it->second];
    };
    CsvReader rows("series.csv", series, kSeriesHeader);
    for (size_t r = 0; r < rows.rows.size(); r++) {
        SimSample s;
        s.time = rows.Number(r, 3);
        s.played = rows.Number(r, 4);
        s.money = static_cast<float>(rows.Number(r, 5));
        s.incomePerSecond = rows.Number(r, 6);
        s.floor = rows.Int(r, 7);
        // Levels 1 to 5 occupy columns 8 to 12, which is why merges continue at 13.
        for (size_t i = 0; i < s.jugglers.size(); i++) s.jugglers[i] = rows.Int(r, 8 + i);
        s.merges = rows.Int(r, 13);
        s.styleIndex = rows.Int(r, 14);
        s.incomeIndex = rows.Int(r, 15);
        s.interstitials = rows.Int(r, 16);
        s.rewarded = rows.Int(r, 17);
        s.adRevenue = rows.Number(r, 18);
        gameOf(rows, r).samples.push_back(s);
    }
    CsvReader firsts("milestones.csv", milestones, kMilestonesHeader);
    for (size_t r = 0; r < firsts.rows.size(); r++) gameOf(firsts, r).milestones.push_back({firsts.rows[r][3], firsts.Number(r, 4)});
    // Rows may arrive in any order, yet Summary and ReportData rely on samples rising in time.
    // Entries with equal times keep their order in the file.
    for (SimGameResult& g : tables.games) {
        std::stable_sort(g.samples.begin(), g.samples.end(), [](const SimSample& a, const SimSample& b) { return a.time < b.time; });
        std::stable_sort(g.milestones.begin(), g.milestones.end(),
                         [](const SimMilestone& a, const SimMilestone& b) { return a.time < b.time; });
    }
    // Has to come last: sorting moves the games, after which the positions in `index` no longer
    // fit.
    tables.Sort();
    return tables;
}

// The pointers lead into `games`, so they hold only until that vector is sorted or otherwise
// changed.
std::vector<const SimGameResult*> SimTables::Members(const std::string& economy, const std::string& strategy) const {
    std::vector<const SimGameResult*> members;
    for (const SimGameResult& g : games)
        if (g.spec.economy == economy && g.spec.strategy == strategy) members.push_back(&g);
    return members;
}

Value SimTables::Summary() const {
    Value groups = Value::MakeArray();
    for (const std::string& economy : Economies()) {
        for (const std::string& strategy : Strategies()) {
            std::vector<const SimGameResult*> members = Members(economy, strategy);
            if (members.empty()) continue;

            // The comparison is a function pointer, so it must be handed to the constructor as
            // well; a default-constructed set would call a null pointer.
            std::set<std::string, decltype(&MilestoneBefore)> names(&MilestoneBefore);
            for (const SimGameResult* g : members)
                for (const SimMilestone& m : g->milestones) names.insert(m.name);
            Value firsts = Value::MakeObject();
            for (const std::string& name : names) {
                std::vector<double> times;
                int reached = 0;
                for (const SimGameResult* g : members) {
                    // A game without the milestone still counts, as infinity. With times 100, 200
                    // and never, "reached" is 2, p10 is 120, the median is 200 and p90 is null.
                    double t = kInfinity;
                    for (const SimMilestone& m : g->milestones)
                        if (m.name == name) t = m.time;
                    reached += std::isfinite(t) ? 1 : 0;
                    times.push_back(t);
                }
                Value entry = Spread(times);
                entry.Add("reached", Value::Integer(reached));
                firsts.Add(name, std::move(entry));
            }

            Value income = Value::MakeObject();
            for (double hours : kIncomeHours) {
                // A run of 7200 seconds reports the marks at 1 and 2 hours and drops 4 and 8. The
                // small tolerance keeps rounding from losing a mark that falls right at the end.
                if (hours * 3600 > seconds + 1e-6) continue;
                std::vector<double> values;
                for (const SimGameResult* g : members) {
                    double v = 0;
                    // Takes the last sample not later than the mark, which works because samples
                    // rise in time. A game that ended sooner contributes its final sample, and one
                    // with no sample by then contributes 0.
                    for (const SimSample& s : g->samples)
                        if (s.time <= hours * 3600 + 1e-6) v = s.incomePerSecond;
                    values.push_back(v);
                }
                income.Add(Num(hours) + "h", Spread(values));
            }

            std::vector<double> waits;
            waits.reserve(members.size());
            for (const SimGameResult* g : members) waits.push_back(g->longestWait);
            Value group = Value::MakeObject();
            group.Add("economy", Value::String(economy));
            group.Add("strategy", Value::String(strategy));
            group.Add("games", Value::Integer(static_cast<int64_t>(members.size())));
            group.Add("milestones", std::move(firsts));
            group.Add("incomePerSecondAt", std::move(income));
            group.Add("longestWait", Spread(waits));
            groups.Push(std::move(group));
        }
    }
    // Gathered over the whole table, so this list can hold names that a single group's
    // "milestones" lacks.
    std::set<std::string, decltype(&MilestoneBefore)> allNames(&MilestoneBefore);
    for (const SimGameResult& g : games)
        for (const SimMilestone& m : g.milestones) allNames.insert(m.name);
    Value milestoneNames = Value::MakeArray();
    for (const std::string& name : allNames) milestoneNames.Push(Value::String(name));
    Value economies = Value::MakeArray();
    for (const std::string& e : Economies()) economies.Push(Value::String(e));
    Value strategies = Value::MakeArray();
    for (const std::string& s : Strategies()) strategies.Push(Value::String(s));
    Value out = Value::MakeObject();
    out.Add("seconds", Value::Number(seconds));
    out.Add("dt", Value::Float(dt));
    out.Add("sample", Value::Number(sample));
    // Null tells the reader of the JSON that there is no baseline.
    out.Add("baseline", baseline.empty() ? Value() : Value::String(baseline));
    out.Add("economies", std::move(economies));
    out.Add("strategies", std::move(strategies));
    out.Add("milestoneNames", std::move(milestoneNames));
    out.Add("groups", std::move(groups));
    return out;
}

Value SimTables::ReportData() const {
    Value bands = Value::MakeArray();
    for (const std::string& economy : Economies()) {
        for (const std::string& strategy : Strategies()) {
            std::vector<const SimGameResult*> members = Members(economy, strategy);
            if (members.empty()) continue;
            // Cut to the shortest game of the group, so that each point has a value from each
            // member: games with 61 and 31 samples give a band of 31 points. The empty check above
            // makes front() valid.
            size_t rows = members.front()->samples.size();
            for (const SimGameResult* g : members) rows = std::min(rows, g->samples.size());
            Value time = Value::MakeArray();
            // One array per entry of kPercentiles, in the same order.
            Value money[3] = {Value::MakeArray(), Value::MakeArray(), Value::MakeArray()};
            Value income[3] = {Value::MakeArray(), Value::MakeArray(), Value::MakeArray()};
            for (size_t r = 0; r < rows; r++) {
                std::vector<double> m, inc;
                for (const SimGameResult* g : members) {
                    m.push_back(g->samples[r].money);
                    inc.push_back(g->samples[r].incomePerSecond);
                }
                // Samples are matched by row number, not by time, and the first member's times
                // label the points. This needs games sampled at the same period.
                time.Push(Value::Number(members.front()->samples[r].time));
                for (size_t i = 0; i < 3; i++) {
                    // Percentiles are taken afresh at each point, so a curve may pass from one
                    // game's values to another's and need not trace any single game.
                    money[i].Push(Finite(Percentile(m, kPercentiles[i])));
                    income[i].Push(Finite(Percentile(inc, kPercentiles[i])));
                }
            }
            Value band = Value::MakeObject();
            band.Add("economy", Value::String(economy));
            band.Add("strategy", Value::String(strategy));
            band.Add("time", std::move(time));
            Value moneyOut = Value::MakeObject(), incomeOut = Value::MakeObject();
            for (size_t i = 0; i < 3; i++) {
                moneyOut.Add(kPercentileKeys[i], std::move(money[i]));
                incomeOut.Add(kPercentileKeys[i], std::move(income[i]));
            }
            band.Add("money", std::move(moneyOut));
            band.Add("income", std::move(incomeOut));
            bands.Push(std::move(band));
        }
    }
    Value out = Value::MakeObject();
    out.Add("summary", Summary());
    out.Add("bands", std::move(bands));
    return out;
}

}  // namespace app
