#include "app/web/ViewWriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <utility>

#include "app/TemplateOrigins.h"
#include "engine/Animator.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "game/roster/JuggleController.h"
#include "game/roster/MoneyEarn.h"
#include "game/floors/OfficeFloor.h"
#include "game/floors/Stadium.h"
#include "game/state/GameData.h"
#include "platform/Utf16.h"

namespace app {

namespace {

// Money labels and log texts would grow the table without end; past this many entries it starts
// over and the front end drops its copy.
constexpr size_t kMaxStrings = 20000;

// Looked up every frame: built once, not per call.
const std::string kSpeedFloat = "speed";
const std::string kActiveBool = "Active";

// Copies the bit pattern and not the value, so floats can share an int32 buffer: 1.0f becomes
// 0x3F800000. The reader has to view the same word as a float.
int32_t Bits(float value) {
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Keeps the low 32 bits, which is a whole pointer in 32-bit module memory. An address of 2 GiB or
// more comes out negative, so the word is to be read as unsigned.
int32_t Address(const void* data) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(data)); }

engine::ObjectId ParentId(const engine::GameObject& obj) {
    return obj.parent() ? obj.parent()->Id() : engine::ObjectId{};
}

// Four bytes at a time: std::string's == goes to memcmp, which the WebAssembly C library runs byte
// by byte, and the cached texts are compared for every object every Write.
bool SameText(const std::string& a, const std::string& b) {
    size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, p + i, 4);
        std::memcpy(&y, q + i, 4);
        if (x != y) return false;
    }
    for (; i < n; i++)
        if (p[i] != q[i]) return false;
    return true;
}

bool Same(const engine::Quaternion& a, const engine::Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

/// A world transform as engine::Transform composes it: the parent's, then the local one.
struct World {
    engine::Vector3 position, scale;
    engine::Quaternion rotation;
};
World Compose(const engine::Transform& local, const World* parent) {
    if (!parent) return {local.localPosition, local.localScale, local.localRotation};
    return {parent->position + parent->rotation * engine::Vector3::Scale(parent->scale, local.localPosition),
            engine::Vector3::Scale(parent->scale, local.localScale), parent->rotation * local.localRotation};
}

#ifndef NDEBUG
/// The world transform walked up the chain with no memo, to check the memo against.
World FreshWorld(const engine::GameObject& obj) {
    if (!obj.parent()) return Compose(obj.transform(), nullptr);
    World parent = FreshWorld(*obj.parent());
    return Compose(obj.transform(), &parent);
}
#endif

void AppendUnits(std::vector<uint16_t>& out, const std::string& utf8) {
    // Plain ASCII (names, numbers) needs no conversion.
    bool ascii = true;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // for ASCII.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.insert(out.end(), utf8.begin(), utf8.end());
        return;
    }
    std::u16string units = platform::Utf8ToUtf16(utf8);
    out.insert(out.end(), units.begin(), units.end());
}

}  // namespace

void ViewWriter::ResendAll() {
    sent_.clear();
    allObjects_ = true;
}

void ViewWriter::SetClosed(std::string reason) {
    // The reason is not interned here, because Write clears newStrings_ at its start and the entry
    // would be lost before the page could read it. Epoch 0 marks it as pending, as epoch_ starts
    // at 1.
    closed_ = true;
    closedReason_.text = std::move(reason);
    closedReason_.epoch = 0;  // interned by the next Write
}

void ViewWriter::SetTimings(float stepMs, float viewMs) {
    // Write leaves these two words untouched, so they can be set after it and include the time
    // that Write itself took.
    header_[kHeaderStepMs] = Bits(stepMs);
    header_[kHeaderViewMs] = Bits(viewMs);
}

int32_t ViewWriter::Intern(const std::string& text) {
    auto it = strings_.find(text);
    if (it != strings_.end()) return it->second;
    // Ids are dense and count up from 0 in order of arrival, so the reader can append new entries
    // to its own list without being told their ids.
    auto id = static_cast<int32_t>(strings_.size());
    strings_.emplace(text, id);
    // An entry is its length in two units, low half first, then the text: "ab" gives 2, 0, 97, 98,
    // and a length of 70000 is stored as 4464, 1. The length is filled in afterwards, since the
    // number of UTF-16 units is known only once converted. An index is kept because appending may
    // move the buffer.
    size_t at = newStrings_.size();
    newStrings_.resize(at + 2);
    AppendUnits(newStrings_, text);
    auto length = static_cast<uint32_t>(newStrings_.size() - at - 2);
    newStrings_[at] = static_cast<uint16_t>(length & 0xFFFF);
    newStrings_[at + 1] = static_cast<uint16_t>(length >> 16);
    newStringCount_++;
    return id;
}

int32_t ViewWriter::Id(Cached& cached, const std::string& text) {
    if (cached.epoch == epoch_ && SameText(cached.text, text)) return cached.id;
    cached.text = text;
    cached.epoch = epoch_;
    cached.id = Intern(text);
    return cached.id;
}

// The name is fixed at creation: its id holds for the slot's generation (a new one starts with a
// fresh Slot) and the table's epoch.
int32_t ViewWriter::NameId(const engine::GameObject& obj, Slot& slot) {
    assert((slot.name.epoch != epoch_ || slot.name.text == obj.name) && "a kept name id went stale");
    return slot.name.epoch == epoch_ ? slot.name.id : Id(slot.name, obj.name);
}

