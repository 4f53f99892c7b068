/*
 * Turns the results of many simulated games into four CSV tables, reads such tables back, and
 * condenses the games into JSON for a summary and a report page. Read parses the games table
 * first, hangs the rows of the other tables on the games it lists, orders everything by time and
 * ends with Sort, which fixes the order the listings and the JSON follow. Summary, Comparison and
 * ReportData group the games by economy and strategy through Members, then reduce each group to
 * percentiles. Infinity stands for a time never reached throughout the calculations and turns into
 * a null value only when the JSON is built. The headers are shared by writer and reader, so a
 * column that moves must move in the header, the CSV method and Read together.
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
#include <tuple>

#include "app/Bot.h"
#include "engine/Random.h"

namespace app {

namespace {

using engine::json::Value;

// Marks a milestone that was never reached. It sorts behind every real time, so such games still
// count in a percentile instead of dropping out of it.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The hours at which AtHours takes a reading; those beyond the simulated span are skipped there.
constexpr double kIncomeHours[] = {1, 2, 4, 8, 16, 24, 48};
// Runs parallel to kPercentileKeys: the same index picks a fraction and its JSON key, so both
// lists must keep the same length and order.
constexpr double kPercentiles[] = {0.1, 0.5, 0.9};
constexpr const char* kPercentileKeys[] = {"p10", "median", "p90"};
constexpr double kDay = 24 * 3600;

// The exact first line of the series table. The reader compares it character by character and then
// addresses cells by position, 0 for the economy up to 23 for the ad revenue.
const char* kSeriesHeader =
    "economy,strategy,seed,time,played,playing,money,money_earned,earned_per_second,income_label,floor,"
    "floors_owned,"
    "jugglers_1,jugglers_2,jugglers_3,jugglers_4,jugglers_5,merges,style_index,income_index,interstitials_"
    "shown,"
    "rewarded_shown,banner_shown,ad_revenue";
const char* kMilestonesHeader = "economy,strategy,seed,milestone,time";
// The last six columns are two findings of three cells each, starting at positions 14 and 17;
// ReadFinding depends on the time coming first in each.
const char* kGamesHeader =
    "economy,baseline,strategy,seed,seconds,dt,sample,played,purchases,longest_wait,longest_wait_start,"
    "outcome,stalls,"
    "violations,first_stall_at,first_stall,first_stall_state,first_violation_at,first_violation,first_"
    "violation_state";
const char* kSessionsHeader =
    "economy,strategy,seed,session,start,length,purchases,interstitials_shown,rewarded_shown,ad_revenue,"
    "money_earned,"
    "milestones";

/// Full precision: a table read back gives the numbers it was written from.
std::string Num(double v) { return engine::json::FormatDouble(v); }

/// A CSV cell: quoted when it holds a comma or a quote; line breaks become spaces.
std::string Text(const std::string& text) {
    // Line breaks have to go because the reader splits the text into lines before it looks at
    // quotes, so a break inside a quoted cell would cut the row in two.
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::replace(flat.begin(), flat.end(), '\r', ' ');
    if (flat.find_first_of(",\"") == std::string::npos) return flat;
    std::string out = "\"";
    // A quote inside the cell is doubled, which SplitCells undoes: the cell a"b,c is written as
    // "a""b,c".
    for (char c : flat) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The position of a strategy in the bot's list of names, used as a sort key. An unknown name gets
// the length of the list, so it lands behind all known ones rather than failing.
int StrategyRank(const std::string& name) {
    const std::vector<std::string>& names = Bot::Names();
    auto it = std::find(names.begin(), names.end(), name);
    return static_cast<int>(it - names.begin());
}

// --- reading CSV ---------------------------------------------------------------------------

/// The cells of one line; a quoted cell may hold commas and doubled quotes.
std::vector<std::string> SplitCells(const std::string& line) {
    // Starting with one empty cell means a line with n separating commas always gives n + 1 cells,
    // including an empty last cell after a trailing comma.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quoted) {
            // Inside quotes only a quote is special. Two in a row add one quote and skip the
            // second; a single one ends the quoted part, after which a comma separates cells
            // again.
            if (c != '"')
                cells.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                cells.back() += line[++i];
            else
                quoted = false;
        } else if (c == '"')
            quoted = true;
        else if (c == ',')
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

// One parsed table with typed access to its cells. The constructor checks the header and the width
// of every row, so later code may use any column of the header without a bounds check; the
// accessors check the content and throw with the file name and line.
struct CsvReader {
    std::string file;
    std::vector<std::vector<std::string>> rows;
    // The line in the file that each entry of rows came from. It runs parallel to rows and differs
    // from the row index because of the header and any blank lines.
    std::vector<size_t> lines;

    // Demands the exact header before anything else is read, because cells are found by position:
    // a table with reordered columns would otherwise be read into the wrong fields.
    CsvReader(std::string name, const std::string& text, const char* expected) : file(std::move(name)) {
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != expected)
            throw std::runtime_error(file + ": not a table of tamber sim (its first line differs)");
        // The width comes from the header itself, so a new column needs no separate count here.
        const size_t columns = SplitCells(expected).size();
        for (size_t number = 2; std::getline(in, line); number++) {
            if (line.empty()) continue;
            std::vector<std::string> cells = SplitCells(line);
            if (cells.size() != columns)
                throw std::runtime_error(Where(number) + ": " + std::to_string(cells.size()) +
                                         " cells, not " + std::to_string(columns));
            rows.push_back(std::move(cells));
            lines.push_back(number);
        }
    }

    std::string Where(size_t line) const { return file + " line " + std::to_string(line); }

    /// A finite number of at least `low`.
    double Number(size_t row, size_t column, double low = 0) const {
        const std::string& text = rows[row][column];
        char* end = nullptr;
        errno = 0;
        // An empty cell never reaches strtod, so end stays null for it; the next check must
        // therefore test for empty text before it looks at *end.
        double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
        // Requiring strtod to stop at the end of the cell rejects text such as 12abc, which would
        // otherwise be read as 12. The finite check is needed because strtod also accepts inf and
        // nan.
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
            throw std::runtime_error(Where(lines[row]) + ": '" + text + "' is not a number");
        if (v < low) throw std::runtime_error(Where(lines[row]) + ": " + text + " is below " + Num(low));
        return v;
    }
    /// A whole number in [low, high]: a count or an index, never cast from a fraction or a huge value.
    int64_t Whole(size_t row, size_t column, int64_t low, int64_t high) const {
        double v = Number(row, column, static_cast<double>(low));
        // Both checks come before the cast, since converting a double outside the integer's range
        // is undefined. With limits 0 and 1, the cell 0.5 fails the first check and 2 fails the
        // second.
        if (v != std::floor(v) || v > static_cast<double>(high))
            throw std::runtime_error(Where(lines[row]) + ": '" + rows[row][column] +
                                     "' is not a whole number from " + std::to_string(low) + " to " +
                                     std::to_string(high));
        return static_cast<int64_t>(v);
    }
    int Int(size_t row, size_t column, int low = 0) const {
        // The upper limit is the largest 32-bit value, so narrowing the result to int loses
        // nothing.
        return static_cast<int>(Whole(row, column, low, std::numeric_limits<int32_t>::max()));
    }
    /// A seed: digits only, read exactly (a double would round seeds past 2^53).
    uint64_t Seed(size_t row, size_t column) const {
        const std::string& text = rows[row][column];
        // Nineteen digits reach at most 9999999999999999999, which is below the unsigned 64-bit
        // maximum of 18446744073709551615, so stoull cannot overflow. The digit check also keeps
        // out signs and spaces, which stoull would accept.
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error(Where(lines[row]) + ": '" + text + "' is not a seed");
        return std::stoull(text);
    }
    bool Flag(size_t row, size_t column) const { return Whole(row, column, 0, 1) == 1; }
};

// Identifies one game across the tables. Economy, strategy and seed together must be unique, which
// Read enforces while it builds its index.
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
    // Values are passed on with their infinities, so a percentile that falls among games that
    // never got there comes out as null instead of being computed from the rest.
    for (size_t i = 0; i < std::size(kPercentiles); i++)
        out.Add(kPercentileKeys[i], Finite(Percentile(values, kPercentiles[i])));
    return out;
}

Value Strings(const std::vector<std::string>& items) {
    Value out = Value::MakeArray();
    for (const std::string& s : items) out.Push(Value::String(s));
    return out;
}

// True for a game whose watch recorded neither a stall nor a violation outcome. Milestone timings,
// target checks and comparisons use this to leave out flagged games.
bool Clean(const SimGameResult& g) { return Classify(g.watch) == SimOutcome::Finished; }

/// The first time of `name` in the game; infinite when it never happened.
double FirstTime(const SimGameResult& g, const std::string& name) {
    // Returns the first match in list order, which is the earliest one because Read sorts the
    // milestones by time.
    for (const SimMilestone& m : g.milestones)
        if (m.name == name) return m.time;
    return kInfinity;
}

/// Every milestone name of the games, in listing order.
std::vector<std::string> MilestoneNames(const std::vector<const SimGameResult*>& games) {
    // MilestoneBefore decides the order and also what counts as a duplicate: two names neither of
    // which comes before the other are kept once. The function has to be passed to the
    // constructor, as a default-built function pointer would be null.
    std::set<std::string, decltype(&MilestoneBefore)> names(&MilestoneBefore);
    for (const SimGameResult* g : games)
        for (const SimMilestone& m : g->milestones) names.insert(m.name);
    return {names.begin(), names.end()};
}

/// The last row at or before `time` that was taken while playing (a casual player's rows while
/// away repeat the last play).
const SimSample* LastPlayedAt(const SimGameResult& g, double time) {
    const SimSample* found = nullptr;
    for (const SimSample& s : g.samples)
        if (s.time <= time + 1e-6 && (s.playing || !found)) found = &s;
    return found;
}

// Gives each compared milestone its own repeatable random seed from its name. Reading bytes as
// unsigned char makes the result independent of whether char is signed, and the unsigned
// multiplication simply wraps on overflow.
uint64_t NameHash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a: the same seed on every machine
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

// Sorts its own copy of the values and interpolates linearly between the two nearest ranks; p is a
// fraction from 0 to 1. For 10, 20, 30, 40 and p = 0.9 the position is 2.7, giving 30 + 10 * 0.7 =
// 37. No values at all gives infinity, which the JSON shows as null.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return kInfinity;
    std::sort(values.begin(), values.end());
    double position = p * static_cast<double>(values.size() - 1);
    auto below = static_cast<size_t>(std::floor(position));
    size_t above = std::min(below + 1, values.size() - 1);
    double fraction = position - static_cast<double>(below);
    // Infinities are settled before any arithmetic, because subtracting them or multiplying them
    // by zero would give NaN. An infinite upper neighbour only matters when it has weight: for 5,
    // 8 and infinity the median is 8, while the 90th percentile at position 1.8 is infinite.
    if (!std::isfinite(values[below]) || (fraction > 0 && !std::isfinite(values[above]))) return kInfinity;
    if (fraction == 0) return values[below];
    return values[below] + (values[above] - values[below]) * fraction;
}

// Estimates how far the median could move by chance: it redraws the sample many times and takes
// the spread of the medians. The same differences, seed and rounds repeat the same draws. Without
// differences the default Interval comes back.
Interval BootstrapMedian(const std::vector<double>& differences, uint64_t seed, int rounds) {
    Interval out;
    if (differences.empty()) return out;
    out.median = Percentile(differences, 0.5);
    engine::Random random(seed);
    std::vector<double> medians, draw(differences.size());
    medians.reserve(static_cast<size_t>(rounds));
    const auto n = static_cast<int>(differences.size());
    for (int r = 0; r < rounds; r++) {
        // Draws as many values as the sample holds, and the same one may be drawn repeatedly; that
        // repetition is what makes the medians vary. The draw buffer is reused between rounds,
        // while Percentile sorts only its copy.
        for (double& d : draw) d = differences[static_cast<size_t>(random.Range(0, n))];
        medians.push_back(Percentile(draw, 0.5));
    }
    // The 5th and 95th percentile enclose the middle 90 percent of the redrawn medians. A single
    // difference of 40 can only be redrawn as itself, so low, median and high are all 40.
    out.low = Percentile(medians, 0.05);
    out.high = Percentile(medians, 0.95);
    return out;
}

// Puts the games in their display order: baseline economy first, the other economies as the setup
// lists them, then strategies in the bot's order, then seeds ascending. It moves the games, so
// pointers from Members and indexes taken earlier no longer refer to the same game.
void SimTables::Sort() {
    std::vector<std::string> order;
    // The setup is optional, so the list stays empty when there is none and the economies then
    // fall back to alphabetical order.
    if (const Value* listed = setup.IsObject() ? setup.Find("economies") : nullptr)
        for (const Value& e : listed->AsArray())
            if (const Value* label = e.Find("label")) order.push_back(label->AsString());
    // An economy the setup does not list gets the length of the list as its rank and so comes
    // after the listed ones.
    auto economyRank = [&order](const std::string& e) {
        return static_cast<size_t>(std::find(order.begin(), order.end(), e) - order.begin());
    };
    std::stable_sort(games.begin(), games.end(), [&](const SimGameResult& a, const SimGameResult& b) {
        auto key = [&](const SimGameResult& g) {
            // The comparison with the baseline comes first because false orders before true. The
            // names follow their ranks to separate economies or strategies that share the rank for
            // unknown names; without them their games would be mixed by seed.
            return std::make_tuple(g.id.economy != baseline, economyRank(g.id.economy), g.id.economy,
                                   StrategyRank(g.id.strategy), g.id.strategy, g.id.seed);
        };
        return key(a) < key(b);
    });
}

std::vector<std::string> SimTables::Economies() const {
    std::vector<std::string> out;
    // The baseline leads the list even when no game belongs to it; callers skip groups without
    // members.
    if (!baseline.empty()) out.push_back(baseline);
    for (const SimGameResult& g : games)
        if (std::find(out.begin(), out.end(), g.id.economy) == out.end()) out.push_back(g.id.economy);
    return out;
}

std::vector<std::string> SimTables::Strategies() const {
    std::vector<std::string> out;
    for (const SimGameResult& g : games)
        if (std::find(out.begin(), out.end(), g.id.strategy) == out.end()) out.push_back(g.id.strategy);
    // The stable sort leaves strategies unknown to the bot, which share one rank, in the order the
    // games brought them.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return StrategyRank(a) < StrategyRank(b);
    });
    return out;
}

std::string SimTables::SeriesCsv() const {
    std::string out = std::string(kSeriesHeader) + "\n";
    auto cell = [&out](const std::string& text) {
        out += ',';
        out += text;
    };
    for (const SimGameResult& g : games) {
        // Every row of a game starts with the same three identifying cells, so the text is built
        // once per game and the other cells each bring their own leading comma.
        std::string prefix = g.id.economy + "," + g.id.strategy + "," + std::to_string(g.id.seed);
        for (const SimSample& s : g.samples) {
            out += prefix;
            for (double v : {s.time, s.played}) cell(Num(v));
            cell(s.playing ? "1" : "0");
            // Money is held as a float, so it is printed as one; the reader casts it back to float
            // after parsing.
            cell(engine::json::FormatFloat(s.money));
            for (double v : {s.moneyEarned, s.earnedPerSecond, s.incomeLabel}) cell(Num(v));
            cell(std::to_string(s.floor));
            cell(std::to_string(s.floorsOwned));
            for (int n : s.jugglers) cell(std::to_string(n));
            for (int n : {s.merges, s.styleIndex, s.incomeIndex, s.interstitials, s.rewarded, s.banners})
                cell(std::to_string(n));
            cell(Num(s.adRevenue));
            out += '\n';
        }
    }
    return out;
}

std::string SimTables::MilestonesCsv() const {
    std::string out = std::string(kMilestonesHeader) + "\n";
    for (const SimGameResult& g : games)
        for (const SimMilestone& m : g.milestones)
            out += g.id.economy + "," + g.id.strategy + "," + std::to_string(g.id.seed) + "," + m.name +
                   "," + Num(m.time) + "\n";
    return out;
}

std::string SimTables::GamesCsv() const {
    std::string out = std::string(kGamesHeader) + "\n";
    // A missing finding still takes up its three cells, hence two bare commas. Only this free text
    // goes through Text, as it may hold commas or quotes.
    auto finding = [](const std::optional<WatchFinding>& f) {
        return f ? Num(f->at) + "," + Text(f->what) + "," + Text(f->state) : std::string(",,");
    };
    // The span, step and sample period belong to the whole set but are repeated in each row; Read
    // takes them back from there and checks that they agree.
    for (const SimGameResult& g : games)
        out += g.id.economy + "," + (g.id.economy == baseline ? "1" : "0") + "," + g.id.strategy + "," +
               std::to_string(g.id.seed) + "," + Num(seconds) + "," + engine::json::FormatFloat(dt) + "," +
               Num(sample) + "," + Num(g.played) + "," + std::to_string(g.purchases) + "," +
               Num(g.longestWait) + "," + Num(g.longestWaitStart) + "," + OutcomeName(Classify(g.watch)) +
               "," + std::to_string(g.watch.stalls) + "," + std::to_string(g.watch.violations) + "," +
               finding(g.watch.firstStall) + "," + finding(g.watch.firstViolation) + "\n";
    return out;
}

std::string SimTables::SessionsCsv() const {
    std::string out = std::string(kSessionsHeader) + "\n";
    for (const SimGameResult& g : games)
        for (size_t i = 0; i < g.sessions.size(); i++) {
            const SimSession& s = g.sessions[i];
            // Sessions are numbered from 1 in list order. Read sorts by this number, so the order
            // survives even if the rows of the table are rearranged.
            out += g.id.economy + "," + g.id.strategy + "," + std::to_string(g.id.seed) + "," +
                   std::to_string(i + 1) + "," + Num(s.start) + "," + Num(s.length) + "," +
                   std::to_string(s.purchases) + "," + std::to_string(s.interstitials) + "," +
                   std::to_string(s.rewarded) + "," + Num(s.adRevenue) + "," + Num(s.moneyEarned) + "," +
                   std::to_string(s.milestones) + "\n";
        }
    return out;
}

namespace {

std::optional<WatchFinding> ReadFinding(const CsvReader& csv, size_t r, size_t column) {
    // An empty time cell is how the writer marks that there was no finding; the two text cells are
    // then not looked at.
    if (csv.rows[r][column].empty()) return std::nullopt;
    return WatchFinding{csv.Number(r, column), csv.rows[r][column + 1], csv.rows[r][column + 2]};
}

SimOutcome ReadOutcome(const CsvReader& csv, size_t r, size_t column) {
    // Compares with the names the writer uses, so the accepted spellings cannot drift away from
    // the written ones.
    for (SimOutcome o : {SimOutcome::Finished, SimOutcome::Stalled, SimOutcome::Violated})
        if (csv.rows[r][column] == OutcomeName(o)) return o;
    throw std::runtime_error(csv.Where(csv.lines[r]) + ": '" + csv.rows[r][column] + "' is not an outcome");
}

}  // namespace

// Rebuilds the results from the texts of the four tables and the optional setup. Anything
// malformed throws rather than being skipped, so a returned set is complete. The games table must
// be read first, since rows of the other tables are attached to games it lists, and sorting must
// come last because it moves the games.
SimTables SimTables::Read(const std::string& series, const std::string& milestones,
                          const std::string& gamesText, const std::string& sessions,
                          const std::string& setupText) {
    SimTables tables;
    if (!setupText.empty()) {
        std::string error;
        std::optional<Value> setup = engine::json::Parse(setupText, &error);
        // Only setup text that is present but not a JSON object is an error; an empty text leaves
        // the setup unset.
        if (!setup || !setup->IsObject()) throw std::runtime_error("setup.json is not readable: " + error);
        tables.setup = std::move(*setup);
        if (const Value* target = tables.setup.Find("target"))
            for (const Value& t : target->AsArray())
                if (t.Find("milestone") && t.Find("by"))
                    tables.target.push_back({t.Find("milestone")->AsString(), t.Find("by")->AsNumber()});
    }
    CsvReader games("games.csv", gamesText, kGamesHeader);
    // Holds positions rather than pointers because tables.games still grows while the index is
    // filled, and growth may move its elements.
    std::map<GameKey, size_t> index;
    for (size_t r = 0; r < games.rows.size(); r++) {
        const auto& row = games.rows[r];
        SimGameResult g;
        g.id.economy = row[0];
        g.id.strategy = row[2];
        g.id.seed = games.Seed(r, 3);
        if (games.Flag(r, 1)) tables.baseline = g.id.economy;
        // The step is compared as a float because that is how it is stored; a double 0.1 would
        // never equal the float 0.1f, and every second row would be rejected.
        double seconds = games.Number(r, 4), dt = games.Number(r, 5), sample = games.Number(r, 6);
        // Percentiles over time compare games sample by sample: every game must cover the same span.
        if (r > 0 &&
            (seconds != tables.seconds || static_cast<float>(dt) != tables.dt || sample != tables.sample))
            throw std::runtime_error("games.csv line " + std::to_string(games.lines[r]) +
                                     ": a game of another length, step or sample period than the first");
        tables.seconds = seconds;
        tables.dt = static_cast<float>(dt);
        tables.sample = sample;
        g.played = games.Number(r, 7);
        g.purchases = games.Int(r, 8);
        g.longestWait = games.Number(r, 9);
        g.longestWaitStart = games.Number(r, 10);
        SimOutcome outcome = ReadOutcome(games, r, 11);
        g.watch.stalls = games.Int(r, 12);
        g.watch.violations = games.Int(r, 13);
        g.watch.firstStall = ReadFinding(games, r, 14);
        g.watch.firstViolation = ReadFinding(games, r, 17);
        // The outcome is not stored but derived from the watch data, so the written one only
        // serves as a check that the row was not altered inconsistently.
        if (Classify(g.watch) != outcome)
            throw std::runtime_error(games.Where(games.lines[r]) +
                                     ": the outcome does not match the stalls and violations");
        GameKey key{g.id.economy, g.id.strategy, g.id.seed};
        // The position is the size before the push below, which is where this game will go. A
        // failed insertion means the same economy, strategy and seed appeared before.
        if (!index.emplace(key, tables.games.size()).second)
            throw std::runtime_error("games.csv line " + std::to_string(games.lines[r]) + ": the game " +
                                     row[0] + "," + row[2] + "," + row[3] + " is listed twice");
        tables.games.push_back(std::move(g));
    }
    // Finds the game a row of another table belongs to, from its first three cells. The reference
    // stays valid because no game is added or moved until Sort.
    auto gameOf = [&](const CsvReader& csv, size_t r) -> SimGameResult& {
        GameKey key{csv.rows[r][0], csv.rows[r][1], csv.Seed(r, 2)};
        auto it = index.find(key);
        if (it == index.end())
            throw std::runtime_error(csv.Where(csv.lines[r]) + ": a game games.csv does not list");
        return tables.games[it->second];
    };
    CsvReader rows("series.csv", series, kSeriesHeader);
    for (size_t r = 0; r < rows.rows.size(); r++) {
        SimSample s;
        s.time = rows.Number(r, 3);
        s.played = rows.Number(r, 4);
        s.playing = rows.Flag(r, 5);
        s.money = static_cast<float>(rows.Number(r, 6));
        s.moneyEarned = rows.Number(r, 7);
        s.earnedPerSecond = rows.Number(r, 8);
        s.incomeLabel = rows.Number(r, 9);
        // Floors count from 1, so a zero is rejected here, while the counters below may be zero.
        s.floor = rows.Int(r, 10, 1);
        s.floorsOwned = rows.Int(r, 11, 1);
        // The juggler counts fill positions 12 to 16, which ties the array's size to the five
        // columns in the header and to position 17 for the merges.
        for (size_t i = 0; i < s.jugglers.size(); i++) s.jugglers[i] = rows.Int(r, 12 + i);
        s.merges = rows.Int(r, 17);
        s.styleIndex = rows.Int(r, 18);
        s.incomeIndex = rows.Int(r, 19);
        s.interstitials = rows.Int(r, 20);
        s.rewarded = rows.Int(r, 21);
        s.banners = rows.Int(r, 22);
        s.adRevenue = rows.Number(r, 23);
        gameOf(rows, r).samples.push_back(s);
    }
    CsvReader firsts("milestones.csv", milestones, kMilestonesHeader);
    for (size_t r = 0; r < firsts.rows.size(); r++)
        gameOf(firsts, r).milestones.push_back({firsts.rows[r][3], firsts.Number(r, 4)});
    CsvReader spans("sessions.csv", sessions, kSessionsHeader);
    // Collects each game's sessions with their numbers so they can be ordered before they are
    // stored; the session itself does not keep its number. Using the game's address as key works
    // because the games stay in place during this step.
    std::map<SimGameResult*, std::vector<std::pair<int, SimSession>>> numbered;
    for (size_t r = 0; r < spans.rows.size(); r++) {
        SimSession s;
        int number = spans.Int(r, 3, 1);
        s.start = spans.Number(r, 4);
        s.length = spans.Number(r, 5);
        s.purchases = spans.Int(r, 6);
        s.interstitials = spans.Int(r, 7);
        s.rewarded = spans.Int(r, 8);
        s.adRevenue = spans.Number(r, 9);
        s.moneyEarned = spans.Number(r, 10);
        s.milestones = spans.Int(r, 11);
        numbered[&gameOf(spans, r)].emplace_back(number, s);
    }
    for (auto& [game, list] : numbered) {
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [number, s] : list) game->sessions.push_back(s);
    }
    // The rows may come in any order, but LastPlayedAt, Last and FirstTime rely on samples and
    // milestones being in time order.
    for (SimGameResult& g : tables.games) {
        std::stable_sort(g.samples.begin(), g.samples.end(),
                         [](const SimSample& a, const SimSample& b) { return a.time < b.time; });
        std::stable_sort(g.milestones.begin(), g.milestones.end(),
                         [](const SimMilestone& a, const SimMilestone& b) { return a.time < b.time; });
    }
    tables.Sort();
    return tables;
}

std::vector<const SimGameResult*> SimTables::Members(const std::string& economy,
                                                     const std::string& strategy) const {
    // The pointers refer into games, so they hold only while that vector is neither changed nor
    // sorted. After Sort they come in seed order, and a combination without games gives an empty
    // list.
    std::vector<const SimGameResult*> members;
    for (const SimGameResult& g : games)
        if (g.id.economy == economy && g.id.strategy == strategy) members.push_back(&g);
    return members;
}

namespace {

/// Outcome counts and the flagged games with what their watch saw first.
void AddOutcomes(const std::vector<const SimGameResult*>& members, Value& group) {
    int counts[3] = {};
    Value flagged = Value::MakeArray();
    for (const SimGameResult* g : members) {
        SimOutcome outcome = Classify(g->watch);
        // The outcome's numeric value is the index, so the three outcomes must keep the values 0
        // to 2; a further one needs a larger array.
        counts[static_cast<int>(outcome)]++;
        if (outcome == SimOutcome::Finished) continue;
        // The finding shown is the one that matches the outcome, so a game classed as violated
        // shows its violation even if it also has a stall on record.
        const std::optional<WatchFinding>& first =
            outcome == SimOutcome::Stalled ? g->watch.firstStall : g->watch.firstViolation;
        Value entry = Value::MakeObject();
        entry.Add("seed", Value::Integer(static_cast<int64_t>(g->id.seed)));
        entry.Add("outcome", Value::String(OutcomeName(outcome)));
        entry.Add("at", first ? Finite(first->at) : Value());
        entry.Add("what", first ? Value::String(first->what) : Value());
        entry.Add("state", first ? Value::String(first->state) : Value());
        flagged.Push(std::move(entry));
    }
    Value outcomes = Value::MakeObject();
    for (SimOutcome o : {SimOutcome::Finished, SimOutcome::Stalled, SimOutcome::Violated})
        outcomes.Add(OutcomeName(o), Value::Integer(counts[static_cast<int>(o)]));
    group.Add("outcomes", std::move(outcomes));
    group.Add("flagged", std::move(flagged));
}

/// Percentiles of each milestone over the games the watch found clean.
Value MilestoneSpreads(const std::vector<const SimGameResult*>& clean) {
    Value firsts = Value::MakeObject();
    for (const std::string& name : MilestoneNames(clean)) {
        std::vector<double> times;
        int reached = 0;
        for (const SimGameResult* g : clean) {
            // Games that never reached the milestone add infinity on purpose. For times 100, 200
            // and never, p10 is 120, the median 200 and p90 null, with 2 reached; leaving the
            // third out would make the milestone look quicker and more certain than it was.
            times.push_back(FirstTime(*g, name));
            reached += std::isfinite(times.back()) ? 1 : 0;
        }
        Value entry = Spread(times);
        entry.Add("reached", Value::Integer(reached));
        firsts.Add(name, std::move(entry));
    }
    return firsts;
}

/// Per game, `count` of each game divided by its player-days, sessions and hours played.
Value Rates(const std::vector<const SimGameResult*>& members, double seconds,
            double (*count)(const SimGameResult&)) {
    std::vector<double> totals, perDay, perSession, perHour;
    for (const SimGameResult* g : members) {
        double n = count(*g);
        totals.push_back(n);
        // The simulated span counts as player time here, so 6 ads over 172800 seconds make 3 per
        // day, however little of it was played.
        perDay.push_back(n / (seconds / kDay));
        // A game without sessions, or without time played in the next line, counts as a rate of 0
        // instead of dividing by zero.
        perSession.push_back(g->sessions.empty() ? 0 : n / static_cast<double>(g->sessions.size()));
        perHour.push_back(g->played > 0 ? n / (g->played / 3600) : 0);
    }
    Value out = Value::MakeObject();
    out.Add("total", Spread(totals));
    out.Add("perPlayerDay", Spread(perDay));
    out.Add("perSession", Spread(perSession));
    out.Add("perHourPlayed", Spread(perHour));
    return out;
}

// The final row of a game, whose counters Ads takes as the totals for the whole game. A game
// without rows gets a shared default row, so callers need no check and the reference never
// dangles.
const SimSample& Last(const SimGameResult& g) {
    static const SimSample none;
    return g.samples.empty() ? none : g.samples.back();
}

Value Ads(const std::vector<const SimGameResult*>& members, double seconds) {
    Value ads = Value::MakeObject();
    ads.Add("interstitials",
            Rates(members, seconds, [](const SimGameResult& g) { return double(Last(g).interstitials); }));
    ads.Add("rewarded",
            Rates(members, seconds, [](const SimGameResult& g) { return double(Last(g).rewarded); }));
    ads.Add("banners",
            Rates(members, seconds, [](const SimGameResult& g) { return double(Last(g).banners); }));
    ads.Add("revenue", Rates(members, seconds, [](const SimGameResult& g) { return Last(g).adRevenue; }));
    return ads;
}

/// Sessions per game, and what one session holds, over every session of the games.
Value Sessions(const std::vector<const SimGameResult*>& members) {
    // Only the session count has one value per game; the other lists pool the sessions of all
    // games, so a game with many sessions weighs more in those percentiles.
    std::vector<double> count, length, purchases, ads, revenue, earned, milestones;
    for (const SimGameResult* g : members) {
        count.push_back(static_cast<double>(g->sessions.size()));
        for (const SimSession& s : g->sessions) {
            length.push_back(s.length);
            purchases.push_back(s.purchases);
            // Banners are not part of this figure, as a session's table row does not carry them.
            ads.push_back(s.interstitials + s.rewarded);
            revenue.push_back(s.adRevenue);
            earned.push_back(s.moneyEarned);
            milestones.push_back(s.milestones);
        }
    }
    Value out = Value::MakeObject();
    out.Add("perGame", Spread(count));
    out.Add("length", Spread(length));
    out.Add("purchases", Spread(purchases));
    out.Add("adsShown", Spread(ads));
    out.Add("adRevenue", Spread(revenue));
    out.Add("moneyEarned", Spread(earned));
    out.Add("milestones", Spread(milestones));
    return out;
}

/// At each round hour the games reached: the percentiles of a row value, last seen while playing.
Value AtHours(const std::vector<const SimGameResult*>& members, double seconds, double SimSample::*field) {
    Value out = Value::MakeObject();
    for (double hours : kIncomeHours) {
        // Hours past the simulated span are left out entirely rather than filled with the last
        // value: a run of 86400 seconds has entries up to 24h but none for 48h. The tolerance
        // keeps an hour that equals the span despite rounding.
        if (hours * 3600 > seconds + 1e-6) continue;
        std::vector<double> values;
        for (const SimGameResult* g : members) {
            const SimSample* s = LastPlayedAt(*g, hours * 3600);
            // A game with no row by that hour counts as zero, so each game still weighs in.
            values.push_back(s ? s->*field : 0.0);
        }
        out.Add(Num(hours) + "h", Spread(values));
    }
    return out;
}

// Checks each wanted milestone against its deadline, using the median game rather than the
// average. With times 3000, 3500 and 4000 and a deadline of 3600, two games are within it and the
// median of 3500 puts the target on course.
Value TargetCheck(const std::vector<SimTarget>& target, const std::vector<const SimGameResult*>& clean) {
    Value out = Value::MakeArray();
    for (const SimTarget& t : target) {
        std::vector<double> times;
        int within = 0;
        for (const SimGameResult* g : clean) {
            times.push_back(FirstTime(*g, t.milestone));
            // A milestone never reached has an infinite time, which fails this comparison without
            // a special case. The same holds for the median below, also when there are no clean
            // games.
            within += times.back() <= t.by ? 1 : 0;
        }
        double median = Percentile(times, 0.5);
        Value entry = Value::MakeObject();
        entry.Add("milestone", Value::String(t.milestone));
        entry.Add("by", Value::Number(t.by));
        entry.Add("median", Finite(median));
        entry.Add("within", Value::Integer(within));
        entry.Add("on", Value::Bool(median <= t.by));
        out.Push(std::move(entry));
    }
    return out;
}

}  // namespace

// Builds one group for each economy and strategy that has games, followed by facts about the whole
// set. Milestones and targets use clean games alone, while waits, income, ads and sessions cover
// every member, so the two kinds of figures may rest on different numbers of games; games and
// counted tell them apart.
Value SimTables::Summary() const {
    Value groups = Value::MakeArray();
    for (const std::string& economy : Economies()) {
        for (const std::string& strategy : Strategies()) {
            std::vector<const SimGameResult*> members = Members(economy, strategy);
            if (members.empty()) continue;
            std::vector<const SimGameResult*> clean;
            for (const SimGameResult* g : members)
                if (Clean(*g)) clean.push_back(g);
            std::vector<double> waits;
            waits.reserve(members.size());
            for (const SimGameResult* g : members) waits.push_back(g->longestWait);

            Value group = Value::MakeObject();
            group.Add("economy", Value::String(economy));
            group.Add("strategy", Value::String(strategy));
            group.Add("games", Value::Integer(static_cast<int64_t>(members.size())));
            AddOutcomes(members, group);
            // Milestones are timed on clean games only: a stalled game's times say what the fault did.
            group.Add("counted", Value::Integer(static_cast<int64_t>(clean.size())));
            group.Add("milestones", MilestoneSpreads(clean));
            group.Add("earnedPerSecondAt", AtHours(members, seconds, &SimSample::earnedPerSecond));
            group.Add("incomeLabelAt", AtHours(members, seconds, &SimSample::incomeLabel));
            group.Add("moneyEarnedAt", AtHours(members, seconds, &SimSample::moneyEarned));
            group.Add("longestWait", Spread(waits));
            group.Add("ads", Ads(members, seconds));
            group.Add("sessions", Sessions(members));
            if (!target.empty()) group.Add("target", TargetCheck(target, clean));
            groups.Push(std::move(group));
        }
    }
    // The list of milestone names covers flagged games too, so it can hold names that no group has
    // timings for.
    std::vector<const SimGameResult*> all;
    for (const SimGameResult& g : games) all.push_back(&g);
    Value out = Value::MakeObject();
    out.Add("seconds", Value::Number(seconds));
    out.Add("dt", Value::Float(dt));
    out.Add("sample", Value::Number(sample));
    out.Add("baseline", baseline.empty() ? Value() : Value::String(baseline));
    out.Add("economies", Strings(Economies()));
    out.Add("strategies", Strings(Strategies()));
    out.Add("milestoneNames", Strings(MilestoneNames(all)));
    // The range starts from an actual seed, since starting at zero would make the lowest seed
    // always zero. It is the span from lowest to highest and does not promise that each seed
    // between them was run. An empty set gives 0-0.
    uint64_t first = games.empty() ? 0 : games.front().id.seed, last = first;
    for (const SimGameResult& g : games) {
        first = std::min(first, g.id.seed);
        last = std::max(last, g.id.seed);
    }
    out.Add("seeds", Value::String(std::to_string(first) + "-" + std::to_string(last)));
    out.Add("groups", std::move(groups));
    // Without a baseline there is nothing to compare with, so the key is left out altogether.
    if (!baseline.empty()) out.Add("comparison", Comparison());
    out.Add("setup", setup);
    return out;
}

// Measures how each other economy shifts the milestone times against the baseline. Games are
// paired by strategy and seed, and the differences are taken within a pair, which removes much of
// the variation between seeds that a comparison of two medians would contain.
Value SimTables::Comparison() const {
    Value out = Value::MakeArray();
    for (const std::string& economy : Economies()) {
        if (economy == baseline) continue;
        for (const std::string& strategy : Strategies()) {
            // The baseline's clean games by seed, for finding the partner of each game below.
            std::map<uint64_t, const SimGameResult*> before;
            for (const SimGameResult* g : Members(baseline, strategy))
                if (Clean(*g)) before[g->id.seed] = g;
            std::vector<std::pair<const SimGameResult*, const SimGameResult*>> pairs;
            // A pair needs both games clean: one flagged game drops its partner as well, so seeds
            // can be lower than either group's count of games.
            for (const SimGameResult* g : Members(economy, strategy))
                if (auto it = before.find(g->id.seed); it != before.end() && Clean(*g))
                    pairs.emplace_back(it->second, g);
            if (pairs.empty()) continue;
            std::vector<const SimGameResult*> paired;
            for (const auto& [a, b] : pairs) paired.insert(paired.end(), {a, b});
            Value milestones = Value::MakeObject();
            for (const std::string& name : MilestoneNames(paired)) {
                // A game that never got there counts as getting there at the end: the difference
                // is then a bound, never larger than the real one.
                std::vector<double> differences;
                int reachedBefore = 0, reachedAfter = 0;
                for (const auto& [a, b] : pairs) {
                    double ta = FirstTime(*a, name), tb = FirstTime(*b, name);
                    reachedBefore += std::isfinite(ta) ? 1 : 0;
                    reachedAfter += std::isfinite(tb) ? 1 : 0;
                    // When neither game got there the pair says nothing about the milestone;
                    // counting it as a difference of 0 would pull the median towards no change.
                    if (!std::isfinite(ta) && !std::isfinite(tb)) continue;
                    // Negative means the compared economy got there sooner. With a span of 86400
                    // seconds, a baseline time of 80000 and a partner that never arrived give
                    // 6400; the reverse gives -6400. Capping also keeps infinities out of the
                    // resampling.
                    differences.push_back(std::min(tb, seconds) - std::min(ta, seconds));
                }
                // Seeding from the names gives each milestone the same draws on every run,
                // whatever else is in the set.
                Interval interval =
                    BootstrapMedian(differences, NameHash(economy + "/" + strategy + "/" + name));
                Value entry = Value::MakeObject();
                entry.Add("median", Finite(interval.median));
                entry.Add("low", Finite(interval.low));
                entry.Add("high", Finite(interval.high));
                entry.Add("pairs", Value::Integer(static_cast<int64_t>(differences.size())));
                entry.Add("reachedBefore", Value::Integer(reachedBefore));
                entry.Add("reachedAfter", Value::Integer(reachedAfter));
                milestones.Add(name, std::move(entry));
            }
            Value group = Value::MakeObject();
            group.Add("economy", Value::String(economy));
            group.Add("strategy", Value::String(strategy));
            group.Add("seeds", Value::Integer(static_cast<int64_t>(pairs.size())));
            group.Add("milestones", std::move(milestones));
            out.Push(std::move(group));
        }
    }
    return out;
}

namespace {

/// The 10th, 50th and 90th percentile of one row value across the games, row by row.
Value Band(const std::vector<const SimGameResult*>& members, size_t rows, double (*value)(const SimSample&)) {
    // One array for each percentile, filled in step with the rows, so each lines up with the time
    // axis that ReportData builds.
    Value out[3] = {Value::MakeArray(), Value::MakeArray(), Value::MakeArray()};
    for (size_t r = 0; r < rows; r++) {
        std::vector<double> v;
        v.reserve(members.size());
        // There is no bounds check here: rows must not exceed the sample count of any member,
        // which ReportData ensures by passing the smallest.
        for (const SimGameResult* g : members) v.push_back(value(g->samples[r]));
        for (size_t i = 0; i < 3; i++) out[i].Push(Finite(Percentile(v, kPercentiles[i])));
    }
    Value band = Value::MakeObject();
    for (size_t i = 0; i < 3; i++) band.Add(kPercentileKeys[i], std::move(out[i]));
    return band;
}

}  // namespace

// Gathers what the report page draws: Summary plus, for each group with games, percentile bands
// over time. The bands include flagged games, which are also listed as separate lines cut to the
// same number of rows.
Value SimTables::ReportData() const {
    Value bands = Value::MakeArray();
    for (const std::string& economy : Economies()) {
        for (const std::string& strategy : Strategies()) {
            std::vector<const SimGameResult*> members = Members(economy, strategy);
            if (members.empty()) continue;
            size_t rows = members.front()->samples.size();
            // The shortest game sets the length for the whole group, so every row index is valid
            // in each member; one game without samples leaves the group's curves empty.
            for (const SimGameResult* g : members) rows = std::min(rows, g->samples.size());
            Value time = Value::MakeArray();
            // The first member's times serve for all of them. That works because rows are matched
            // by index and Read accepts only games of the same span, step and sample period.
            for (size_t r = 0; r < rows; r++) time.Push(Value::Number(members.front()->samples[r].time));
            Value band = Value::MakeObject();
            band.Add("economy", Value::String(economy));
            band.Add("strategy", Value::String(strategy));
            band.Add("time", std::move(time));
            band.Add("money", Band(members, rows, [](const SimSample& s) { return double(s.money); }));
            band.Add("earned", Band(members, rows, [](const SimSample& s) { return s.moneyEarned; }));
            band.Add("earnedPerSecond",
                     Band(members, rows, [](const SimSample& s) { return s.earnedPerSecond; }));
            band.Add("incomeLabel", Band(members, rows, [](const SimSample& s) { return s.incomeLabel; }));
            // Flagged games are drawn one by one over the bands.
            Value flagged = Value::MakeArray();
            for (const SimGameResult* g : members) {
                if (Clean(*g)) continue;
                Value line = Value::MakeObject(), earned = Value::MakeArray(), rate = Value::MakeArray(),
                      held = Value::MakeArray();
                for (size_t r = 0; r < rows; r++) {
                    earned.Push(Finite(g->samples[r].moneyEarned));
                    rate.Push(Finite(g->samples[r].earnedPerSecond));
                    held.Push(Finite(g->samples[r].money));
                }
                line.Add("seed", Value::Integer(static_cast<int64_t>(g->id.seed)));
                line.Add("outcome", Value::String(OutcomeName(Classify(g->watch))));
                line.Add("earned", std::move(earned));
                line.Add("earnedPerSecond", std::move(rate));
                line.Add("money", std::move(held));
                line.Add("longestWait", Finite(g->longestWait));
                Value floors = Value::MakeObject();
                // Searching backwards from position 0 tests only the start of the name, so this
                // keeps milestones that begin with the word floor and a space, such as floor 3,
                // with the time each was reached.
                for (const SimMilestone& m : g->milestones)
                    if (m.name.rfind("floor ", 0) == 0) floors.Add(m.name, Finite(m.time));
                line.Add("floors", std::move(floors));
                flagged.Push(std::move(line));
            }
            band.Add("flagged", std::move(flagged));
            bands.Push(std::move(band));
        }
    }
    Value out = Value::MakeObject();
    out.Add("summary", Summary());
    out.Add("bands", std::move(bands));
    return out;
}

}  // namespace app
