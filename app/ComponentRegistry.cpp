/*
 * Turns the JSON fields of components into values on engine objects and wires the references
 * between those objects. A registry maps type names to factories and finders, and the readers at
 * the end each fetch one field through RefResolver::Field, check its shape and write it out. Field
 * also notes which keys were asked for, so that leftovers can be reported. References are only
 * queued while fields are read, and ResolveAll looks them up afterwards, when the objects they
 * name must exist. Enter has to come before a component's fields are read, because failures and
 * queued references take their location from it.
 */
#include "app/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/Ui.h"
#include "game/roster/JuggleController.h"
#include "game/roster/MoneyEarn.h"

namespace app {

using engine::json::Value;

// --- RefResolver ------------------------------------------------------------------------------

RefResolver::RefResolver(std::string assetName, engine::GameObject& root, const ComponentRegistry& registry)
    : assetName_(std::move(assetName)), root_(root), registry_(registry) {}

// Starts a component: the path and type set here go into each later failure and queued reference.
// The record of read keys starts empty, so UnreadFields has to be asked before the next Enter.
void RefResolver::Enter(std::string_view objectPath, std::string_view componentType) {
    // Assigned, not moved in: the strings keep their room from one component to the next.
    objectPath_.assign(objectPath);
    componentType_.assign(componentType);
    read_.clear();
}

// Throws on every path, and callers count on that: ReadInt, for one, dereferences its optional
// right after the check. The location grows by the parts that are known, as in "<asset>: object
// 'Hud/Panel', Image, field 'color': expected ...".
void RefResolver::Fail(std::string_view field, std::string_view message) const {
    std::string where = assetName_ + ": object '" + (objectPath_.empty() ? "(root)" : objectPath_) + "'";
    if (!componentType_.empty()) where += ", " + componentType_;
    if (!field.empty()) where += ", field '" + std::string(field) + "'";
    throw std::runtime_error(where + ": " + std::string(message));
}

// Gives null both for a missing key and for an explicit null, so a reader treats the two alike.
const Value* RefResolver::Field(const Value& fields, std::string_view key) {
    // As Value::Find: the last of equal keys counts. Only a present key can be unread, and the
    // member's own text lives as long as the fields do, so it is what gets remembered.
    const Value::Members& members = fields.AsMembers();
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key) {
            // Noted before the null test, so that a key written as null still counts as read and
            // is not reported as unread.
            read_.push_back(it->first);
            return it->second.IsNull() ? nullptr : &it->second;
        }
    return nullptr;
}

// Lists the keys no reader has asked for since the last Enter. "type" is exempt because it names
// the component and is not one of its fields.
std::vector<std::string> RefResolver::UnreadFields(const Value& fields) const {
    std::vector<std::string> unread;
    for (const auto& [key, value] : fields.AsMembers())
        if (key != "type" && std::find(read_.begin(), read_.end(), key) == read_.end()) unread.push_back(key);
    return unread;
}


// The callback runs in ResolveAll, not here, so whatever it captures by reference has to live
// until then.
void RefResolver::DeferObject(std::string_view field, std::string path,
                              std::function<void(engine::GameObject&)> assign) {
    Pending& p = QueuePending(field, std::move(path));
    p.assign = std::move(assign);
}

// Copies the current location into the entry, since Enter will have moved on to other components
// by the time the reference is resolved. The returned reference holds only until the next one is
// queued, because growing the vector may move its entries.
RefResolver::Pending& RefResolver::QueuePending(std::string_view field, std::string path) {
    Pending& p = pending_.emplace_back();
    p.objectPath = objectPath_;
    p.componentType = componentType_;
    p.field = field;
    p.target = std::move(path);
    return p;
}

// Returns false for null, which means no reference at all. A plain path leaves `component`
// untouched, so the caller's string stays empty when no type was asked for.
bool RefResolver::ParseRef(std::string_view field, const Value& entry, std::string& path,
                           std::string& component) const {
    if (entry.IsNull()) return false;
    if (entry.IsString()) {
        path = entry.AsString();
    } else if (entry.IsObject() && entry.Find("object") && entry.Find("object")->IsString()) {
        path = entry.Find("object")->AsString();
        if (const auto* c = entry.Find("component")) {
            if (!c->IsString()) Fail(field, "\"component\" must be a type name");
            component = c->AsString();
        }
        // Extra keys are refused so that a misspelled "component" fails instead of silently
        // dropping the requested type.
        for (const auto& [k, v] : entry.AsMembers())
            if (k != "object" && k != "component") Fail(field, "unknown key '" + k + "' in a reference");
    } else {
        Fail(field, "expected a path or {\"object\": path, \"component\": type}");
    }
    return true;
}