int32_t ViewWriter::AppendText(const std::string& utf8) {
    // The offset counts UTF-16 units, not bytes. Callers get the length by subtracting it from
    // text_.size(), so they must do so before anything else is appended.
    auto offset = static_cast<int32_t>(text_.size());
    AppendUnits(text_, utf8);
    return offset;
}

// Run over every object before it is judged: a new object is judged on its own, but when one
// that was there before moves or gains components, what its descendants are may change too. An
// object's components are only ever added to (they go with the object, whose slot then has a
// new generation), so an unchanged count is an unchanged list. Inlined into the walk even at -Oz:
// a call per object was most of what the WebAssembly build spent in it.
[[gnu::always_inline]] inline void ViewWriter::Prepare(const engine::GameObject& obj) {
    const Node& node = NodeOf(obj);
    if (node.generation == obj.Id().generation && node.componentCount == obj.components().size() &&
        node.parent == ParentId(obj))
        return;
    Reread(obj);
}

void ViewWriter::Reread(const engine::GameObject& obj) {
    Slot& slot = SlotOf(obj);
    Node& node = NodeOf(obj);
    engine::ObjectId parent = ParentId(obj);
    if (node.generation != obj.Id().generation) {
        slot = Slot{};
        node = Node{};
        node.generation = obj.Id().generation;
    } else {
        if (node.parent != parent) slot.worldKnown = false;
        treeEpoch_++;
    }
    node.parent = parent;
    ReadComponents(obj, slot);
}

void ViewWriter::ReadComponents(const engine::GameObject& obj, Slot& slot) {
    Node& node = NodeOf(obj);
    node.componentCount = static_cast<uint32_t>(obj.components().size());
    slot.renderer = obj.GetComponent<engine::Renderer>();
    slot.meshFilter = obj.GetComponent<engine::MeshFilter>();
    slot.particle = obj.GetComponent<engine::ParticleEffect>();
    slot.textMesh = obj.GetComponent<engine::TextMesh>();
    slot.animator = obj.GetComponent<engine::Animator>();
    slot.camera = obj.GetComponent<engine::Camera>();
    slot.virtualCamera = obj.GetComponent<engine::VirtualCamera>();
    slot.rect = obj.GetComponent<engine::RectTransform>();
    slot.text = obj.GetComponent<engine::Text>();
    slot.image = obj.GetComponent<engine::Image>();
    slot.button = obj.GetComponent<engine::Button>();
    slot.slider = obj.GetComponent<engine::Slider>();
    node.hasComponents = node.componentCount != 0;
    // The interface's root is found by its RectTransform like every widget, not by its name.
    node.ownUi = slot.rect || slot.text || slot.image || slot.button || slot.slider;
    node.verdictEpoch = 0;
}

// A widget is an object with a UI component or one placed under one, so plain panel containers
// are addressed by name too; every other object is of the kind Classify finds.
void ViewWriter::Judge(const engine::GameObject& obj, Node& node) {
    if (node.verdictEpoch == treeEpoch_) return;
    node.verdictEpoch = treeEpoch_;
    node.isInterface = node.ownUi;
    if (const engine::GameObject* parent = obj.parent(); parent && !node.isInterface) {
        // A parent later in the list has not been looked at yet this Write.
        Prepare(*parent);
        Node& above = NodeOf(*parent);
        Judge(*parent, above);
        node.isInterface = above.isInterface;
    }
    node.kind = node.isInterface ? kKindNone : Classify(obj, SlotOf(obj));
}

#ifndef NDEBUG
// The verdicts judged afresh must be the ones kept.
void ViewWriter::CheckVerdicts(const engine::Runtime& runtime) {
    std::vector<std::pair<bool, ViewKind>> kept;
    kept.reserve(runtime.Objects().size());
    for (const engine::GameObject* obj : runtime.Objects())
        kept.emplace_back(NodeOf(*obj).isInterface, NodeOf(*obj).kind);
    treeEpoch_++;
    size_t i = 0;
    for (const engine::GameObject* obj : runtime.Objects()) {
        Node& node = NodeOf(*obj);
        Judge(*obj, node);
        assert(kept[i].first == node.isInterface && kept[i].second == node.kind && "a kept verdict went stale");
        i++;
    }
}
#else
void ViewWriter::CheckVerdicts(const engine::Runtime&) {}
#endif

// What the object is, from the template it was built from, its own components, or the part it
// plays for the component above it. Worked out once per object, not per frame.
ViewKind ViewWriter::Classify(const engine::GameObject& obj, Slot& slot) {
    // The template's name comes first and outranks the components. An origin that is not in
    // kViewTemplates falls through to the checks below.
    if (const std::string* origin = obj.runtime().Global<TemplateOrigins>().Of(obj.Id()))
        for (const ViewTemplate& t : kViewTemplates)
            if (*origin == t.name) return t.kind;
    if (obj.GetComponent<Tamber::JuggleController>()) return kKindJuggler;
    if (obj.GetComponent<Tamber::OfficeFloor>()) return kKindFloor;
    if (obj.GetComponent<Tamber::Stadium>()) return kKindStadium;
    if (obj.GetComponent<Tamber::MoneyEarn>()) return kKindMoney;
    // Asked before the camera and mesh checks, so that a player's mesh child becomes its body and
    // not a plain prop. A kKindNone from PartKind is not final: the checks below still apply.
    if (const engine::GameObject* parent = obj.parent())
        if (ViewKind part = PartKind(obj, slot, *parent); part != kKindNone) return part;
    if (slot.camera || slot.virtualCamera) return kKindCamera;
    if (slot.meshFilter) return kKindProp;
    return kKindNone;
}

