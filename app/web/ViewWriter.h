#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/web/ViewLayout.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ui.h"

namespace engine {
class Animator;
class Camera;
class GameObject;
class MeshFilter;
class ParticleEffect;
class Renderer;
class Runtime;
class TextMesh;
class ViewChanges;
class VirtualCamera;
}  // namespace engine

namespace app {

/// The services' state for one view, filled by the host.
struct ServicesState {
    int32_t flags = 0;
    int32_t adFormat = -1;
    float adSecondsLeft = 0;
    std::string adPlacement, adNetwork, adUnit;
    std::string bannerNetwork;  ///< empty: no banner on screen
    bool bannerTop = false;
    int32_t consentStatus = -1;
    int32_t interstitialShows = 0, rewardedShows = 0, bannerShows = 0, adClicks = 0;
    float adRevenue = 0;
    int32_t adLoads = 0, adLoadFailures = 0;
    std::string adProfile;
    std::vector<std::string> events;                          ///< new event log lines
    std::vector<std::pair<std::string, std::string>> remote;  ///< empty value: not delivered
};

/// Writes what the browser draws after each frame into buffers in module memory, in the layout
/// of app/web/ViewSchema.json: the header, new string-table entries, the drawn objects with their
/// kinds (and a ball's flight) as what changed since the last Write (new objects whole, the
/// changed words of known ones, the removed ones), the changed widgets, the frame's sounds,
/// vibrations and log lines, and the services' state. Everything stays valid until the next
/// Write. What it learns of an object (its components, kind, strings' ids, whether it belongs to
/// the interface) is kept per slot. A Write reads only what may have changed: the objects the
/// runtime's ViewChanges marked, those below one that moved, and those whose record follows a
/// clock (animated objects, balls in flight). Objects made or destroyed join or leave its lists;
/// the tree is walked again only when an object that was there before moved in it.
class ViewWriter {
public:
    /// Fills the buffers from the runtime's current state, with the frame's vibrations (ms) and
    /// the log lines written since the last Write.
    void Write(engine::Runtime& runtime, const std::vector<int32_t>& vibrations,
               const std::vector<engine::LogLine>& logLines, const ServicesState& services = {});
    const int32_t* header() const { return header_; }
    /// Forgets what the front end was sent, so the next Write sends every object and widget again.
    void ResendAll();
    /// Records the frame's timings in the header.
    void SetTimings(float stepMs, float viewMs);
    /// From the next Write on, the header says that the app has closed, and why.
    void SetClosed(std::string reason);
    /// The whole records of the objects new in the last Write, kObjStride words each (floats
    /// stored bitwise).
    const int32_t* objects() const { return objects_.data(); }
    size_t objectCount() const { return objectCount_; }
    /// The changed words of objects sent before: pairs of slot index * kObjStride + offset, value.
    const std::vector<int32_t>& changes() const { return changes_; }
    /// The slot indices of objects sent before and not any more.
    const std::vector<int32_t>& removed() const { return removed_; }
    /// The widget diff of the last Write, kWidStride words each.
    const int32_t* widgets() const { return widgets_.data(); }
    size_t widgetCount() const { return widgets_.size() / kWidStride; }
    /// This Write's texts (widget texts, log lines), in UTF-16 units.
    const std::vector<uint16_t>& texts() const { return text_; }
    /// The string table entries new in the last Write, as the header describes them.
    const std::vector<uint16_t>& newStrings() const { return newStrings_; }

private:
    /// A string as last seen in one place, with its id in the table.
    struct Cached {
        std::string text;
        int32_t id = -1;
        uint32_t epoch = 0;
    };
    /// What the writer knows of one slot's place in the tree. Read for every object every Write,
    /// so kept apart from the rest of the slot: a few of them share a cache line, where a whole
    /// Slot takes several.
    struct Node {
        uint32_t generation = UINT32_MAX;
        uint32_t componentCount = UINT32_MAX;
        engine::ObjectId parent;  ///< the parent when the components were read; a move is seen by it
        // Set by the walk over the tree and by Patch: while walkStamp is walkStamp_, `object` is the
        // slot's object, and it is drawn while drawnWalk is walkStamp_ too.
        const engine::GameObject* object = nullptr;
        uint32_t walkStamp = 0, drawnWalk = 0;
        uint32_t visitStamp = 0;  ///< listed to be read in the Write of this stamp
        // Whether the object belongs to the interface and what it is. They depend on its
        // ancestors too, so they hold while verdictEpoch is treeEpoch_: no object that was there
        // before has moved or gained components since (checked each Write in debug builds).
        uint32_t verdictEpoch = 0;
        ViewKind kind = kKindNone;
        bool isInterface = false;
        bool hasComponents = false;
        bool ownUi = false;  ///< has a UI component of its own
    };
    /// The rest of what the writer knows of one object slot.
    struct Slot {
        engine::Renderer* renderer = nullptr;
        engine::MeshFilter* meshFilter = nullptr;
        engine::ParticleEffect* particle = nullptr;
        engine::TextMesh* textMesh = nullptr;
        engine::Animator* animator = nullptr;
        engine::Camera* camera = nullptr;
        engine::VirtualCamera* virtualCamera = nullptr;
        engine::RectTransform* rect = nullptr;
        engine::Text* text = nullptr;
        engine::Image* image = nullptr;
        engine::Button* button = nullptr;
        engine::Slider* slider = nullptr;
        // A ball's flight: its juggler's animator and players, read while the ball's parent is
        // flightJuggler, and what the current clip says.
        engine::ObjectId flightJuggler;
        const engine::Animator* flightAnimator = nullptr;
        int32_t flightFrom = -1, flightTo = -1;
        std::string flightClip;  ///< the state the strikes were read for
        int32_t flightStyle = -1;
        bool hasStrikes = false;
        float strikes[2] = {0, 0};
        // The world transform, composed from the local one and the parent's. It is kept while
        // the local transform equals `local*` and the parent's did not move this Write
        // (movedStamp): checked each Write in debug builds.
        uint32_t worldStamp = 0, movedStamp = 0;
        bool worldKnown = false;
        engine::Vector3 localPosition, localScale;
        engine::Quaternion localRotation;
        engine::Vector3 position, scale;
        engine::Quaternion rotation;
        Cached name, mesh, material, state, trigger, textMeshText, sprite;
    };
    struct WidgetState {
        int32_t flags = 0;
        std::string text;
        int32_t sprite = -1, parent = -1;
        float scaleX = 1, scaleY = 1, fill = 1, sliderValue = 0, x = 0, y = 0;
        engine::Color color;
        bool operator==(const WidgetState&) const = default;
    };

