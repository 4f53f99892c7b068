/*
 * Maps event names to attribution tokens, starting from a built-in table that a JSON document can
 * partly or wholly override. The names and their order are fixed, so one shared index from name to
 * position serves every copy of the rows. The tokens in use belong to the current runtime, and the
 * lookups read them through Current. Configure checks a changed copy and swaps it in only when all
 * of it is valid; ResetToDefaults brings the built-in tokens back. The milestone levels are
 * generated by rule and must stay in step with the LEVEL_COMPLETED rows of the table.
 */
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "engine/Json.h"
#include "engine/RuntimeApi.h"

namespace {

// The publisher account's tokens; the token asset ships the same table.
constexpr std::pair<const char*, const char*> kDefaultRows[] = {
    {"INTERSTITIAL_CLICKED", "kfhfgt"}, {"REWARDED_CLICKED", "0m4gsl"},
    {"REWARDED_WATCHED", "m1p7pb"},     {"LEVEL_STARTED", "z8fkvu"},
    {"LEVEL_COMPLETED", "g16b1w"},      {"AD_IMPRESSIONS_INTERVAL_10", "7d3pps"},
    {"TUTORIAL_COMPLETED", "9cwbos"},   {"AD_WATCHED", "jvz9ar"},
    {"LEVEL_COMPLETED_001", "hm4smc"},  {"LEVEL_COMPLETED_002", "1m2uy1"},
    {"LEVEL_COMPLETED_003", "z47jy9"},  {"LEVEL_COMPLETED_004", "1ukim2"},
    {"LEVEL_COMPLETED_005", "9tv9zm"},  {"LEVEL_COMPLETED_006", "18y82x"},
    {"LEVEL_COMPLETED_007", "qb5chi"},  {"LEVEL_COMPLETED_008", "wl8xfi"},
    {"LEVEL_COMPLETED_009", "a55tbu"},  {"LEVEL_COMPLETED_010", "gngn6w"},
    {"LEVEL_COMPLETED_011", "8fria6"},  {"LEVEL_COMPLETED_012", "xejx4y"},
    {"LEVEL_COMPLETED_013", "qa6p9i"},  {"LEVEL_COMPLETED_014", "hqxwah"},
    {"LEVEL_COMPLETED_015", "8oxf0h"},  {"LEVEL_COMPLETED_016", "z7fnkn"},
    {"LEVEL_COMPLETED_017", "fa8sx8"},  {"LEVEL_COMPLETED_018", "gtmuqe"},
    {"LEVEL_COMPLETED_019", "5f9akg"},  {"LEVEL_COMPLETED_020", "bb4yb9"},
    {"LEVEL_COMPLETED_021", "cohlzl"},  {"LEVEL_COMPLETED_022", "tzsfs4"},
    {"LEVEL_COMPLETED_023", "lg5n77"},  {"LEVEL_COMPLETED_024", "h1gpz5"},
    {"LEVEL_COMPLETED_025", "hjggrd"},  {"LEVEL_COMPLETED_026", "t8y2sf"},
    {"LEVEL_COMPLETED_027", "x41lwj"},  {"LEVEL_COMPLETED_028", "g0np6u"},
    {"LEVEL_COMPLETED_029", "m6vtyy"},  {"LEVEL_COMPLETED_030", "igapmq"},
    {"LEVEL_COMPLETED_031", "m903k9"},  {"LEVEL_COMPLETED_032", "me9ju4"},
    {"LEVEL_COMPLETED_033", "gsb9s6"},  {"LEVEL_COMPLETED_034", "g8ms73"},
    {"LEVEL_COMPLETED_035", "csrupp"},  {"LEVEL_COMPLETED_036", "z48bmd"},
    {"LEVEL_COMPLETED_037", "k6xsol"},  {"LEVEL_COMPLETED_038", "t5zin8"},
    {"LEVEL_COMPLETED_039", "9yn1nj"},  {"LEVEL_COMPLETED_040", "f69va5"},
    {"LEVEL_COMPLETED_041", "qdecv6"},  {"LEVEL_COMPLETED_042", "hjr2tn"},
    {"LEVEL_COMPLETED_043", "93qk5a"},  {"LEVEL_COMPLETED_044", "5wsxhy"},
    {"LEVEL_COMPLETED_045", "yjmh7c"},  {"LEVEL_COMPLETED_046", "sibs1o"},
    {"LEVEL_COMPLETED_047", "k0t351"},  {"LEVEL_COMPLETED_048", "7yfdz2"},
    {"LEVEL_COMPLETED_049", "doer7i"},  {"LEVEL_COMPLETED_050", "tvpy3a"},
    {"LEVEL_COMPLETED_051", "2138n5"},  {"LEVEL_COMPLETED_052", "e8sg0m"},
    {"LEVEL_COMPLETED_053", "8u8462"},  {"LEVEL_COMPLETED_054", "b6n4a6"},
    {"LEVEL_COMPLETED_055", "fbtd8r"},  {"LEVEL_COMPLETED_056", "av9erk"},
    {"LEVEL_COMPLETED_057", "tdra2w"},  {"LEVEL_COMPLETED_058", "3fm0vd"},
    {"LEVEL_COMPLETED_059", "sbdjf6"},  {"LEVEL_COMPLETED_060", "68pt73"},
    {"LEVEL_COMPLETED_061", "0d2ns8"},  {"LEVEL_COMPLETED_062", "qzhqzv"},
    {"LEVEL_COMPLETED_063", "ta69h2"},  {"LEVEL_COMPLETED_064", "0kt8jx"},
    {"LEVEL_COMPLETED_065", "ehwpjv"},  {"LEVEL_COMPLETED_066", "s848re"},
    {"LEVEL_COMPLETED_067", "79vflq"},  {"LEVEL_COMPLETED_068", "gxsejs"},
    {"LEVEL_COMPLETED_069", "772ucy"},  {"LEVEL_COMPLETED_070", "iur8sh"},
    {"LEVEL_COMPLETED_071", "jxw7i3"},  {"LEVEL_COMPLETED_072", "83hzls"},
    {"LEVEL_COMPLETED_073", "fc9hom"},  {"LEVEL_COMPLETED_074", "n4uesv"},
    {"LEVEL_COMPLETED_075", "cr6yxr"},  {"LEVEL_COMPLETED_076", "fjawxr"},
    {"LEVEL_COMPLETED_077", "7q30wu"},  {"LEVEL_COMPLETED_078", "19mnwz"},
    {"LEVEL_COMPLETED_079", "gulnf7"},  {"LEVEL_COMPLETED_080", "ih8se4"},
    {"LEVEL_COMPLETED_081", "my7lqe"},  {"LEVEL_COMPLETED_082", "md3kv0"},
    {"LEVEL_COMPLETED_083", "uslut1"},  {"LEVEL_COMPLETED_084", "o0du9t"},
    {"LEVEL_COMPLETED_085", "72k6bh"},  {"LEVEL_COMPLETED_086", "rh5lwp"},
    {"LEVEL_COMPLETED_087", "s67q66"},  {"LEVEL_COMPLETED_088", "g3s7wu"},
    {"LEVEL_COMPLETED_089", "ru36g1"},  {"LEVEL_COMPLETED_090", "eg7ia9"},
    {"LEVEL_COMPLETED_091", "zvxadh"},  {"LEVEL_COMPLETED_092", "ii7o87"},
    {"LEVEL_COMPLETED_093", "8mmwtf"},  {"LEVEL_COMPLETED_094", "h42xi5"},
    {"LEVEL_COMPLETED_095", "n836sn"},  {"LEVEL_COMPLETED_096", "zd5rke"},
    {"LEVEL_COMPLETED_097", "qio139"},  {"LEVEL_COMPLETED_098", "c0vepx"},
    {"LEVEL_COMPLETED_099", "1ork4j"},  {"LEVEL_COMPLETED_100", "wsf4fz"},
    {"LEVEL_COMPLETED_105", "emv7ac"},  {"LEVEL_COMPLETED_110", "erx3vt"},
    {"LEVEL_COMPLETED_115", "7b5b5x"},  {"LEVEL_COMPLETED_120", "1lfgyq"},
    {"LEVEL_COMPLETED_125", "4c2xzy"},  {"LEVEL_COMPLETED_130", "wa8x3e"},
    {"LEVEL_COMPLETED_135", "pdiq4b"},  {"LEVEL_COMPLETED_140", "1pqgf4"},
    {"LEVEL_COMPLETED_145", "7b9y7s"},  {"LEVEL_COMPLETED_150", "bs7vfu"},
    {"LEVEL_COMPLETED_160", "xqibto"},  {"LEVEL_COMPLETED_170", "zh2t2p"},
    {"LEVEL_COMPLETED_180", "8qleaa"},  {"LEVEL_COMPLETED_190", "7ad1vq"},
    {"LEVEL_COMPLETED_200", "kr69f9"},  {"LEVEL_COMPLETED_225", "vbzgol"},
    {"LEVEL_COMPLETED_250", "1vemxc"},  {"LEVEL_COMPLETED_275", "uus16z"},
    {"LEVEL_COMPLETED_300", "8oau60"},  {"LEVEL_COMPLETED_325", "2ap62k"},
    {"LEVEL_COMPLETED_350", "o8z4if"},  {"LEVEL_COMPLETED_375", "hhlvrd"},
    {"LEVEL_COMPLETED_400", "66qar5"},  {"LEVEL_COMPLETED_425", "5fsnpj"},
    {"LEVEL_COMPLETED_450", "ma1g9d"},  {"LEVEL_COMPLETED_475", "ok44ms"},
    {"LEVEL_COMPLETED_500", "9qd3wc"},
};

// Keeps the order of kDefaultRows, since the positions in RowIndex are applied to the vector built
// here.
std::vector<OrvelAdjustEventTokens::Row> DefaultRows() {
    std::vector<OrvelAdjustEventTokens::Row> rows;
    for (const auto& [row, token] : kDefaultRows) rows.emplace_back(row, token);
    return rows;
}

// Row name to its place in the table; the names never change, only the tokens.
const std::map<std::string, size_t, std::less<>>& RowIndex() {
    // Built on first use and then shared. The transparent comparison std::less<> lets Find search
    // with a string_view without first making a std::string.
    static const std::map<std::string, size_t, std::less<>> index = [] {
        std::map<std::string, size_t, std::less<>> built;
        // emplace keeps the first entry for a name, so a name listed twice would leave its second
        // row out of reach of Find and Configure.
        for (size_t i = 0; i < std::size(kDefaultRows); i++) built.emplace(kDefaultRows[i].first, i);
        return built;
    }();
    return index;
}

// Exactly six characters, lower-case letters or digits. An upper-case letter, a space or a seventh
// character makes the token invalid. The explicit ranges keep the test independent of the locale.
bool IsWellFormedToken(const std::string& token) {
    if (token.size() != 6) return false;
    for (char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Why a table of tokens cannot be used, or nothing.
std::optional<std::string> DuplicateToken(const std::vector<OrvelAdjustEventTokens::Row>& rows) {
    // Maps each token to the first row that uses it.
    std::map<std::string, std::string> owner;
    for (const auto& [row, token] : rows) {
        // When the token is already present, emplace changes nothing and returns the existing
        // entry, so it->second names the earlier row and row the later one.
        auto [it, added] = owner.emplace(token, row);
        if (!added) return "rows " + it->second + " and " + row + " share the token \"" + token + "\"";
    }
    return std::nullopt;
}

// Always returns false, so that a failed check can store its message and leave Configure in one
// statement. The caller may pass a null error when it does not want the text.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

// Starts out filled with the built-in tokens, so lookups work without any call to Configure.
struct OrvelAdjustEventTokenTable {
    std::vector<OrvelAdjustEventTokens::Row> rows = DefaultRows();
};

// Needs a current runtime: the pointer is used without a test, unlike in Logger, which drops its
// message when there is none.
OrvelAdjustEventTokens::Table& OrvelAdjustEventTokens::Current() {
    return engine::Runtime::Current()->Global<Table>();
}

// For names known to be in the table. Find's result is dereferenced directly, so a name passed
// here must match a row of kDefaultRows exactly. The reference points into the current rows; copy
// the string to keep it beyond a later Configure or ResetToDefaults.
const std::string& OrvelAdjustEventTokens::Single(std::string_view row) { return *Find(row); }

const std::string& OrvelAdjustEventTokens::INTERSTITIAL_CLICKED() { return Single("INTERSTITIAL_CLICKED"); }
const std::string& OrvelAdjustEventTokens::REWARDED_CLICKED() { return Single("REWARDED_CLICKED"); }
const std::string& OrvelAdjustEventTokens::REWARDED_WATCHED() { return Single("REWARDED_WATCHED"); }
const std::string& OrvelAdjustEventTokens::LEVEL_STARTED() { return Single("LEVEL_STARTED"); }
const std::string& OrvelAdjustEventTokens::LEVEL_COMPLETED() { return Single("LEVEL_COMPLETED"); }
const std::string& OrvelAdjustEventTokens::AD_IMPRESSIONS_INTERVAL_10() {
    return Single("AD_IMPRESSIONS_INTERVAL_10");
}
const std::string& OrvelAdjustEventTokens::TUTORIAL_COMPLETED() { return Single("TUTORIAL_COMPLETED"); }
const std::string& OrvelAdjustEventTokens::AD_WATCHED() { return Single("AD_WATCHED"); }

// The levels that have a token of their own, in ascending order and 127 in number: 100 single
// levels, then 10, 5 and 12 at growing steps.
const std::vector<int>& OrvelAdjustEventTokens::MilestoneLevels() {
    static const std::vector<int> levels = [] {
        std::vector<int> built;
        for (int level = 1; level <= 100; level++) built.push_back(level);
        // The steps widen to 5, 10 and 25, so 150 is followed by 160 and 200 by 225. A level added
        // here also needs its row in kDefaultRows, because AdjustLtvCollector dereferences the
        // lookup for each of them.
        for (int level = 105; level <= 150; level += 5) built.push_back(level);
        for (int level = 160; level <= 200; level += 10) built.push_back(level);
        for (int level = 225; level <= 500; level += 25) built.push_back(level);
        return built;
    }();
    return levels;
}

std::string OrvelAdjustEventTokens::MilestoneRow(int level) {
    char row[32];
    // Pads to three digits as the table does: 7 becomes LEVEL_COMPLETED_007 and 105 becomes
    // LEVEL_COMPLETED_105. The prefix takes 16 characters and an int at most 11, so 32 bytes are
    // enough. A level that is not a milestone still gets a name, but Find has no row for it.
    std::snprintf(row, sizeof row, "LEVEL_COMPLETED_%03d", level);
    return row;
}

// Takes the position from the shared index and the token from the current runtime's rows. Null
// means an unknown name. The pointer is good until Configure succeeds or ResetToDefaults runs, as
// both replace the strings.
const std::string* OrvelAdjustEventTokens::Find(std::string_view row) {
    auto it = RowIndex().find(row);
    return it == RowIndex().end() ? nullptr : &Current().rows[it->second].second;
}

const std::vector<OrvelAdjustEventTokens::Row>& OrvelAdjustEventTokens::Rows() { return Current().rows; }

// Takes an object such as {"LEVEL_STARTED": "abc123"}. Rows it does not mention keep their present
// token, which may come from an earlier call and not from the defaults. On success error is left
// as it was.
bool OrvelAdjustEventTokens::Configure(std::string_view jsonText, std::string* error) {
    std::string parseError;
    std::optional<engine::json::Value> root = engine::json::Parse(jsonText, &parseError);
    if (!root) return Fail(error, "not JSON: " + parseError);
    if (!root->IsObject()) return Fail(error, "expected an object of row names and tokens");
    // All changes go into a copy, so a failure at any later row leaves the tokens in use as they
    // were.
    std::vector<Row> rows = Current().rows;
    for (const auto& [row, value] : root->AsMembers()) {
        auto it = RowIndex().find(row);
        if (it == RowIndex().end()) return Fail(error, "unknown row " + row);
        // The type is tested first, so AsString is reached only for a string value.
        if (!value.IsString() || !IsWellFormedToken(value.AsString()))
            return Fail(error, "row " + row + ": a token is six characters of a-z and 0-9");
        rows[it->second].second = value.AsString();
    }
    // Checked after all rows are applied, so a document may exchange the tokens of two rows.
    // Giving one row the token of another that keeps it fails, even if that other row is not in
    // the document.
    if (std::optional<std::string> clash = DuplicateToken(rows)) return Fail(error, *clash);
    Current().rows = std::move(rows);
    return true;
}

// Undoes every earlier Configure for this runtime. Copies taken before, such as the collector's
// milestone lookup, keep their old tokens.
void OrvelAdjustEventTokens::ResetToDefaults() { Current().rows = DefaultRows(); }