ViewKind ViewWriter::PartKind(const engine::GameObject& obj, const Slot& slot,
                              const engine::GameObject& parent) {
    if (const auto* juggler = parent.GetComponent<Tamber::JuggleController>()) {
        if (juggler->Man1.Get() == &obj || juggler->Man2.Get() == &obj) return kKindPlayer;
        for (const engine::Ref<engine::GameObject>& ball : juggler->AllBalls)
            if (ball.Get() == &obj) return kKindBall;
        return kKindNone;
    }
    switch (NodeOf(parent).kind) {
        case kKindPlayer:
            // JuggleController dresses the player's renderer child; the mesh child is its body.
            if (slot.meshFilter) return kKindBody;
            return slot.renderer ? kKindOutfit : kKindNone;
        case kKindBall:
            if (slot.particle) return kKindFireTrail;
            return slot.meshFilter ? kKindGlow : kKindNone;
        case kKindMoney:
            return slot.textMesh ? kKindMoneyText : kKindNone;
        default:
            break;
    }
    // The parts the schema names, such as a fire trail's flames and sparks.
    for (const ViewPart& part : kViewParts)
        if (part.of == NodeOf(parent).kind && obj.name == part.name) return part.kind;
    return kKindNone;
}

// World transforms composed once per object and frame down the parent chain, as
// engine::Transform composes them (which, asked per object, walks the chain again each time),
// and only for objects that moved or whose parent did.
void ViewWriter::UpdateWorld(const engine::GameObject& obj, Slot& slot) {
    if (slot.worldStamp == stamp_) return;
    slot.worldStamp = stamp_;
    const engine::Transform& t = obj.transform();
    Slot* above = nullptr;
    if (const engine::GameObject* parent = obj.parent()) {
        above = &SlotOf(*parent);
        UpdateWorld(*parent, *above);
    }
    if (slot.worldKnown && (!above || above->movedStamp != stamp_) && t.localPosition == slot.localPosition &&
        t.localScale == slot.localScale && Same(t.localRotation, slot.localRotation))
        return;
    World parentWorld;
    if (above) parentWorld = {above->position, above->scale, above->rotation};
    World world = Compose(t, above ? &parentWorld : nullptr);
    slot.localPosition = t.localPosition;
    slot.localScale = t.localScale;
    slot.localRotation = t.localRotation;
    slot.position = world.position;
    slot.scale = world.scale;
    slot.rotation = world.rotation;
    slot.worldKnown = true;
    slot.movedStamp = stamp_;
}

// One pass over the objects: the world objects to draw and the interface ones (active or not, as
// the widget diff reports both) are listed. It starts over when an object that was there before
// has moved or gained components, since what the objects already passed are may have changed.
void ViewWriter::CollectObjects(const engine::Runtime& runtime) {
    bool moved = true;
    while (moved) {
        moved = false;
        drawn_.clear();
        interface_.clear();
        live_.clear();
        walkStamp_++;
        for (const engine::GameObject* obj : runtime.Objects()) {
            uint32_t epoch = treeEpoch_;
            Node& node = NodeOf(*obj);
            Prepare(*obj);
            if (!obj->IsDestroyed() && node.verdictEpoch != treeEpoch_) Judge(*obj, node);
            if (treeEpoch_ != epoch) {
                moved = true;
                break;
            }
            if (!obj->IsDestroyed()) List(*obj, node);
        }
    }
}

// True when an object that was there before moved in the tree or gained components: what it and
// the objects below it are may differ, and their world transforms, so every drawn object is read.
bool ViewWriter::Walk(const engine::Runtime& runtime) {
    uint32_t epoch = treeEpoch_;
    CollectObjects(runtime);
    bool treeMoved = treeEpoch_ != epoch;
    CheckVerdicts(runtime);
    return treeMoved;
}

// Objects made or destroyed since the last Write, with the tree otherwise as the last walk found
// it: the destroyed ones leave the lists and the made ones join them at the end, as the newest
// objects they come last in creation order. False when an object that was there before turned
// out moved or given components: the caller walks instead.
bool ViewWriter::Patch(const engine::Runtime& runtime, const engine::ViewChanges& changes) {
    if (!changes.destroyed().empty()) {
        gone_.clear();
        for (engine::ObjectId id : changes.destroyed()) {
            if (id.index >= nodes_.size()) continue;
            Node& node = nodes_[id.index];
            if (node.walkStamp != walkStamp_ || node.generation != id.generation) continue;  // not listed
            gone_.push_back(node.object);  // only compared: the object may be freed
            node.walkStamp = 0;
        }
        std::sort(gone_.begin(), gone_.end());
        auto gone = [this](const engine::GameObject* obj) { return std::binary_search(gone_.begin(), gone_.end(), obj); };
        drawn_.erase(std::remove_if(drawn_.begin(), drawn_.end(), gone), drawn_.end());
        interface_.erase(std::remove_if(interface_.begin(), interface_.end(), gone), interface_.end());
        live_.erase(std::remove_if(live_.begin(), live_.end(), gone), live_.end());
    }
    uint32_t epoch = treeEpoch_;
    for (engine::ObjectId id : changes.made()) {
        const engine::GameObject* obj = runtime.Resolve(id);
        if (!obj || obj->IsDestroyed()) continue;
        Node& node = NodeOf(*obj);
        Prepare(*obj);
        Judge(*obj, node);
        if (treeEpoch_ != epoch) return false;
        List(*obj, node);
    }
    return true;
}