    int32_t Intern(const std::string& text);
    int32_t Id(Cached& cached, const std::string& text);
    int32_t IdOrNone(Cached& cached, const std::string& text) { return text.empty() ? -1 : Id(cached, text); }
    int32_t NameId(const engine::GameObject& obj, Slot& slot);
    int32_t AppendText(const std::string& utf8);
    // Inlined even at -Oz, which the WebAssembly build's files are compiled at: they are called
    // for every object every Write.
    [[gnu::always_inline]] Slot& SlotOf(const engine::GameObject& obj) { return slots_[obj.Id().index]; }
    [[gnu::always_inline]] Node& NodeOf(const engine::GameObject& obj) { return nodes_[obj.Id().index]; }
    void CollectObjects(const engine::Runtime& runtime);
    bool Walk(const engine::Runtime& runtime);
    bool Patch(const engine::Runtime& runtime, const engine::ViewChanges& changes);
    void List(const engine::GameObject& obj, Node& node);
    void Visit(const engine::GameObject& obj);
    void WriteChanged(engine::ViewChanges& changes, bool walked, bool readAll);
    void CheckUnvisited(const engine::Runtime& runtime);
    void Prepare(const engine::GameObject& obj);
    void Reread(const engine::GameObject& obj);
    void ReadComponents(const engine::GameObject& obj, Slot& slot);
    void Judge(const engine::GameObject& obj, Node& node);
    void CheckVerdicts(const engine::Runtime& runtime);
    ViewKind Classify(const engine::GameObject& obj, Slot& slot);
    ViewKind PartKind(const engine::GameObject& obj, const Slot& slot, const engine::GameObject& parent);
    void ReadStrikes(const engine::Runtime& runtime, Slot& slot);
    void WriteFlight(const engine::GameObject& obj, Slot& slot, int32_t* w);
    void UpdateWorld(const engine::GameObject& obj, Slot& slot);
    void FillRecord(const engine::GameObject& obj, Slot& slot, int32_t* w);
    void WriteObject(const engine::GameObject& obj, Slot& slot);
    void WriteClock(const engine::GameObject& obj, Slot& slot);
    void FillAnimator(const engine::Animator& a, Slot& slot, int32_t* w);
    void WriteRemoved();
    void WriteWidgets();
    void ReadWidget(const engine::GameObject& obj, Slot& slot, WidgetState& out);
    void WriteWidget(int32_t name, const WidgetState& state);
    void WriteSounds(engine::Runtime& runtime);
    void WriteLog(const std::vector<engine::LogLine>& lines);
    void WriteServices(const ServicesState& services);