// A null entry queues nothing and leaves the slot as it is. Otherwise the raw slot pointer is held
// until ResolveAll, so the storage behind it must not move or be freed before that.
void RefResolver::QueueSlot(std::string_view field, const Value& entry, void* slot, size_t index,
                            AssignSlot assign) {
    std::string path;
    std::string component;
    if (!ParseRef(field, entry, path, component)) return;
    Pending& p = QueuePending(field, std::move(path));
    p.component = std::move(component);
    p.slot = slot;
    p.index = index;
    p.assignSlot = assign;
}

void RefResolver::ResolveAll() {
    std::vector<Pending> pending;
    // The list is taken out first, so a reference queued by an assign callback goes into a fresh
    // list rather than the one being walked, and waits for the next ResolveAll. If one entry
    // fails, the entries after it are dropped with this local list.
    pending.swap(pending_);
    for (Pending& p : pending) {
        // Restores the location of the component that held the reference, so a failure here or in
        // the assign step names it and not the last component read.
        Enter(p.objectPath, p.componentType);
        engine::GameObject* target = Lookup(p.target);
        if (!target) Fail(p.field, "no object at path '" + p.target + "'");
        // Entries from QueueSlot carry assignSlot; those from DeferObject carry only the callback.
        if (p.assignSlot)
            p.assignSlot(*this, p, *target);
        else
            p.assign(*target);
    }
}

// Keeps two mistakes apart in the message: a type name the registry does not know, and a known
// type the object does not carry.
engine::Component& RefResolver::ComponentNamed(engine::GameObject& obj, const std::string& type,
                                               std::string_view field) const {
    if (!registry_.Has(type)) Fail(field, "unknown component type " + type);
    engine::Component* c = registry_.FindOn(obj, type);
    if (!c) Fail(field, "object '" + obj.name + "' has no " + type);
    return *c;
}

// An empty path is root_ itself, "A/B" descends from root_, and "/A/B" starts at the runtime's
// root object A. Among siblings of equal name the first one wins, and a segment without a match
// gives null.
engine::GameObject* RefResolver::Lookup(const std::string& path) const {
    engine::GameObject* at = &root_;
    size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        // An absolute path starts at a root object of the runtime (scenes built piece by piece).
        size_t end = path.find('/', 1);
        // The name begins at index 1, so its length is end - 1: for "/Hud/Panel" end is 4, the
        // name is the 3 characters "Hud", and the walk goes on from index 5.
        std::string first = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        at = nullptr;
        for (engine::GameObject* obj : root_.runtime().Objects())
            if (!obj->parent() && !obj->IsDestroyed() && obj->name == first) {
                at = obj;
                break;
            }
        if (!at || end == std::string::npos) return at;
        start = end + 1;
    }
    while (at && start < path.size()) {
        size_t end = path.find('/', start);
        std::string_view name =
            std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        engine::GameObject* next = nullptr;
        for (engine::GameObject* child : at->children())
            if (child->name == name) {
                next = child;
                break;
            }
        at = next;
        // After the last segment start becomes the path's size, which ends the loop. A trailing
        // slash does the same, so "A/" finds A.
        start = end == std::string::npos ? path.size() : end + 1;
    }
    return at;
}

// --- ComponentRegistry ------------------------------------------------------------------------

void ComponentRegistry::Add(std::string type, Factory::Build build) {
    // Replaces an earlier entry of the same name. A type added this way has no finder, so FindOn
    // gives null for it and a reference asking for it by name fails in ComponentNamed.
    entries_[std::move(type)] = Entry{Factory(build), nullptr};
}

const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view type) const {
    auto it = entries_.find(type);
    return it == entries_.end() ? nullptr : &it->second.build;
}

// Null covers both an unregistered type and one registered without a finder; ComponentNamed rules
// out the first beforehand.
engine::Component* ComponentRegistry::FindOn(engine::GameObject& obj, std::string_view type) const {
    auto it = entries_.find(type);
    return it == entries_.end() || !it->second.find ? nullptr : it->second.find(obj);
}

ComponentRegistry ComponentRegistry::Default() {
    ComponentRegistry registry;
    registry.AddEngineComponents();
    registry.AddJugglerComponents();
    return registry;
}

// These strings are the names assets use, so changing one makes the assets that mention it fail to
// load.
void ComponentRegistry::AddEngineComponents() {
    using namespace engine;
    Add<Renderer>("Renderer");
    Add<MeshFilter>("MeshFilter");
    Add<ParticleEffect>("ParticleEffect");
    Add<TextMesh>("TextMesh");
    Add<VirtualCamera>("VirtualCamera");
    Add<Camera>("Camera");
    Add<RectTransform>("RectTransform");
    Add<Text>("Text");
    Add<Image>("Image");
    Add<Button>("Button");
    Add<Slider>("Slider");
    Add<AudioSource>("AudioSource");
    Add<Animator>("Animator");
}