// Puts an object the walk or the patch reached on the lists it belongs to.
void ViewWriter::List(const engine::GameObject& obj, Node& node) {
    node.object = &obj;
    node.walkStamp = walkStamp_;
    if (node.isInterface) {
        interface_.push_back(&obj);
    } else if (obj.activeInHierarchy() && node.hasComponents && kViewKindSent[node.kind]) {
        drawn_.push_back(&obj);  // plain transform nodes and parts the page does not draw are left out
        node.drawnWalk = walkStamp_;
        if (SlotOf(obj).animator || node.kind == kKindBall) live_.push_back(&obj);
    }
}

void ViewWriter::Visit(const engine::GameObject& obj) {
    Node& node = NodeOf(obj);
    if (node.visitStamp == stamp_) return;
    node.visitStamp = stamp_;
    visit_.push_back(&obj);
}

// Reads the objects that may differ from what the page holds: after a walk the drawn ones new to
// it (every one when the marks were lost), then the marked ones and below each that moved its
// children, whose world transforms follow it; then the clocks of the live ones not read whole.
void ViewWriter::WriteChanged(engine::ViewChanges& changes, bool walked, bool readAll) {
    visit_.clear();
    if (walked) {
        for (const engine::GameObject* obj : drawn_) {
            auto index = static_cast<size_t>(obj->Id().index);
            bool held = sentStamp_[index] != 0 && sentRecords_[index * kObjStride + kObjGeneration] ==
                                                      static_cast<int32_t>(obj->Id().generation);
            if (held && !readAll)
                sentStamp_[index] = stamp_;  // still drawn
            else
                Visit(*obj);
        }
    }
    for (uint32_t index : changes.marked())
        if (index < nodes_.size() && nodes_[index].walkStamp == walkStamp_) Visit(*nodes_[index].object);
    for (size_t i = 0; i < visit_.size(); i++) {  // grows as moved objects list their children
        const engine::GameObject& obj = *visit_[i];
        Slot& slot = SlotOf(obj);
        UpdateWorld(obj, slot);
        if (slot.movedStamp == stamp_)
            for (const engine::GameObject* child : obj.children())
                if (NodeOf(*child).walkStamp == walkStamp_) Visit(*child);
        if (NodeOf(obj).drawnWalk == walkStamp_) WriteObject(obj, slot);
    }
    for (const engine::GameObject* obj : live_)
        if (NodeOf(*obj).visitStamp != stamp_) WriteClock(*obj, SlotOf(*obj));
    changes.Clear();
    clearsSeen_ = changes.clears();
    if (walked) WriteRemoved();
}

#ifndef NDEBUG
// The marks' invariant, against a full walk and a full read of every drawn object: the same
// objects are drawn, and each holds the record read afresh (its world transform composed anew).
void ViewWriter::CheckUnvisited(const engine::Runtime& runtime) {
    const std::vector<const engine::GameObject*> drawn = drawn_, ui = interface_, live = live_;
    CollectObjects(runtime);
    assert(drawn == drawn_ && ui == interface_ && live == live_ && "the tree changed shape with no word of it");
    CheckVerdicts(runtime);
    for (const engine::GameObject* obj : drawn_) {
        FillRecord(*obj, SlotOf(*obj), record_);
        World fresh = FreshWorld(*obj);
        const float world[] = {fresh.position.x, fresh.position.y, fresh.position.z, fresh.rotation.x,
                               fresh.rotation.y, fresh.rotation.z, fresh.rotation.w, fresh.scale.x,
                               fresh.scale.y,    fresh.scale.z};
        const int32_t* held = sentRecords_.data() + static_cast<size_t>(obj->Id().index) * kObjStride;
        for (int32_t i = 0; i < kObjStride; i++) {
            float heldFloat;
            std::memcpy(&heldFloat, held + i, sizeof heldFloat);
            bool same = i >= kObjPosition && i < kObjMesh ? heldFloat == world[i - kObjPosition]
                                                          : held[i] == record_[i];
            assert(same && "an object's record changed with no mark");
            (void)same;
        }
    }
}
#else
void ViewWriter::CheckUnvisited(const engine::Runtime&) {}
#endif

