/*
 * Builds and checks game economies for simulated play, and turns the texts of sweeps and targets
 * into data. An economy maps asset paths to full file texts: it holds the game record, plus those
 * scene files a patch has touched; other paths fall back to the shipped assets. A patch sets
 * record fields and scene values, scales them, and is checked as a whole before the new economy is
 * returned. Changes compares an economy with the shipped one as readable text. ParseVary writes
 * its variants as patches in the same form that Patched reads.
 */
#include "app/native/SimEconomy.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/native/CommandLine.h"
#include "engine/JsonRecord.h"
#include "game/bonus/Bonus.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"

namespace app {

namespace {

using engine::json::Value;

// Serves both as the asset path of the shipped record and as the key of the record inside an
// economy, so the two must stay the same text.
constexpr const char* kRecord = "GameData.json";
/// Lists beyond which play never reads: floor 20 is bought at CostNewFloor[19], and the
/// kick-style button reads indices 0 to 3.
constexpr size_t kFloorPrices = 20;
constexpr size_t kKickStylePrices = 4;
// The length needed for BallEarnAmounts, JuggleTypeBools and the JuggleTypeCounts of each floor.
constexpr size_t kLevels = 5;
// Covers indices 0 to 20: one entry more than the floor prices, because floor 20 is bought at
// CostNewFloor[19].
constexpr size_t kFloorEntries = 21;

/// A value outside the record that an economy may set: where it lives in the assets.
struct SceneValue {
    const char* path;       ///< as a patch or --vary names it
    const char* file;       ///< asset file
    const char* component;  ///< component type holding it
    const char* field;
    // Decides how a patch value is read: Whole is rounded to an integer, Seconds must be above 0,
    // and Switch takes true or false and can be neither scaled nor varied.
    enum Kind { Whole, Seconds, Switch } kind;
};

// The remote-config keys name the ad policy's values; the policy reads them from its scene.
constexpr SceneValue kSceneValues[] = {
    {"remote.int_interval", "sdk/ads.json", "AdBracketManager", "INTERSTITIAL_INTERVAL", SceneValue::Whole},
    {"remote.use_auto_int", "sdk/ads.json", "AdBracketManager", "AUTO_SHOW_INTERSTITIAL", SceneValue::Switch},
    {"remote.use_level_int", "sdk/ads.json", "AdBracketManager", "LEVEL_INTERSTITIAL", SceneValue::Switch},
    {"remote.first_ad_scene", "sdk/ads.json", "AdsManager", "FIRST_AD_SCENE", SceneValue::Whole},
    {"remote.first_int_scene", "sdk/ads.json", "AdsManager", "FIRST_INT_SCENE", SceneValue::Whole},
    {"remote.pre_int_timer", "sdk/ads.json", "AdsManager", "PRE_INTERSTITIAL_TIMER", SceneValue::Whole},
    {"remote.internet_checker", "sdk/ads.json", "InternetManager", "isInternetCheckerEnabled",
     SceneValue::Switch},
    {"bonus.normalFillTimeInSeconds", "scenes/Game.json", "Bonus", "normalFillTimeInSeconds",
     SceneValue::Seconds},
    {"bonus.firstTimeFillTimeInSeconds", "scenes/Game.json", "Bonus", "firstTimeFillTimeInSeconds",
     SceneValue::Seconds},
};

// The pointer leads into the constant table, so it stays valid for the whole run; null means the
// path is not a scene value, which callers use to try record tables next or to report an error.
const SceneValue* FindSceneValue(const std::string& path) {
    for (const SceneValue& v : kSceneValues)
        if (path == v.path) return &v;
    return nullptr;
}

// Lists the names allowed after a prefix, for error texts. rfind with position 0 matches at the
// start only, so "bonus." gives "normalFillTimeInSeconds, firstTimeFillTimeInSeconds".
std::string Known(const char* prefix) {
    std::string names;
    for (const SceneValue& v : kSceneValues)
        if (std::string(v.path).rfind(prefix, 0) == 0)
            names += (names.empty() ? "" : ", ") + std::string(v.path).substr(std::string(prefix).size());
    return names;
}

std::string Num(double v) { return engine::json::FormatDouble(v); }

// For text that must parse: the parser's error becomes an exception that names the source in
// `where`.
Value ParseJson(const std::string& text, const std::string& where) {
    std::string error;
    std::optional<Value> value = engine::json::Parse(text, &error);
    if (!value) throw std::runtime_error(where + " is not JSON: " + error);
    return std::move(*value);
}

/// Every component of `type` in the scene tree, with the value it holds in `field` (the
/// default of the component's class when the scene leaves it out).
template <typename Fn>
void ForEachComponent(Value& node, const std::string& type, Fn&& fn) {
    // The walk is depth first and also descends into a component that matched, so nested ones of
    // the same type are found. `fn` runs before the loop over the node's members begins; it may
    // therefore add a member to the node without disturbing that loop.
    if (node.IsArray())
        for (Value& child : node.AsArray()) ForEachComponent(child, type, fn);
    if (!node.IsObject()) return;
    if (const Value* t = node.Find("type"); t && t->IsString() && t->AsString() == type) fn(node);
    for (auto& [key, member] : node.AsMembers()) ForEachComponent(member, type, fn);
}

double DefaultOf(const SceneValue& v) {
    // Reads the fill times from a freshly built Bonus, so they follow the initial values of the
    // class and no second copy of the numbers has to be kept here.
    Tamber::Bonus bonus;
    if (std::string(v.field) == "normalFillTimeInSeconds") return bonus.normalFillTimeInSeconds;
    return bonus.firstTimeFillTimeInSeconds;
}

/// Where the value sits in one component: the ad brackets keep theirs in each "adParameter".
std::vector<Value*> Slots(Value& component, const SceneValue& v) {
    // The pointers lead into the component's own tree, so writing through them edits the scene.
    // They must not outlive that tree.
    std::vector<Value*> slots;
    if (std::string(v.component) != "AdBracketManager") {
        slots.push_back(&component);
        return slots;
    }
    if (Value* d = component.Find("defaultAdBracket"); d && d->Find("adParameter"))
        slots.push_back(d->Find("adParameter"));
    // Each bracket has its own copy of the value, so one patch entry writes to the default bracket
    // and to every listed bracket that has an "adParameter".
    if (Value* list = component.Find("adBrackets"); list && list->IsArray())
        for (Value& b : list->AsArray())
            if (Value* p = b.Find("adParameter")) slots.push_back(p);
    return slots;
}

void SetMember(Value& object, const std::string& key, Value value) {
    if (Value* existing = object.Find(key))
        *existing = std::move(value);
    else
        object.Add(key, std::move(value));
}

/// A number of the patch: finite and 0 or more (a negative price gives money; a negative
/// factor turns prices into gifts).
double NonNegative(const Value& v, const std::string& what) {
    // NaN stands for "not a number" through the whole function, so one test further down rejects
    // wrong types, bad text and infinities together.
    double n = v.IsNumber() ? v.AsNumber() : NAN;
    // Numbers written as text are accepted too: "40" reads as 40, while "40s" stops at the 's' and
    // is refused.
    if (v.IsString()) {
        char* end = nullptr;
        n = std::strtod(v.AsString().c_str(), &end);
        // Empty text needs its own test: strtod reads nothing from it and leaves `end` on the
        // terminating zero, which would otherwise pass as a complete 0.
        if (v.AsString().empty() || *end != '\0') n = NAN;
    }
    if (!std::isfinite(n)) throw std::runtime_error(what + " needs a number");
    if (n < 0) throw std::runtime_error(what + " is " + Num(n) + ": it must be 0 or more");
    return n;
}

/// Multiplies every number of a table (a number or a list of numbers).
void ScaleNumbers(Value& table, double factor, const std::string& what) {
    // Works one level deep: [100, 250] with factor 2 becomes [200, 500], but a list within the
    // list is refused. A throw can leave the table half scaled, so callers must drop the tree
    // then, as Patched does with its local copy.
    if (table.IsNumber()) {
        table = Value::Number(table.AsNumber() * factor);
        return;
    }
    if (!table.IsArray()) throw std::runtime_error(what + " is not a number or a table of numbers");
    for (Value& item : table.AsArray()) {
        if (!item.IsNumber()) throw std::runtime_error(what + " holds something other than numbers");
        item = Value::Number(item.AsNumber() * factor);
    }
}

// --- checks of the record ------------------------------------------------------------------

void NeedEntries(size_t have, size_t need, const std::string& table, const std::string& where) {
    if (have < need)
        throw std::runtime_error(where + ": " + table + " has " + std::to_string(have) +
                                 " entries; play needs " + std::to_string(need));
}

// The test is written as !(price >= 0) rather than price < 0 so that NaN, which fails every
// comparison, is refused as well.
void NoNegativePrice(const std::vector<float>& prices, const std::string& table, const std::string& where) {
    for (size_t i = 0; i < prices.size(); i++)
        if (!(prices[i] >= 0))
            throw std::runtime_error(where + ": " + table + "[" + std::to_string(i) + "] is " +
                                     engine::json::FormatFloat(prices[i]) + ": a price must be 0 or more");
}

/// Every list play indexes is long enough, every price and earning is 0 or more.
void CheckTables(const Tamber::GameData& d, const std::string& where) {
    // The lengths are checked here, before any game starts, so that a short list is reported by
    // name and size.
    NeedEntries(d.BallEarnAmounts.size(), kLevels, "BallEarnAmounts", where);
    NeedEntries(d.JuggleTypeBools.size(), kLevels, "JuggleTypeBools", where);
    NeedEntries(d.CostMerge.size(), 1, "CostMerge", where);
    NeedEntries(d.CostIncome.size(), 1, "CostIncome", where);
    NeedEntries(d.CostAddKickStyle.size(), kKickStylePrices, "CostAddKickStyle", where);
    NeedEntries(d.CostNewFloor.size(), kFloorPrices, "CostNewFloor", where);
    NeedEntries(d.floors.size(), kFloorEntries, "floors", where);
    for (size_t i = 0; i < d.floors.size(); i++) {
        std::string floor = "floors[" + std::to_string(i) + "]";
        NeedEntries(d.floors[i].JuggleTypeCounts.size(), kLevels, floor + ".JuggleTypeCounts", where);
        // The floor at index 1 must offer at least one CostAddJuggle price; at other indices the
        // list may be empty, but the prices it does hold are still checked.
        if (i == 1) NeedEntries(d.floors[i].CostAddJuggle.size(), 1, floor + ".CostAddJuggle", where);
        NoNegativePrice(d.floors[i].CostAddJuggle, floor + ".CostAddJuggle", where);
    }
    NoNegativePrice(d.CostMerge, "CostMerge", where);
    NoNegativePrice(d.CostIncome, "CostIncome", where);
    NoNegativePrice(d.CostAddKickStyle, "CostAddKickStyle", where);
    NoNegativePrice(d.CostNewFloor, "CostNewFloor", where);
    for (size_t i = 0; i < d.BallEarnAmounts.size(); i++)
        if (!(d.BallEarnAmounts[i] >= 0))
            throw std::runtime_error(where + ": BallEarnAmounts[" + std::to_string(i) + "] is " +
                                     engine::json::FormatFloat(d.BallEarnAmounts[i]) +
                                     ": an earning must be 0 or more");
    if (!(d.IncomeEarnMultiplier >= 0))
        throw std::runtime_error(where + ": IncomeEarnMultiplier is " +
                                 engine::json::FormatFloat(d.IncomeEarnMultiplier) +
                                 ": a multiplier must be 0 or more");
    // Unplayable answers with a reason; an empty text lets the record pass.
    if (std::string unplayable = Tamber::SaveManager::Unplayable(d); !unplayable.empty())
        throw std::runtime_error(where + ": " + unplayable);
}

/// A saved game (as `tamber save export` writes it) is no economy: every game would start
/// with its money and upgrades. The fields play advances must stay as the shipped record has them.
void CheckNoProgress(const Tamber::GameData& d, const Tamber::GameData& shipped, const std::string& where) {
    // Differences are gathered first and thrown together, so the message can show several signs of
    // a saved game at once.
    std::vector<std::string> found;
    // Keeps the value of the record under test, not the shipped one, since that is what the user
    // can find in the file.
    auto differs = [&](const char* name, double a, double b) {
        if (a != b) found.push_back(std::string(name) + " " + Num(a));
    };
    differs("totalMoney", d.totalMoney, shipped.totalMoney);
    differs("styleIndex", d.styleIndex, shipped.styleIndex);
    differs("FloorCount", d.FloorCount, shipped.FloorCount);
    differs("FloorIndex", d.FloorIndex, shipped.FloorIndex);
    differs("MergeIndex", d.MergeIndex, shipped.MergeIndex);
    differs("AddKickStyleIndex", d.AddKickStyleIndex, shipped.AddKickStyleIndex);
    differs("IncomeIndex", d.IncomeIndex, shipped.IncomeIndex);
    differs("AddedJuggleCounter", d.AddedJuggleCounter, shipped.AddedJuggleCounter);
    differs("LockFillAmount", d.LockFillAmount, shipped.LockFillAmount);
    differs("BonusFillAmount", d.BonusFillAmount, shipped.BonusFillAmount);
    // Stops at the shorter of the two floor lists, so a record with more floors than the shipped
    // one is compared on the shared ones.
    for (size_t i = 0; i < d.floors.size() && i < shipped.floors.size(); i++)
        differs(("floors[" + std::to_string(i) + "].AddJuggleIndex").c_str(), d.floors[i].AddJuggleIndex,
                shipped.floors[i].AddJuggleIndex);
    // An owned skin counts as progress only when the shipped record owns none of the four.
    bool skins = d.skinWatermelon || d.skinTiger || d.skinSmiley || d.skinWhell;
    if (skins && !(shipped.skinWatermelon || shipped.skinTiger || shipped.skinSmiley || shipped.skinWhell))
        found.push_back("skins owned");
    if (found.empty()) return;
    std::string list;
    // Names at most three differences to keep the message short; a save from a long game could
    // differ in most of these fields.
    for (size_t i = 0; i < found.size() && i < 3; i++) list += (i ? ", " : "") + found[i];
    throw std::runtime_error(
        where + " holds a game's progress (" + list +
        "), not an economy: give the tables only, or a patch naming the tables it changes");
}

// Reads into a newly built GameData, so nothing carries over from a record read earlier.
Tamber::GameData ReadRecord(const std::string& text, const std::string& where) {
    Tamber::GameData record;
    std::string error;
    if (!engine::json::Overwrite(text, record, &error))
        throw std::runtime_error(where + " is not a record: " + error);
    return record;
}

std::set<std::string> RecordFields() {
    std::set<std::string> names;
    // Unpacks the tuple of field descriptors and inserts each name. Because the names come from
    // JsonFields, a field added there is accepted in patches without a change here.
    std::apply([&](const auto&... field) { (names.insert(std::string(field.name)), ...); },
               Tamber::GameData::JsonFields());
    return names;
}

std::set<std::string> FloorFields() {
    std::set<std::string> names;
    std::apply([&](const auto&... field) { (names.insert(std::string(field.name)), ...); },
               Tamber::Floors::JsonFields());
    return names;
}

/// A short text of a table: "[100, 250, 600, … 21 entries]".
std::string Brief(const Value& v) {
    if (!v.IsArray()) return engine::json::Dump(v);
    std::string out = "[";
    const auto& items = v.AsArray();
    // Shows three entries at most. The number appended for longer lists is the full length, not
    // the count of those left out: four entries end in "… 4 entries".
    for (size_t i = 0; i < items.size() && i < 3; i++) out += (i ? ", " : "") + engine::json::Dump(items[i]);
    if (items.size() > 3) out += ", … " + std::to_string(items.size()) + " entries";
    return out + "]";
}

/// "×2" when every entry of `to` is the same multiple of `from`'s; empty otherwise.
std::string Factor(const Value& from, const Value& to) {
    if (!from.IsArray() || !to.IsArray() || from.AsArray().size() != to.AsArray().size()) return "";
    // NaN means that no ratio has been found yet; the first usable pair sets the factor and later
    // pairs must agree. [100, 250] to [200, 500] gives 2 and 2, so "×2"; [100, 250] to [200, 400]
    // gives 2 and 1.6, so an empty text.
    double factor = NAN;
    for (size_t i = 0; i < from.AsArray().size(); i++) {
        const Value &a = from.AsArray()[i], &b = to.AsArray()[i];
        if (!a.IsNumber() || !b.IsNumber()) return "";
        if (a.AsNumber() == 0) continue;
        // The prices are stored as floats, so scaled entries carry rounding errors and their
        // ratios differ in the last digits. An exact comparison would miss real common factors,
        // hence the relative tolerance of one millionth.
        double f = b.AsNumber() / a.AsNumber();
        if (std::isnan(factor))
            factor = f;
        else if (std::abs(f - factor) > 1e-6 * std::abs(factor))
            return "";
    }
    // Without any ratio, as for two empty lists, the factor is still NaN and there is nothing to
    // report. Otherwise rounding to six decimals hides the float noise in the printed number.
    return std::isnan(factor) ? "" : "×" + Num(std::round(factor * 1e6) / 1e6);
}

Value Change(const std::string& what, const std::string& from, const std::string& to) {
    Value c = Value::MakeObject();
    c.Add("what", Value::String(what));
    c.Add("from", Value::String(from));
    c.Add("to", Value::String(to));
    return c;
}

/// The values of one scene value in the economy's files, as text ("90/60/75" across brackets).
std::string SceneText(Value scene, const SceneValue& v) {
    // The scene comes in by value because the walk takes a mutable node; the caller's tree is not
    // touched.
    std::string out;
    ForEachComponent(scene, v.component, [&](Value& component) {
        for (Value* slot : Slots(component, v)) {
            const Value* field = slot->Find(v.field);
            std::string text = field ? engine::json::Dump(*field) : Num(DefaultOf(v));
            out += (out.empty() ? "" : "/") + text;
        }
    });
    return out;
}

}  // namespace

SimEconomyBuilder::SimEconomyBuilder(AssetSource shipped) : shipped_(std::move(shipped)) {
    // The parameter has already been moved from, so the body has to read through the member
    // shipped_.
    std::optional<std::string> record = shipped_(kRecord);
    if (!record) throw std::runtime_error("the shipped record GameData.json is missing");
    // Written as the games read it: the record's own fields in order.
    shippedRecord_ = engine::json::ToJson(ReadRecord(*record, "the shipped record"));
}

// The record is present from the start, which Patched and Changes rely on when they fetch it with
// at(). Scene files join an economy only once a patch changes them.
SimEconomy SimEconomyBuilder::Shipped() const { return {{kRecord, shippedRecord_}}; }

// Texts of the economy win over shipped ones. Passing an empty economy therefore gives the shipped
// text, which Changes uses for its "from" side.
std::string SimEconomyBuilder::File(const SimEconomy& economy, const std::string& path) const {
    if (auto it = economy.find(path); it != economy.end()) return it->second;
    std::optional<std::string> text = shipped_(path);
    if (!text) throw std::runtime_error("the shipped asset " + path + " is missing");
    return *text;
}

SimEconomy SimEconomyBuilder::FromFile(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the economy file " + path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    std::optional<Value> value = engine::json::Parse(text, &error);
    if (!value) throw std::runtime_error(path + " is not a record: " + error);
    if (!value->IsObject())
        throw std::runtime_error(path + " is not a record: a JSON object of the record's fields is expected");
    // An empty object would patch nothing and quietly play the shipped economy under the name of
    // this file.
    if (value->AsMembers().empty())
        throw std::runtime_error(path + " is not a record: it names no field of the game record");
    // A full record and a small patch take the same path: either is laid over the shipped record,
    // so fields the file leaves out keep their shipped values.
    return Patched(Shipped(), *value, path);
}

// Takes the economy by value and returns the changed copy, so a patch that throws halfway leaves
// the caller's economy as it was.
SimEconomy SimEconomyBuilder::Patched(SimEconomy economy, const Value& patch,
                                      const std::string& where) const {
    static const std::set<std::string> fields = RecordFields(), floorFields = FloorFields();
    Value recordPart = Value::MakeObject();
    // These point into `patch` and are applied after the loop, so the result does not depend on
    // the order of keys in the file: values are set first and scaled second.
    const Value *scale = nullptr, *remote = nullptr, *bonus = nullptr;
    for (const auto& [key, member] : patch.AsMembers()) {
        if (key == "scale")
            scale = &member;
        else if (key == "remote")
            remote = &member;
        else if (key == "bonus")
            bonus = &member;
        else if (fields.count(key))
            recordPart.Add(key, member);
        else
            throw std::runtime_error(where + ": '" + key +
                                     "' is not a field of the game record (nor scale, remote or bonus)");
    }
    // Kept beside the patched record as the reference for the progress check at the end.
    Tamber::GameData shipped = ReadRecord(shippedRecord_, "the shipped record");
    // The economy must already hold a record, as one from Shipped does; at() throws if it does
    // not.
    Tamber::GameData record = ReadRecord(economy.at(kRecord), where);
    std::string error;
    if (!engine::json::Overwrite(engine::json::Dump(recordPart), record, &error))
        throw std::runtime_error(where + " is not a record: " + error);
    // The tree is made from the merged record, not from the patch, so a factor can reach a table
    // that the patch itself does not set.
    Value tree = ParseJson(engine::json::ToJson(record), where);

    // Scene values: set first, then scaled, so a patch may do both.
    std::map<std::string, Value> scenes;
    // Parses each scene file once and keeps the tree for the rest of the patch. Several values
    // live in sdk/ads.json; parsing it anew for each would lose the edits made before. References
    // into a std::map stay valid as more files are added.
    auto sceneOf = [&](const SceneValue& v) -> Value& {
        auto it = scenes.find(v.file);
        if (it == scenes.end()) it = scenes.emplace(v.file, ParseJson(File(economy, v.file), v.file)).first;
        return it->second;
    };
    // The callback gets the old member, or null if the slot has none: setting ignores it, scaling
    // builds on it.
    auto setScene = [&](const SceneValue& v, const std::function<Value(const Value*)>& value) {
        // Counts the slots written, so a patch entry that finds no place in the scene is an error
        // rather than a change without effect.
        int found = 0;
        ForEachComponent(sceneOf(v), v.component, [&](Value& component) {
            for (Value* slot : Slots(component, v)) {
                SetMember(*slot, v.field, value(slot->Find(v.field)));
                found++;
            }
        });
        if (found == 0)
            throw std::runtime_error(std::string("the shipped ") + v.file + " has no " + v.component);
    };
    auto sceneNumber = [&](const SceneValue& v, double n, const std::string& what) -> Value {
        // NonNegative lets 0 through, but a duration of 0 seconds is refused here. The test also
        // applies after scaling, so a factor of 0 on a fill time fails.
        if (v.kind == SceneValue::Seconds && n <= 0) throw std::runtime_error(what + " must be above 0");
        // Rounds to the nearest whole number, halves away from zero: 35 scaled by 1.5 is 52.5 and
        // is stored as 53.
        if (v.kind == SceneValue::Whole) return Value::Integer(static_cast<int64_t>(std::llround(n)));
        return Value::Number(n);
    };
    auto setGroup = [&](const Value* group, const char* prefix) {
        if (!group) return;
        // The prefix ends in a dot, which is cut off for the message: "remote." is shown as
        // 'remote'.
        if (!group->IsObject())
            throw std::runtime_error(where + ": '" + std::string(prefix, std::strlen(prefix) - 1) +
                                     "' needs an object");
        for (const auto& [key, member] : group->AsMembers()) {
            // Keys inside a group are written without the prefix: int_interval under "remote" is
            // looked up as remote.int_interval.
            const SceneValue* v = FindSceneValue(prefix + key);
            std::string what = where + ": " + prefix + key;
            if (!v)
                throw std::runtime_error(what + " is not a value the lab can set (one of: " + Known(prefix) +
                                         ")");
            if (v->kind == SceneValue::Switch) {
                // Takes a JSON boolean or the texts "true" and "false". Other input leaves `on`
                // false for a moment, and the next check throws before it is used.
                bool on =
                    member.IsBool() ? member.AsBool() : member.IsString() && (member.AsString() == "true");
                if (!member.IsBool() &&
                    !(member.IsString() && (member.AsString() == "true" || member.AsString() == "false")))
                    throw std::runtime_error(what + " needs true or false");
                setScene(*v, [on](const Value*) { return Value::Bool(on); });
            } else {
                Value n = sceneNumber(*v, NonNegative(member, what), what);
                setScene(*v, [&n](const Value*) { return n; });
            }
        }
    };
    setGroup(remote, "remote.");
    setGroup(bonus, "bonus.");
    // Runs after both groups: a patch that sets remote.int_interval to 40 and scales it by 1.5
    // ends at 60.
    if (scale) {
        if (!scale->IsObject())
            throw std::runtime_error(where + ": 'scale' needs an object of table names and factors");
        for (const auto& [key, member] : scale->AsMembers()) {
            std::string what = where + ": scale of " + key;
            double factor = NonNegative(member, what);
            // A key is tried as a scene value, then as a field of the record, then as a field of
            // the floors. The first match wins, so a record field hides a floor field of the same
            // name.
            if (const SceneValue* v = FindSceneValue(key)) {
                if (v->kind == SceneValue::Switch)
                    throw std::runtime_error(what + ": a switch cannot be scaled");
                setScene(*v, [&](const Value* old) {
                    double base = old && old->IsNumber() ? old->AsNumber() : DefaultOf(*v);
                    return sceneNumber(*v, base * factor, what);
                });
            } else if (Value* table = tree.Find(key); table && key != "floors") {
                ScaleNumbers(*table, factor, what);
            } else if (floorFields.count(key)) {
                // A floor table is scaled on every floor by the same factor; there is no way to
                // name a single floor here.
                for (Value& floor : tree.Find("floors")->AsArray())
                    ScaleNumbers(*floor.Find(key), factor, what);
            } else {
                throw std::runtime_error(
                    what + ": no such table in the record or its floors, nor a remote or bonus value");
            }
        }
    }
    // Reads the tree back into a GameData, so the checks see the numbers in the types the record
    // stores them in, after both setting and scaling.
    record = ReadRecord(engine::json::Dump(tree), where);
    CheckTables(record, where);
    CheckNoProgress(record, shipped, where);
    // Reached only when every check has passed. The record is written in the same form as
    // shippedRecord_, which lets Changes compare the two field by field.
    economy[kRecord] = engine::json::ToJson(record);
    // Holds just the scenes that this patch touched; scenes changed by an earlier patch are
    // already in the economy and stay there.
    for (auto& [file, scene] : scenes) economy[file] = engine::json::Dump(scene);
    return economy;
}

// Returns an array of objects with "what", "from" and "to", all as text. It is empty when nothing
// differs from the shipped economy.
Value SimEconomyBuilder::Changes(const SimEconomy& economy) const {
    Value changes = Value::MakeArray();
    Value before = ParseJson(shippedRecord_, "the shipped record"),
          after = ParseJson(economy.at(kRecord), "the record");
    for (const auto& [key, value] : after.AsMembers()) {
        const Value* old = before.Find(key);
        if (!old || *old == value) continue;
        if (key != "floors") {
            // A common factor comes first with the new values behind it, as in "×2 ([200, 500,
            // 1200])"; without one, only the new values are shown.
            std::string factor = Factor(*old, value);
            changes.Push(
                Change(key, Brief(*old), factor.empty() ? Brief(value) : factor + " (" + Brief(value) + ")"));
            continue;
        }
        // Floors: one line per table that changed, naming the floors it changed on.
        for (const std::string& field : FloorFields()) {
            std::string floorsChanged, factor, firstFrom, firstTo;
            bool sameFactor = true;
            for (size_t i = 0; i < value.AsArray().size() && i < old->AsArray().size(); i++) {
                const Value *a = old->AsArray()[i].Find(field), *b = value.AsArray()[i].Find(field);
                if (!a || !b || *a == *b) continue;
                std::string f = Factor(*a, *b);
                // The first changed floor supplies the sample texts and the factor that the later
                // floors are compared with.
                if (floorsChanged.empty()) {
                    factor = f;
                    firstFrom = Brief(*a);
                    firstTo = Brief(*b);
                }
                // Needs the test for an empty factor: two floors without a common multiple both
                // yield "", which would count as equal. With ×2 on floors 1 and 2 the entry reads
                // floors[1,2] and "×2 on each"; with ×2 and ×3 it shows the first floor's values.
                sameFactor = sameFactor && !f.empty() && f == factor;
                floorsChanged += (floorsChanged.empty() ? "" : ",") + std::to_string(i);
            }
            if (floorsChanged.empty()) continue;
            std::string what = "floors[" + floorsChanged + "]." + field;
            changes.Push(
                Change(what, firstFrom, sameFactor ? factor + " on each" : firstTo + " on the first"));
        }
    }
    for (const SceneValue& v : kSceneValues) {
        auto it = economy.find(v.file);
        if (it == economy.end()) continue;
        std::string from = SceneText(ParseJson(File({}, v.file), v.file), v),
                    to = SceneText(ParseJson(it->second, v.file), v);
        // Compares value by value, so an edit to one setting in a file does not list its unchanged
        // neighbours.
        if (from != to) changes.Push(Change(v.path, from, to));
    }
    return changes;
}

// --- sweeps and targets --------------------------------------------------------------------

namespace {

double VaryNumber(const std::string& text, const std::string& valueText) {
    char* end = nullptr;
    // Empty text skips strtod and leaves `end` null, so the next line must test for emptiness
    // before it looks at *end.
    double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        throw UsageError("--vary " + valueText + ": '" + text + "' is not a number");
    if (v < 0) throw UsageError("--vary " + valueText + ": " + text + " is below 0");
    return v;
}

/// True for a field of the record or of a floor that holds a list.
bool IsList(const std::string& field) {
    // Built once from default objects, as only the kind of each field matters here, not its
    // contents.
    static const Value record = ParseJson(engine::json::ToJson(Tamber::GameData{}), "the record");
    static const Value floor = ParseJson(engine::json::ToJson(Tamber::Floors{}), "a floor");
    const Value* v = record.Find(field);
    if (!v) v = floor.Find(field);
    return v && v->IsArray();
}

}  // namespace

std::vector<SimVariant> ParseVary(const std::string& text) {
    size_t eq = text.find('=');
    // The path and the spec must both be non-empty, so "=x2" and "CostMerge=" are refused along
    // with text that has no '='.
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw UsageError(
            "--vary needs PATH=SPEC (CostNewFloor=x0.5..x1.5:5, remote.int_interval=40,70,100), not '" +
            text + "'");
    std::string path = text.substr(0, eq), valueText = text.substr(eq + 1);
    std::vector<std::string> items;
    bool factors = false;
    std::vector<double> values;
    // Reads one number and notes whether it had an 'x'. The first item sets the style, and later
    // ones must follow it; this works only if the caller puts each result into `values` before it
    // reads the next.
    auto item = [&](std::string s) {
        bool isFactor = !s.empty() && s[0] == 'x';
        if (!values.empty() && isFactor != factors)
            throw UsageError("--vary " + text + ": mix of factors (x2) and values (2)");
        factors = isFactor;
        return VaryNumber(isFactor ? s.substr(1) : s, text);
    };
    if (size_t dots = valueText.find(".."); dots != std::string::npos) {
        size_t colon = valueText.find(':', dots);
        if (colon == std::string::npos)
            throw UsageError("--vary " + text + ": a range needs its count (x0.5..x2:7)");
        double low = item(valueText.substr(0, dots));
        // Stored only so that reading the upper end finds a non-empty list and checks its style
        // against the lower end; the list is cleared before the real steps are filled in.
        values.push_back(low);
        double high = item(valueText.substr(dots + 2, colon - dots - 2));
        std::string count = valueText.substr(colon + 1);
        // The limit of three digits is tested before stoi, so a long run of digits cannot overflow
        // it.
        if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || count.size() > 3 ||
            std::stoi(count) < 2)
            throw UsageError("--vary " + text + ": the count after ':' must be a whole number from 2 to 999");
        int n = std::stoi(count);
        values.clear();
        // Spaces the values evenly with both ends included: x0.5..x1.5:5 gives 0.5, 0.75, 1, 1.25
        // and 1.5. The count is at least 2, so n - 1 is never 0. Rounding to nine decimals keeps
        // floating-point residue out of the labels.
        for (int i = 0; i < n; i++)
            values.push_back(std::round((low + (high - low) * i / (n - 1)) * 1e9) / 1e9);
    } else {
        std::istringstream in(valueText);
        for (std::string s; std::getline(in, s, ',');) values.push_back(item(s));
    }
    if (values.empty()) throw UsageError("--vary " + text + " names no value");
    static const std::set<std::string> fields = RecordFields(), floorFields = FloorFields();
    const SceneValue* scene = FindSceneValue(path);
    // "floors" is a list of objects rather than of numbers, and Patched does not scale it either;
    // its inner tables are varied by their own names.
    bool table = floorFields.count(path) || (fields.count(path) && path != "floors");
    if (!scene && !table)
        throw UsageError("--vary " + text + ": '" + path +
                         "' is no table of the record nor a remote or bonus value");
    if (scene && scene->kind == SceneValue::Switch)
        throw UsageError("--vary " + text + ": " + path +
                         " is a switch (true or false): compare the two with --economy and --baseline");
    // One number cannot replace a whole list, so lists take factors; a single-number field such as
    // IncomeEarnMultiplier may take plain values too.
    if (table && !factors && IsList(path))
        throw UsageError("--vary " + text + ": " + path + " is a table: vary it by factors (" + path +
                         "=x0.5..x2:5)");
    std::vector<SimVariant> variants;
    std::set<double> seen;
    for (double v : values) {
        // Compares the parsed numbers, so "40,40.0" counts as a repeat. A range whose two ends are
        // equal fails here as well.
        if (!seen.insert(v).second) throw UsageError("--vary " + text + " names " + Num(v) + " twice");
        SimVariant variant;
        variant.value = v;
        variant.label = path + "=" + (factors ? "x" : "") + Num(v);
        variant.patch = Value::MakeObject();
        // Each variant is a patch with a single entry: CostNewFloor=x0.5 becomes {"scale":
        // {"CostNewFloor": 0.5}}, and remote.int_interval=40 becomes {"remote": {"int_interval":
        // 40}}.
        if (factors) {
            Value scale = Value::MakeObject();
            scale.Add(path, Value::Number(v));
            variant.patch.Add("scale", std::move(scale));
        } else if (scene) {
            std::string group = path.substr(0, path.find('.')), key = path.substr(path.find('.') + 1);
            Value set = Value::MakeObject();
            set.Add(key, Value::Number(v));
            variant.patch.Add(group, std::move(set));
        } else {
            variant.patch.Add(path, Value::Number(v));
        }
        variants.push_back(std::move(variant));
    }
    return variants;
}