/// A juggler's level, by name ("FirstLevel") or number; found by the declared fields' reader.
void ReadField(const Value& fields, std::string_view key, Tamber::JuggleType& out, RefResolver& refs) {
    using Tamber::JuggleType;
    ReadEnum(fields, key, out,
             {{"FirstLevel", JuggleType::FirstLevel},
              {"SecondLevel", JuggleType::SecondLevel},
              {"ThirdLevel", JuggleType::ThirdLevel},
              {"FourthLevel", JuggleType::FourthLevel},
              {"FifthLevel", JuggleType::FifthLevel}},
             refs);
}

void ComponentRegistry::AddJugglerComponents() {
    Add<Tamber::JuggleController>("JuggleController");
    Add<Tamber::MoneyEarn>("MoneyEarn");
}

// --- field readers ----------------------------------------------------------------------------

void ReadBool(const Value& fields, std::string_view key, bool& out, RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    // A missing or null field leaves `out` alone, so the component's own default stands. The other
    // readers keep the same rule.
    if (!v) return;
    if (!v->IsBool()) refs.Fail(key, "expected true or false");
    out = v->AsBool();
}

void ReadInt(const Value& fields, std::string_view key, int& out, RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    if (!v) return;
    std::optional<int64_t> i = v->IsNumber() ? v->AsExactInteger() : std::nullopt;
    // The range is checked on the 64-bit value, before the cast: 3000000000 is whole but above
    // INT32_MAX, and would otherwise be stored as a different number.
    if (!i || *i < INT32_MIN || *i > INT32_MAX) refs.Fail(key, "expected a whole number");
    out = static_cast<int>(*i);
}

void ReadFloat(const Value& fields, std::string_view key, float& out, RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    if (!v) return;
    // A number too large for a float, such as 1e39, can turn into infinity, so finiteness is
    // tested after the conversion.
    if (!v->IsNumber() || !std::isfinite(v->AsFloat())) refs.Fail(key, "expected a number");
    out = v->AsFloat();
}

void ReadString(const Value& fields, std::string_view key, std::string& out, RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    if (!v) return;
    if (!v->IsString()) refs.Fail(key, "expected a string");
    out = v->AsString();
}

void ReadStringList(const Value& fields, std::string_view key, std::vector<std::string>& out,
                    RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    if (!v) return;
    if (!v->IsArray()) refs.Fail(key, "expected a list of strings");
    // Collected aside so that `out` changes only once each item has passed. An empty list is valid
    // and clears the default, unlike a missing field.
    std::vector<std::string> items;
    for (const Value& item : v->AsArray()) {
        if (!item.IsString()) refs.Fail(key, "expected a list of strings");
        items.push_back(item.AsString());
    }
    out = std::move(items);
}

void ReadFloatList(const Value& fields, std::string_view key, std::vector<float>& out, RefResolver& refs) {
    const Value* v = refs.Field(fields, key);
    if (!v) return;
    if (!v->IsArray()) refs.Fail(key, "expected a list of numbers");
    std::vector<float> items;
    for (const Value& item : v->AsArray()) {
        if (!item.IsNumber()) refs.Fail(key, "expected a list of numbers");
        items.push_back(item.AsFloat());
    }
    out = std::move(items);
}

namespace {
// A list of `min`..`max` numbers, or a failure naming the expected shape.
std::vector<float> ReadNumbers(const Value& fields, std::string_view key, size_t min, size_t max,
                               const char* shape, RefResolver& refs, bool& present) {
    const Value* v = refs.Field(fields, key);
    // An absent field also returns an empty vector, so callers must test this flag before they
    // index the result.
    present = v != nullptr;
    if (!v) return {};
    // This size check is what lets the callers index up to `min` elements without checking again.
    if (!v->IsArray() || v->AsArray().size() < min || v->AsArray().size() > max)
        refs.Fail(key, std::string("expected ") + shape);
    std::vector<float> numbers;
    for (const Value& item : v->AsArray()) {
        if (!item.IsNumber() || !std::isfinite(item.AsFloat()))
            refs.Fail(key, std::string("expected ") + shape);
        numbers.push_back(item.AsFloat());
    }
    return numbers;
}
}  // namespace

void ReadVector2(const Value& fields, std::string_view key, engine::Vector2& out, RefResolver& refs) {
    bool present = false;
    std::vector<float> n = ReadNumbers(fields, key, 2, 2, "[x, y]", refs, present);
    if (present) out = {n[0], n[1]};
}

void ReadVector3(const Value& fields, std::string_view key, engine::Vector3& out, RefResolver& refs) {
    bool present = false;
    std::vector<float> n = ReadNumbers(fields, key, 3, 3, "[x, y, z]", refs, present);
    if (present) out = {n[0], n[1], n[2]};
}

void ReadColor(const Value& fields, std::string_view key, engine::Color& out, RefResolver& refs) {
    bool present = false;
    std::vector<float> n = ReadNumbers(fields, key, 3, 4, "[r, g, b] or [r, g, b, a]", refs, present);
    // Three numbers mean an opaque colour: [1, 0.5, 0] gets alpha 1. Channels are not clamped, so
    // 255 is stored as 255.
    if (present) out = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

}  // namespace app