void ViewWriter::Write(engine::Runtime& runtime, const std::vector<int32_t>& vibrations,
                       const std::vector<engine::LogLine>& logLines, const ServicesState& services) {
    bool reset = strings_.size() > kMaxStrings;
    if (reset) {
        strings_.clear();
        ResendAll();  // their string ids belong to the old table
        epoch_++;
    }
    stamp_++;
    // Sized once, so no slot reference moves while the parent chains are walked.
    size_t slotCount = runtime.ObjectSlotCount();
    if (slotCount > slots_.size()) {
        slots_.resize(slotCount);
        nodes_.resize(slotCount);
    }
    if (slotCount > sentStamp_.size()) {
        sentStamp_.resize(slotCount, 0);
        sentRecords_.resize(slotCount * kObjStride, 0);
    }
    bool allObjects = allObjects_;
    if (allObjects) {
        for (int32_t index : sentList_) sentStamp_[static_cast<size_t>(index)] = 0;
        sentList_.clear();
        allObjects_ = false;
    }
    newStrings_.clear();
    newStringCount_ = 0;
    // Room for every object, so writing one is no resize; the header tells how many were written.
    if (objects_.size() < runtime.Objects().size() * kObjStride)
        objects_.resize(runtime.Objects().size() * kObjStride);
    objectCount_ = 0;
    changes_.clear();
    removed_.clear();  // only a walk or a patch finds objects gone
    widgets_.clear();
    text_.clear();
    // The tree is walked again when its shape moved since this writer looked, or when it cannot
    // tell: the first Write, a resend, marks taken by another writer of the same runtime.
    engine::ViewChanges& changes = runtime.viewChanges();
    changes.Watch();
    bool lost = changes.clears() != clearsSeen_;
    bool walk = allObjects || lost || changes.shape() != shapeSeen_;
    bool patch = !walk && (!changes.made().empty() || !changes.destroyed().empty());
    shapeSeen_ = changes.shape();
    bool readAll = lost;
    if (patch && !Patch(runtime, changes)) {
        walk = true;
        readAll = true;
    }
    if (walk && Walk(runtime)) readAll = true;
    WriteChanged(changes, walk || patch, readAll);
    CheckUnvisited(runtime);
    WriteWidgets();
    WriteSounds(runtime);
    haptics_ = vibrations;
    WriteLog(logLines);
    WriteServices(services);
    if (closed_ && closedReason_.epoch != epoch_) {
        closedReason_.id = Intern(closedReason_.text);
        closedReason_.epoch = epoch_;
    }

    header_[kHeaderFrame] = static_cast<int32_t>(runtime.time.frameCount);
    header_[kHeaderStringsReset] = reset ? 1 : 0;
    header_[kHeaderStringsPtr] = Address(newStrings_.data());
    header_[kHeaderStringsUnits] = static_cast<int32_t>(newStrings_.size());
    header_[kHeaderStringsCount] = newStringCount_;
    header_[kHeaderObjectsPtr] = Address(objects_.data());
    header_[kHeaderObjectCount] = static_cast<int32_t>(objectCount_);
    header_[kHeaderObjectStride] = kObjStride;
    header_[kHeaderChangesPtr] = Address(changes_.data());
    header_[kHeaderChangeCount] = static_cast<int32_t>(changes_.size() / 2);
    header_[kHeaderRemovedPtr] = Address(removed_.data());
    header_[kHeaderRemovedCount] = static_cast<int32_t>(removed_.size());
    header_[kHeaderWidgetsPtr] = Address(widgets_.data());
    header_[kHeaderWidgetCount] = static_cast<int32_t>(widgets_.size() / kWidStride);
    header_[kHeaderWidgetStride] = kWidStride;
    header_[kHeaderTextPtr] = Address(text_.data());
    header_[kHeaderTextUnits] = static_cast<int32_t>(text_.size());
    header_[kHeaderSoundsPtr] = Address(sounds_.data());
    header_[kHeaderSoundCount] = static_cast<int32_t>(sounds_.size() / 2);
    header_[kHeaderHapticsPtr] = Address(haptics_.data());
    header_[kHeaderHapticCount] = static_cast<int32_t>(haptics_.size());
    header_[kHeaderLogPtr] = Address(log_.data());
    header_[kHeaderLogCount] = static_cast<int32_t>(log_.size() / 3);
    header_[kHeaderTime] = Bits(static_cast<float>(runtime.time.time));
    header_[kHeaderTimeScale] = Bits(runtime.time.timeScale);
    header_[kHeaderScene] = runtime.activeSceneBuildIndex();
    header_[kHeaderServicesPtr] = Address(services_.data());
    header_[kHeaderFlags] = (closed_ ? kViewClosed : 0) | (allObjects ? kViewAllObjects : 0);
    header_[kHeaderClosedReason] = closed_ ? closedReason_.id : -1;
    header_[kHeaderMoney] = Bits(runtime.Global<Tamber::GameData>().totalMoney);
}

static_assert(kObjRotation == kObjPosition + 3 && kObjScale == kObjRotation + 4 && kObjMesh == kObjScale + 3,
              "the transform's ten words run from Position up to Mesh");

// The page holds what it was sent: an object new to it (or new in its slot) goes whole, a known
// one as the words that differ from what it holds.
void ViewWriter::WriteObject(const engine::GameObject& obj, Slot& slot) {
    FillRecord(obj, slot, record_);
#ifndef NDEBUG
    World fresh = FreshWorld(obj);
    assert(fresh.position == slot.position && fresh.scale == slot.scale && Same(fresh.rotation, slot.rotation) &&
           "a kept world transform went stale");
#endif
    auto index = static_cast<size_t>(obj.Id().index);
    int32_t* held = sentRecords_.data() + index * kObjStride;
    if (sentStamp_[index] == 0) sentList_.push_back(static_cast<int32_t>(index));
    bool known = sentStamp_[index] != 0 && held[kObjGeneration] == record_[kObjGeneration];
    sentStamp_[index] = stamp_;
    if (!known) {
        std::copy_n(record_, kObjStride, objects_.data() + objectCount_++ * kObjStride);
        std::copy_n(record_, kObjStride, held);
        return;
    }
    // The transform's words need a look only when UpdateWorld found it moved.
    auto base = static_cast<int32_t>(index * kObjStride);
    bool moved = slot.movedStamp == stamp_;
    assert(moved || std::equal(held + kObjPosition, held + kObjMesh, record_ + kObjPosition));
    // Word by word, not memcmp: the WebAssembly C library compares byte by byte. One loop, not a
    // helper per range: at -Oz the helper stayed a call per range and object.
    for (int32_t i = 0; i < kObjStride; i++) {
        if (i == kObjPosition && !moved) i = kObjMesh;
        if (held[i] == record_[i]) continue;
        held[i] = record_[i];
        changes_.push_back(base + i);
        changes_.push_back(record_[i]);
    }
}