std::vector<SimTarget> ParseTarget(const std::string& text, const std::string& where) {
    std::vector<SimTarget> target;
    std::string flat = text;
    // Line breaks count as commas, so targets may stand one per line or side by side.
    std::replace(flat.begin(), flat.end(), '\n', ',');
    std::istringstream in(flat);
    for (std::string item; std::getline(in, item, ',');) {
        size_t first = item.find_first_not_of(" \t\r"), last = item.find_last_not_of(" \t\r");
        // Blank entries are skipped, which allows empty lines and a trailing comma.
        if (first == std::string::npos) continue;
        item = item.substr(first, last - first + 1);
        size_t by = item.find(" by ");
        std::istringstream amount(by == std::string::npos ? "" : item.substr(by + 4));
        double number = 0;
        std::string unit, rest;
        // Expects exactly a number and a unit after " by "; a further word lands in `rest` and
        // makes the entry fail, so "20 min today" is refused.
        if (by == std::string::npos || !(amount >> number) || !(amount >> unit) || (amount >> rest) ||
            !(number >= 0))
            throw std::runtime_error(where + ": '" + item + "' does not read as 'floor 5 by 20 min'");
        // 0 marks an unknown unit. The result is kept in seconds: "floor 5 by 20 min" becomes
        // "floor 5" with 20 × 60 = 1200. The part before " by " is passed on without a check of
        // what it names.
        double scale = unit == "s" ? 1 : (unit == "min" || unit == "m") ? 60 : unit == "h" ? 3600 : 0;
        if (scale == 0)
            throw std::runtime_error(where + ": '" + item + "': the unit is s, min or h, not '" + unit + "'");
        target.push_back({item.substr(0, by), number * scale});
    }
    if (target.empty())
        throw std::runtime_error(where + " names no target ('floor 5 by 20 min, floor 10 by 1 h')");
    return target;
}

}  // namespace app