    int32_t header_[kHeaderWords] = {};
    bool closed_ = false;
    Cached closedReason_;
    std::unordered_map<std::string, int32_t> strings_;  ///< interned text -> id
    uint32_t epoch_ = 1;                                ///< bumped when the table starts over
    std::vector<uint16_t> newStrings_;
    int32_t newStringCount_ = 0;
    std::vector<Node> nodes_;       ///< by object slot index
    std::vector<Slot> slots_;       ///< by object slot index
    uint32_t stamp_ = 0;            ///< this Write's number, for the per-slot memos
    uint32_t treeEpoch_ = 1;        ///< moves on when an object that was there before moves or gains components
    uint32_t walkStamp_ = 0;        ///< moves on with each walk over the tree
    // The runtime's ViewChanges as this writer last took them: while its shape and its count of
    // takings are these, no object that was there then moved in the tree, was activated,
    // deactivated or given a component, and the objects made, destroyed and marked since are all
    // this writer's to read. The invariant, checked every Write in debug builds: the lists are the
    // ones a full walk makes, and every drawn object that no mark, no moving ancestor and no clock
    // names holds the record a full read of it gives.
    uint64_t shapeSeen_ = UINT64_MAX;
    uint64_t clearsSeen_ = UINT64_MAX;
    std::vector<const engine::GameObject*> live_;   ///< drawn objects whose record follows a clock
    std::vector<const engine::GameObject*> visit_;  ///< this Write's objects to read, in order
    std::vector<const engine::GameObject*> gone_;   ///< the destroyed objects Patch takes off the lists, sorted
    std::vector<int32_t> objects_;  ///< int32 and float words (floats stored bitwise)
    size_t objectCount_ = 0;        ///< records written into objects_ this Write
    std::vector<int32_t> changes_;
    std::vector<int32_t> removed_;
    bool allObjects_ = true;  ///< the next Write sends every object whole
    // What the page holds, by slot index: the record last sent, and the Write that last sent it
    // (0: not held). sentList_ is every slot the page holds.
    std::vector<int32_t> sentRecords_;
    std::vector<uint32_t> sentStamp_;
    std::vector<int32_t> sentList_;
    int32_t record_[kObjStride] = {};
    std::vector<int32_t> widgets_;
    std::vector<uint16_t> text_;
    std::vector<int32_t> sounds_;
    std::vector<int32_t> haptics_;
    std::vector<int32_t> log_;
    std::vector<int32_t> services_;
    std::vector<int32_t> serviceLists_;
    Cached adProfile_, adPlacement_, adNetwork_, adUnit_, bannerNetwork_;
    std::vector<Cached> remoteKeys_, remoteValues_;
    // Widgets by name id: the object drawn this Write (first active one, else first one).
    std::vector<const engine::GameObject*> widgetObject_;
    std::vector<uint32_t> widgetStamp_;
    std::vector<int32_t> widgetOrder_;
    std::vector<const engine::GameObject*> interface_;  ///< this Write's interface objects, in order
    std::vector<const engine::GameObject*> drawn_;      ///< this Write's world objects to send, in order
    WidgetState current_;
    std::unordered_map<int32_t, WidgetState> sent_;  ///< name id -> last state sent
};

}  // namespace app