static_assert(kObjFlightStrikes + 2 == kObjStride, "a ball's flight is the record's last words");

// An object read for its clock alone: no mark and no moving ancestor, so its record is the one
// sent but for its animator's words and a ball's flight.
void ViewWriter::WriteClock(const engine::GameObject& obj, Slot& slot) {
    auto index = static_cast<size_t>(obj.Id().index);
    int32_t* held = sentRecords_.data() + index * kObjStride;
    assert(sentStamp_[index] != 0 && "a live object the page does not hold");
    // Only words from State on are read back, so only they are filled in.
    std::copy(held + kObjState, held + kObjStride, record_ + kObjState);
    if (const engine::Animator* a = slot.animator) FillAnimator(*a, slot, record_);
    if (NodeOf(obj).kind == kKindBall) {
        std::fill(record_ + kObjFlightFrom, record_ + kObjStride, -1);
        WriteFlight(obj, slot, record_);
    }
    auto base = static_cast<int32_t>(index * kObjStride);
    for (int32_t i = kObjState; i < kObjStride; i++) {
        if (held[i] == record_[i]) continue;
        held[i] = record_[i];
        changes_.push_back(base + i);
        changes_.push_back(record_[i]);
    }
}

// Objects the page holds that were not written this time have gone (or are not drawn now).
void ViewWriter::WriteRemoved() {
    size_t kept = 0;
    for (int32_t index : sentList_) {
        if (sentStamp_[static_cast<size_t>(index)] == stamp_) {
            sentList_[kept++] = index;
            continue;
        }
        sentStamp_[static_cast<size_t>(index)] = 0;
        removed_.push_back(index);
    }
    sentList_.resize(kept);
}

void ViewWriter::FillRecord(const engine::GameObject& obj, Slot& slot, int32_t* w) {
    UpdateWorld(obj, slot);
    std::fill_n(w, kObjStride, -1);
    w[kObjIndex] = static_cast<int32_t>(obj.Id().index);
    w[kObjGeneration] = static_cast<int32_t>(obj.Id().generation);
    w[kObjParent] = obj.parent() ? static_cast<int32_t>(obj.parent()->Id().index) : -1;
    w[kObjName] = NameId(obj, slot);
    const engine::Vector3& p = slot.position;
    const engine::Quaternion& q = slot.rotation;
    const engine::Vector3& s = slot.scale;
    const float floats[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
    for (int i = 0; i < 10; i++) w[kObjPosition + i] = Bits(floats[i]);
    int32_t flags = 0;
    w[kObjStateTime] = Bits(0);
    w[kObjTriggers] = 0;
    w[kObjEffect] = Bits(0);
    w[kObjShake] = Bits(0);
    w[kObjSpeed] = Bits(1);
    w[kObjPriority] = 0;
    if (auto* r = slot.renderer) {
        flags |= kFlagRenderer;
        if (r->enabled()) w[kObjMaterial] = IdOrNone(slot.material, r->material);
    }
    if (auto* m = slot.meshFilter) {
        flags |= kFlagMesh;
        w[kObjMesh] = IdOrNone(slot.mesh, m->mesh);
    }
    if (auto* fx = slot.particle) {
        flags |= kFlagParticle | (fx->playing && fx->enabled() ? kFlagParticlePlaying : 0);
        w[kObjEffect] = Bits(fx->startLifetime);
    }
    if (auto* text = slot.textMesh; text && text->enabled()) {
        flags |= kFlagTextMesh;
        w[kObjText] = Id(slot.textMeshText, text->text);
    }
    if (auto* a = slot.animator) {
        flags |= kFlagAnimator;
        FillAnimator(*a, slot, w);
    }
    if (auto* cam = slot.camera; cam && cam->enabled()) {
        flags |= cam->isMain ? kFlagCamera : 0;
        w[kObjEffect] = Bits(cam->fieldOfView);
    }
    if (auto* v = slot.virtualCamera; v && v->enabled()) {
        flags |= kFlagVirtualCamera;
        w[kObjEffect] = Bits(v->fieldOfView);
        w[kObjShake] = Bits(v->noiseAmplitudeGain);
        w[kObjPriority] = v->priority;
    }
    w[kObjFlags] = flags;
    ViewKind kind = NodeOf(obj).kind;
    w[kObjKind] = kind;
    if (kind == kKindBall) WriteFlight(obj, slot, w);
}

void ViewWriter::FillAnimator(const engine::Animator& a, Slot& slot, int32_t* w) {
    w[kObjState] = IdOrNone(slot.state, a.currentState());
    w[kObjStateTime] = Bits(a.normalizedTime());
    w[kObjTriggers] = static_cast<int32_t>(a.triggerCount() & 0x7FFFFFFF);
    w[kObjLastTrigger] = IdOrNone(slot.trigger, a.lastTrigger());
    w[kObjSpeed] = Bits(a.enabled() ? a.speed * a.GetFloat(kSpeedFloat) : 0.0f);
}

// A ball flies between its juggler's players on the juggler's clip: the page needs the players,
// the clip's strike times and style, and where the juggler is in its cycle.
void ViewWriter::WriteFlight(const engine::GameObject& obj, Slot& slot, int32_t* w) {
    // What was read holds while the ball stays under the same juggler; one moved elsewhere flies
    // for its new parent, if that is a juggler.
    engine::ObjectId parent = ParentId(obj);
    if (parent != slot.flightJuggler || !slot.flightAnimator) {
        slot.flightJuggler = parent;
        slot.flightAnimator = nullptr;
        slot.flightClip.clear();
        slot.hasStrikes = false;
        const auto* juggler = obj.parent() ? obj.parent()->GetComponent<Tamber::JuggleController>() : nullptr;
        if (!juggler || !juggler->Man1 || !juggler->Man2) return;
        const engine::GameObject& root = *obj.parent();
        slot.flightAnimator = SlotOf(root).animator;
        slot.flightFrom = static_cast<int32_t>(juggler->Man1.Id().index);
        slot.flightTo = static_cast<int32_t>(juggler->Man2.Id().index);
    }
    const engine::Animator* a = slot.flightAnimator;
    if (!a) return;
    if (!SameText(a->currentState(), slot.flightClip)) ReadStrikes(obj.runtime(), slot);
    if (!slot.hasStrikes) return;
    w[kObjFlightFrom] = slot.flightFrom;
    w[kObjFlightTo] = slot.flightTo;
    w[kObjFlightStyle] = slot.flightStyle;
    w[kObjFlightPhase] = Bits(a->normalizedTime());
    w[kObjFlightStrikes] = Bits(slot.strikes[0]);
    w[kObjFlightStrikes + 1] = Bits(slot.strikes[1]);
}

// Read when the juggler's state changes: the first two strike events of its clip, and its style.
void ViewWriter::ReadStrikes(const engine::Runtime& runtime, Slot& slot) {
    // Stored before the lookup, so a state without a clip is not searched for again on each frame.
    slot.flightClip = slot.flightAnimator->currentState();
    slot.flightStyle = -1;
    for (size_t i = 0; i < std::size(kFlightStyleClips); i++)
        if (slot.flightClip == kFlightStyleClips[i]) slot.flightStyle = static_cast<int32_t>(i);
    slot.hasStrikes = false;
    std::shared_ptr<const engine::AnimationClip> clip = runtime.FindClip(slot.flightClip);
    if (!clip) return;
    int found = 0;
    for (const engine::AnimationEvent& e : clip->events) {
        if (e.method != kFlightStrikeEvent) continue;
        slot.strikes[found++] = e.time;
        if (found == 2) break;
    }
    // Both strikes must exist and be in rising order: 0.25 and 0.75 pass, while a single event or
    // two equal times leave the ball without flight data.
    slot.hasStrikes = found == 2 && slot.strikes[0] < slot.strikes[1];
}

void ViewWriter::ReadWidget(const engine::GameObject& obj, Slot& slot, WidgetState& s) {
    int32_t flags = kWidgetAlive | (obj.activeInHierarchy() ? kWidgetActive : 0);
    const engine::Transform& t = obj.transform();
    s.scaleX = t.localScale.x;
    s.scaleY = t.localScale.y;
    s.x = t.localPosition.x;
    s.y = t.localPosition.y;
    s.fill = 1;
    s.sliderValue = 0;
    s.sprite = -1;
    s.color = engine::Color{};
    if (auto* rect = slot.rect) {
        s.x = rect->anchoredPosition.x;
        s.y = rect->anchoredPosition.y;
    }
    if (auto* text = slot.text) {
        flags |= kWidgetHasText;
        s.text = text->text;  // reuses the buffer
        s.color = text->color;
    } else {
        s.text.clear();
    }
    if (auto* image = slot.image) {
        flags |= kWidgetHasImage;
        s.sprite = IdOrNone(slot.sprite, image->sprite);
        s.color = image->color;
        s.fill = image->fillAmount;
    }
    if (auto* button = slot.button) {
        flags |= kWidgetHasButton | (button->interactable && button->enabled() ? kWidgetInteractable : 0);
    }
    if (auto* slider = slot.slider) {
        flags |= kWidgetHasSlider;
        float range = slider->maxValue - slider->minValue;
        s.sliderValue = range != 0 ? (slider->value - slider->minValue) / range : 0;
    }
    if (auto* animator = slot.animator) {
        flags |= kWidgetHasAnimator | (animator->GetBool(kActiveBool) ? kWidgetAnimatorActive : 0);
    }
    s.parent = obj.parent() ? NameId(*obj.parent(), SlotOf(*obj.parent())) : -1;
    s.flags = flags;
}

void ViewWriter::WriteWidgets() {
    // By name, as Runtime::Find resolves a click: the first active one, else the first one.
    widgetOrder_.clear();
    for (const engine::GameObject* obj : interface_) {
        int32_t name = NameId(*obj, SlotOf(*obj));
        if (size_t(name) >= widgetObject_.size()) {
            widgetObject_.resize(name + 1, nullptr);
            widgetStamp_.resize(name + 1, 0);
        }
        if (widgetStamp_[name] != stamp_) {
            widgetStamp_[name] = stamp_;
            widgetObject_[name] = obj;
            widgetOrder_.push_back(name);
        } else if (!widgetObject_[name]->activeInHierarchy() && obj->activeInHierarchy()) {
            widgetObject_[name] = obj;
        }
    }
    for (int32_t name : widgetOrder_) {
        const engine::GameObject& obj = *widgetObject_[name];
        ReadWidget(obj, SlotOf(obj), current_);
        auto sent = sent_.find(name);
        if (sent != sent_.end() && sent->second == current_) continue;
        WriteWidget(name, current_);
        if (sent != sent_.end())
            sent->second = current_;
        else
            sent_.emplace(name, current_);
    }
    for (auto it = sent_.begin(); it != sent_.end();) {
        if (size_t(it->first) < widgetStamp_.size() && widgetStamp_[it->first] == stamp_) {
            ++it;
            continue;
        }
        WidgetState gone;
        gone.flags = 0;
        WriteWidget(it->first, gone);
        it = sent_.erase(it);
    }
}

void ViewWriter::WriteWidget(int32_t name, const WidgetState& s) {
    size_t at = widgets_.size();
    widgets_.resize(at + kWidStride, 0);
    int32_t offset = AppendText(s.text);
    // Taken after the resize, which may move widgets_. AppendText grows another buffer and does
    // not disturb it.
    int32_t* w = widgets_.data() + at;
    w[kWidName] = name;
    w[kWidFlags] = s.flags;
    w[kWidTextOffset] = offset;
    w[kWidTextLength] = static_cast<int32_t>(text_.size()) - offset;
    w[kWidScale] = Bits(s.scaleX);
    w[kWidScale + 1] = Bits(s.scaleY);
    w[kWidFill] = Bits(s.fill);
    const float color[] = {s.color.r, s.color.g, s.color.b, s.color.a};
    for (int i = 0; i < 4; i++) w[kWidColor + i] = Bits(color[i]);
    w[kWidSprite] = s.sprite;
    w[kWidSliderValue] = Bits(s.sliderValue);
    w[kWidAnchored] = Bits(s.x);
    w[kWidAnchored + 1] = Bits(s.y);
    w[kWidParent] = s.parent;
}

void ViewWriter::WriteSounds(engine::Runtime& runtime) {
    sounds_.clear();
    for (const engine::SoundPlay& play : runtime.FrameSounds()) {
        // Two words per sound, the clip's string id and the volume's bits, hence the division by 2
        // in the header.
        sounds_.push_back(Intern(play.clip));
        sounds_.push_back(Bits(play.volume));
    }
}

void ViewWriter::WriteLog(const std::vector<engine::LogLine>& lines) {
    log_.clear();
    for (const engine::LogLine& line : lines) {
        int32_t offset = AppendText(line.text);
        // Three words per line: severity, offset and length. For "ok" after 10 units of text, the
        // last two are 10 and 2.
        log_.push_back(static_cast<int32_t>(line.severity));
        log_.push_back(offset);
        log_.push_back(static_cast<int32_t>(text_.size()) - offset);
    }
}

void ViewWriter::WriteServices(const ServicesState& s) {
    services_.assign(kSvcWords, -1);
    serviceLists_.clear();
    int32_t* w = services_.data();
    w[kSvcFlags] = s.flags;
    w[kSvcAdFormat] = s.adFormat;
    w[kSvcAdSecondsLeft] = Bits(s.adSecondsLeft);
    // Without a showing ad the three names keep their -1, whatever the strings hold.
    if (s.adFormat >= 0) {
        w[kSvcAdPlacement] = IdOrNone(adPlacement_, s.adPlacement);
        w[kSvcAdNetwork] = IdOrNone(adNetwork_, s.adNetwork);
        w[kSvcAdUnit] = IdOrNone(adUnit_, s.adUnit);
    }
    w[kSvcBannerNetwork] = IdOrNone(bannerNetwork_, s.bannerNetwork);
    w[kSvcBannerTop] = s.bannerTop ? 1 : 0;
    w[kSvcConsentStatus] = s.consentStatus;
    w[kSvcInterstitialShows] = s.interstitialShows;
    w[kSvcRewardedShows] = s.rewardedShows;
    w[kSvcBannerShows] = s.bannerShows;
    w[kSvcAdClicks] = s.adClicks;
    w[kSvcAdRevenue] = Bits(s.adRevenue);
    w[kSvcAdLoads] = s.adLoads;
    w[kSvcAdLoadFailures] = s.adLoadFailures;
    w[kSvcAdProfile] = IdOrNone(adProfile_, s.adProfile);
    // Both lists go into one buffer; their addresses are taken once it is complete.
    for (const std::string& line : s.events) {
        int32_t offset = AppendText(line);
        serviceLists_.push_back(offset);
        serviceLists_.push_back(static_cast<int32_t>(text_.size()) - offset);
    }
    // Events take two words each and come first, so after 3 events the remote pairs start at word
    // 6.
    size_t remoteAt = serviceLists_.size();
    // The caches go by position and do not shrink, so a view without remote values loses nothing.
    // A key that moves to another position just costs a new lookup.
    if (remoteKeys_.size() < s.remote.size()) {
        remoteKeys_.resize(s.remote.size());
        remoteValues_.resize(s.remote.size());
    }
    for (size_t i = 0; i < s.remote.size(); i++) {
        serviceLists_.push_back(Id(remoteKeys_[i], s.remote[i].first));
        serviceLists_.push_back(IdOrNone(remoteValues_[i], s.remote[i].second));
    }
    w[kSvcEventsPtr] = Address(serviceLists_.data());
    w[kSvcEventCount] = static_cast<int32_t>(s.events.size());
    w[kSvcRemotePtr] = Address(serviceLists_.data() + remoteAt);
    w[kSvcRemoteCount] = static_cast<int32_t>(s.remote.size());
}

}  // namespace app
