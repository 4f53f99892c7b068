/*
 * Drives ViewWriter against small hand-built runtimes and against the whole game, and checks the
 * buffers it fills for the page. ViewReader stands in for the page: it keeps strings and object
 * records from view to view and applies the deltas to them, so a test can look at the resulting
 * world as well as at the raw words sent. Since a delta has meaning only on top of the views
 * before it, one reader must take in each view its writer makes, in order. The last test compares
 * a world built this way with one read from a single whole view.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/GameRegistry.h"
#include "app/ObjectLoader.h"
#include "app/native/DataFolder.h"
#include "app/web/ViewWriter.h"
#include "app/Bot.h"
#include "engine/Animator.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/Ui.h"
#include "game/roster/JuggleController.h"
#include "game/state/GameData.h"
#include "platform/MemoryStorage.h"

namespace app {
namespace {

using engine::GameObject;

// Floats travel as their bit patterns in int32 words, so the bits are copied. A cast would convert
// the number instead: the word for 1.0f would read as 1065353216.
float FloatOf(int32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

using Record = std::array<int32_t, kObjStride>;

/// Writes views of one runtime and reads them back as the page does: the string table grows
/// from each header's new entries, the objects held from frame to frame take each view's
/// removals, new records and changed words, and are looked up by object name.
class ViewReader {
public:
    explicit ViewReader(engine::Runtime& rt) : rt_(rt) {}

    // The only way the tests make a view, so that none is skipped: a missed one would leave
    // strings or changes out and make later ids and deltas wrong. A failed ASSERT in the two
    // readers returns from that reader only, and the test goes on.
    void Write() {
        writer.Write(rt_, {}, {});
        ReadStrings();
        Apply();
    }

    void Apply() {
        const int32_t* h = writer.header();
        // A whole view lists what exists now and no removals of what the reader held before, so
        // old records must go first.
        if (h[kHeaderFlags] & kViewAllObjects) held.clear();
        // Removals come before new records: if a freed slot is reused within one view, the other
        // order would erase the newcomer.
        for (int32_t index : writer.removed()) ASSERT_EQ(held.erase(index), 1u) << "removed, not held: " << index;
        for (size_t i = 0; i < writer.objectCount(); i++) {
            // The slot index inside the record is the key, so a whole record for a slot already
            // held replaces the old one.
            Record& r = held[writer.objects()[i * kObjStride + kObjIndex]];
            std::copy_n(writer.objects() + i * kObjStride, kObjStride, r.begin());
        }
        const std::vector<int32_t>& changes = writer.changes();
        // Changes are pairs of address and new value, and the header counts pairs, not words.
        ASSERT_EQ(changes.size(), static_cast<size_t>(h[kHeaderChangeCount]) * 2);
        for (size_t i = 0; i < changes.size(); i += 2) {
            // An address is slot index * kObjStride + word, so the quotient finds the object and
            // the remainder the word in it. Slot 3, word 2 is sent as 3 * kObjStride + 2.
            auto it = held.find(changes[i] / kObjStride);
            ASSERT_NE(it, held.end()) << "a change to an object not held";
            it->second[static_cast<size_t>(changes[i] % kObjStride)] = changes[i + 1];
        }
    }

    /// The held objects with their strings' ids read as texts, by slot index: equal for two
    /// readers that hold the same world, whatever ids their tables gave.
    std::map<int32_t, std::vector<std::u16string>> World() const {
        // These words hold string ids, which depend on the order in which a writer met the
        // strings. A word with a string id that is left out here would make equal worlds compare
        // as different.
        static constexpr int32_t kStrings[] = {kObjName, kObjMesh, kObjMaterial, kObjState, kObjLastTrigger, kObjText};
        std::map<int32_t, std::vector<std::u16string>> out;
        for (const auto& [index, r] : held) {
            std::vector<std::u16string>& words = out[index];
            for (int32_t i = 0; i < kObjStride; i++) {
                bool text = std::find(std::begin(kStrings), std::end(kStrings), i) != std::end(kStrings);
                // Other words are compared as integers, so floats must match bit for bit, with no
                // tolerance.
                words.push_back(text ? Str(r[static_cast<size_t>(i)]) : U(std::to_string(r[static_cast<size_t>(i)])));
            }
        }
        return out;
    }

    /// Words the last view sent for objects: whole records, changes and removals.
    size_t ObjectWords() const {
        // A change counts as two words, its address and its value, and a removal as one.
        return writer.objectCount() * kObjStride + writer.changes().size() + writer.removed().size();
    }

    void ReadStrings() {
        const int32_t* h = writer.header();
        // An id is a position in this table, so after a reset the new strings must start again at
        // 0.
        if (h[kHeaderStringsReset]) strings.clear();
        const std::vector<uint16_t>& units = writer.newStrings();
        ASSERT_EQ(units.size(), static_cast<size_t>(h[kHeaderStringsUnits]));
        size_t at = 0;
        for (int32_t n = 0; n < h[kHeaderStringsCount]; n++) {
            // Each entry is its length in two 16-bit units, low half first, then that many UTF-16
            // units. A text of 5 units starts 5, 0 and moves the position on by 7.
            size_t length = units[at] | (static_cast<size_t>(units[at + 1]) << 16);
            strings.emplace_back(units.begin() + static_cast<long>(at + 2),
                                 units.begin() + static_cast<long>(at + 2 + length));
            at += 2 + length;
        }
        // Ending exactly at the end shows that the count, the lengths and the unit total agree.
        ASSERT_EQ(at, units.size());
    }

    // An id of -1 stands for no string; it and ids past the table read as a marker text instead of
    // indexing out of bounds.
    std::u16string Str(int32_t id) const {
        return id >= 0 && static_cast<size_t>(id) < strings.size() ? strings[static_cast<size_t>(id)]
                                                                   : u"<none>";
    }
    // Widens byte by byte, which is right for ASCII only; other texts need a u"" literal.
    static std::u16string U(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

    /// The objects held after the last Write, by name.
    std::map<std::u16string, const int32_t*> Objects() const {
        // The pointers lead into held and last until that object is erased. Where objects share a
        // name, the one with the highest slot index wins, since held is walked in rising order.
        std::map<std::u16string, const int32_t*> out;
        for (const auto& [index, r] : held) out[Str(r[kObjName])] = r.data();
        return out;
    }
    // Null when no held object has the name, which the tests use to show that an object is gone.
    const int32_t* Object(const std::string& name) const {
        auto all = Objects();
        auto it = all.find(U(name));
        return it == all.end() ? nullptr : it->second;
    }
    /// The widget diff of the last Write: name -> text (or the flags, for a gone widget).
    std::map<std::u16string, std::u16string> WidgetTexts() const {
        // Unlike objects, widgets are not gathered over views: an unchanged widget is missing
        // here. A gone one reads as "(gone)" whatever its text was.
        std::map<std::u16string, std::u16string> out;
        for (size_t i = 0; i < writer.widgetCount(); i++) {
            const int32_t* w = writer.widgets() + i * kWidStride;
            // The texts of all the widgets in a view lie in one buffer, and a record gives its
            // offset and length there.
            auto from = writer.texts().begin() + w[kWidTextOffset];
            out[Str(w[kWidName])] =
                w[kWidFlags] & kWidgetAlive ? std::u16string(from, from + w[kWidTextLength]) : u"(gone)";
        }
        return out;
    }

    ViewWriter writer;
    std::vector<std::u16string> strings;
    std::map<int32_t, Record> held;  ///< by slot index

private:
    // Not owned: the runtime must outlive the reader.
    engine::Runtime& rt_;
};

class ViewWriterTest : public ::testing::Test {
protected:
    ViewWriterTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
    }

    // The material is named after the mesh, so "Desk" gets "DeskMaterial", which the tests look
    // for.
    GameObject& Mesh(const std::string& name, const std::string& mesh, GameObject* parent = nullptr) {
        GameObject& obj = rt.CreateObject(name, parent);
        obj.AddComponent<engine::MeshFilter>().SetMesh(mesh);
        obj.AddComponent<engine::Renderer>().SetMaterial(mesh + "Material");
        return obj;
    }

    // Declared before the view, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    engine::Runtime rt{1};
    ViewReader view{rt};
};

TEST_F(ViewWriterTest, ObjectRecordsCarryWorldTransformsStringsAndKinds) {
    GameObject& base = rt.CreateObject("Base");  // a plain transform node: not sent
    base.transform().SetLocalPosition({1, 2, 3});
    base.transform().SetLocalScale({2, 2, 2});
    GameObject& desk = Mesh("Desk", "Desk", &base);
    desk.transform().SetLocalPosition({1, 0, 0});
    GameObject& hidden = Mesh("Hidden", "Desk");
    hidden.SetActive(false);
    Mesh("Dark", "Desk").GetComponent<engine::Renderer>()->SetEnabled(false);
    rt.CreateObject("Cam").AddComponent<engine::VirtualCamera>().SetPriority(7);
    rt.Step(0.01f);
    view.Write();

    auto objects = view.Objects();
    // The three are Desk, Dark and Cam.
    EXPECT_EQ(objects.size(), 3u) << "Base draws nothing and Hidden is inactive";
    const int32_t* w = view.Object("Desk");
    ASSERT_NE(w, nullptr);
    // The parent's index is sent even though Base itself has no record.
    EXPECT_EQ(w[kObjParent], static_cast<int32_t>(base.Id().index));
    EXPECT_EQ(w[kObjIndex], static_cast<int32_t>(desk.Id().index));
    EXPECT_FLOAT_EQ(FloatOf(w[kObjPosition]), 3);  // 1 + 2 * 1
    // The parent's height of 2 plus 2 * 0.
    EXPECT_FLOAT_EQ(FloatOf(w[kObjPosition + 1]), 2);
    EXPECT_FLOAT_EQ(FloatOf(w[kObjScale]), 2);
    EXPECT_EQ(view.Str(w[kObjMesh]), u"Desk");
    EXPECT_EQ(view.Str(w[kObjMaterial]), u"DeskMaterial");
    // Compared as a whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(w[kObjFlags], kFlagRenderer | kFlagMesh);
    EXPECT_EQ(w[kObjKind], kKindProp);
    // Only a ball in play has a flight; -1 says there is none.
    EXPECT_EQ(w[kObjFlightFrom], -1);
    EXPECT_EQ(view.Object("Dark")[kObjMaterial], -1) << "a disabled renderer shows no material";
    EXPECT_EQ(view.Object("Cam")[kObjKind], kKindCamera);
    EXPECT_EQ(view.Object("Cam")[kObjPriority], 7);
}

TEST_F(ViewWriterTest, AChildIsPlacedByItsParentsRotationAndScaleAndFollowsThemWhenTheyMove) {
    GameObject& base = rt.CreateObject("Base");
    base.transform().SetLocalPosition({1, 0, 0});
    // Turns on two levels and an uneven scale make the result depend on the order in which the
    // transforms are combined.
    base.transform().SetLocalRotation(engine::Quaternion::Euler(0, 90, 30));
    base.transform().SetLocalScale({2, 1, 3});
    GameObject& middle = rt.CreateObject("Middle", &base);
    middle.transform().SetLocalRotation(engine::Quaternion::Euler(45, 0, 0));
    GameObject& desk = Mesh("Desk", "Desk", &middle);
    desk.transform().SetLocalPosition({1, 2, 3});
    desk.transform().SetLocalScale({1, 2, 1});
    // Compares the sent words with what the live transform computes at that moment, so the same
    // check works after each move.
    auto expectPlaced = [&](const char* when) {
        const int32_t* w = view.Object("Desk");
        ASSERT_NE(w, nullptr) << when;
        const engine::Transform& t = desk.transform();
        // Ten words in a row from kObjPosition: three for position, four for rotation and three
        // for scale. The loop relies on that layout.
        const float want[] = {t.position().x, t.position().y, t.position().z, t.rotation().x, t.rotation().y,
                              t.rotation().z, t.rotation().w, t.lossyScale().x, t.lossyScale().y, t.lossyScale().z};
        for (int i = 0; i < 10; i++) EXPECT_NEAR(FloatOf(w[kObjPosition + i]), want[i], 1e-5f) << when << ", word " << i;
    };
    view.Write();
    expectPlaced("first sent");
    view.Write();
    EXPECT_EQ(view.ObjectWords(), 0u) << "nothing moved";
    // Only the grandparent changes here. The desk's local values stay as they were, so the writer
    // has to notice a move further up the chain.
    base.transform().SetLocalRotation(engine::Quaternion::Euler(10, -60, 0));
    view.Write();
    expectPlaced("the grandparent turned");
    EXPECT_EQ(view.writer.objectCount(), 0u) << "a known object sends its changed words";
    EXPECT_GT(view.writer.changes().size(), 0u);
    // The expected place is read from the transform afterwards, so the check does not depend on
    // what SetParent does to the world position.
    middle.SetParent(nullptr);
    view.Write();
    expectPlaced("its parent moved out of the grandparent");
}

TEST_F(ViewWriterTest, AKnownObjectSendsItsChangedWordsAndOneNotDrawnAnyMoreIsRemoved) {
    GameObject& desk = Mesh("Desk", "Desk");
    GameObject& lamp = Mesh("Lamp", "Lamp");
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewAllObjects, kViewAllObjects) << "the first view is whole";
    EXPECT_EQ(view.writer.objectCount(), 2u);

    // Only y differs from the starting position of zero, so x and z must not be sent again.
    desk.transform().SetLocalPosition({0, 5, 0});
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewAllObjects, 0);
    EXPECT_EQ(view.writer.objectCount(), 0u);
    ASSERT_EQ(view.writer.changes().size(), 2u) << "one word: the height";
    // The position takes three words, x first, so + 1 addresses y.
    EXPECT_EQ(view.writer.changes()[0], static_cast<int32_t>(desk.Id().index) * kObjStride + kObjPosition + 1);
    EXPECT_FLOAT_EQ(FloatOf(view.writer.changes()[1]), 5);

    lamp.SetActive(false);
    view.Write();
    EXPECT_EQ(view.writer.removed(), std::vector<int32_t>{static_cast<int32_t>(lamp.Id().index)});
    lamp.SetActive(true);
    view.Write();
    EXPECT_EQ(view.writer.objectCount(), 1u) << "back: sent whole";
    rt.Destroy(desk);
    rt.Step(0.01f);
    // The freed slot may hold a new object at once: it comes whole, with its own generation.
    GameObject& chair = Mesh("Chair", "Chair");
    view.Write();
    EXPECT_EQ(view.Objects().size(), 2u);
    EXPECT_NE(view.Object("Chair"), nullptr);
    EXPECT_EQ(view.Object("Desk"), nullptr);
    EXPECT_EQ(view.Object("Chair")[kObjIndex], static_cast<int32_t>(chair.Id().index));

    // Makes the next view whole again, as for a page that has lost its state. Lamp and Chair are
    // the two objects left.
    view.writer.ResendAll();
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewAllObjects, kViewAllObjects);
    EXPECT_EQ(view.writer.objectCount(), 2u);
}

TEST_F(ViewWriterTest, AnObjectMovedUnderTheInterfaceBecomesAWidgetAndBackAnObject) {
    GameObject& canvas = rt.CreateObject("Canvas");
    // The RectTransform makes this object and what hangs below it part of the interface.
    canvas.AddComponent<engine::RectTransform>();
    GameObject& holder = rt.CreateObject("Holder");
    GameObject& desk = Mesh("Desk", "Desk", &holder);
    view.Write();
    EXPECT_NE(view.Object("Desk"), nullptr);
    // Neither the desk nor its parent link is touched, so the change of side has to be found
    // through its ancestors.
    holder.SetParent(&canvas);  // the desk's own parent stays the same
    view.Write();
    EXPECT_EQ(view.Object("Desk"), nullptr);
    // It counts as a widget by its place alone, though it still has its mesh and renderer.
    EXPECT_EQ(view.WidgetTexts().count(u"Desk"), 1u);
    holder.SetParent(nullptr);
    view.Write();
    EXPECT_NE(view.Object("Desk"), nullptr);
    // Leaving the interface is reported as a widget's end in the same view that brings the object
    // back.
    EXPECT_EQ(view.WidgetTexts()[u"Desk"], u"(gone)");
    (void)desk;
}

TEST_F(ViewWriterTest, AnObjectIsOfItsTemplatesKindWhateverItsName) {
    ComponentRegistry registry = GameRegistry();
    RegisterTemplate(
        rt, registry,
        R"({"name": "MergeSmoke", "components": [{"type": "ParticleEffect", "startLifetime": 0.8}]})",
        "MergeSmoke.json");
    rt.Instantiate("MergeSmoke", {0, 0, 0}, engine::Quaternion::Identity());
    // The same name and parts, not built from the template: a particle effect and nothing more.
    GameObject& lookalike = rt.CreateObject("MergeSmoke");
    // It shares the name and the component type, so only its origin can tell the two apart.
    lookalike.AddComponent<engine::ParticleEffect>();
    rt.Step(0.01f);
    view.Write();
    // The lookalike is not sent at all, so the one record at the start of the buffer is the
    // template's.
    ASSERT_EQ(view.writer.objectCount(), 1u);
    EXPECT_EQ(view.writer.objects()[kObjKind], kKindSmoke);
    // The effect word carries the template's startLifetime.
    EXPECT_FLOAT_EQ(FloatOf(view.writer.objects()[kObjEffect]), 0.8f);
}

TEST_F(ViewWriterTest, StringsAreSentOnceAndTheTableStartsOverWhenFull) {
    GameObject& label = rt.CreateObject("Label");
    auto& text = label.AddComponent<engine::TextMesh>();
    // Six UTF-16 units for five characters, so a length counted in characters or in UTF-8 bytes
    // would break the reader.
    text.SetText("€ 1 😀");  // non-ASCII, with a surrogate pair
    Mesh("Desk", "Desk");
    view.Write();
    size_t first = view.strings.size();
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjMesh]), u"Desk");
    view.Write();
    EXPECT_EQ(view.strings.size(), first) << "known strings are not sent again";
    EXPECT_EQ(view.writer.header()[kHeaderStringsCount], 0);

    // Label is of no kind the page draws; its text still reaches the table when it is sent.
    label.AddComponent<engine::MeshFilter>().SetMesh("Sign");
    view.Write();
    EXPECT_EQ(view.Str(view.Object("Label")[kObjText]), u"€ 1 😀");

    bool reset = false;
    // Each pass adds one new string until the table is full. The loop stops at the first view that
    // reports a reset, and 20005 passes are the limit for it to happen.
    for (int i = 0; i < 20005 && !reset; i++) {
        text.SetText("$" + std::to_string(i));
        view.Write();
        reset = view.writer.header()[kHeaderStringsReset] == 1;
    }
    ASSERT_TRUE(reset);
    // After the reset every string in use is sent again, with ids of the new table.
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjMesh]), u"Desk");
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjName]), u"Desk");
    // Only strings in use come back, such as the names, the meshes and the latest number; the
    // earlier numbers are dropped.
    EXPECT_LT(view.strings.size(), 10u);
}

TEST_F(ViewWriterTest, TheWidgetDiffSendsWhatChangedAndWhatWentAway) {
    GameObject& canvas = rt.CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();  // the interface's root, whatever its name
    GameObject& total = rt.CreateObject("TotalMoneyText", &canvas);
    auto& text = total.AddComponent<engine::Text>();
    text.text = "$1";
    GameObject& panel = rt.CreateObject("Panel", &canvas);  // under the canvas: a widget without parts
    rt.Step(0.01f);
    view.Write();
    using Texts = std::map<std::u16string, std::u16string>;
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"Canvas", u""}, {u"TotalMoneyText", u"$1"}, {u"Panel", u""}}));
    EXPECT_EQ(view.writer.objectCount(), 0u) << "widgets are not world objects";

    view.Write();
    EXPECT_TRUE(view.WidgetTexts().empty()) << "nothing changed";

    text.text = "$2";
    panel.SetActive(false);
    view.Write();
    // Hiding a panel is a change, not an end: it is sent with its empty text and not as gone.
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"TotalMoneyText", u"$2"}, {u"Panel", u""}}));
    // The second widget record, which is Panel's: the check relies on TotalMoneyText coming first.
    const int32_t* w = view.writer.widgets() + kWidStride;
    // Masking with both bits and expecting one checks that alive is set and active is clear.
    EXPECT_EQ(w[kWidFlags] & (kWidgetAlive | kWidgetActive), kWidgetAlive) << "inactive, still alive";

    rt.Destroy(panel);
    rt.Step(0.01f);
    view.Write();
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"Panel", u"(gone)"}}));

    view.writer.ResendAll();
    view.Write();
    // Canvas and TotalMoneyText; a widget already reported as gone is not sent again.
    EXPECT_EQ(view.WidgetTexts().size(), 2u);
}

TEST_F(ViewWriterTest, TheHeaderSaysWhenTheAppHasClosedAndWhy) {
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewClosed, 0);
    // The reason is a string id, so -1 means that there is none.
    EXPECT_EQ(view.writer.header()[kHeaderClosedReason], -1);
    view.writer.SetClosed("no internet");
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewClosed, kViewClosed);
    // The reason's text goes through the same string table as names, so it is read after the
    // view's new strings are.
    EXPECT_EQ(view.Str(view.writer.header()[kHeaderClosedReason]), u"no internet");
    EXPECT_EQ(view.writer.header()[kHeaderObjectStride], kObjStride);
}

// The shipped game: what the page draws of a juggler comes from the core, flight included.
TEST(ViewWriterGameTest, AJugglerIsSentAsItsPartsWithTheBallsFlight) {
    Game game(std::make_shared<platform::MemoryStorage>(),
              DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"));
    // Half a second of play, so that the juggler is in motion when the first view is made.
    for (int i = 0; i < 30; i++) game.Step(1.0f / 60.0f);
    ViewReader view(game.runtime());
    view.Write();

    std::map<int32_t, int> kinds;
    // Points into view.held, so it is used up before the next Write can change or erase the
    // record.
    const int32_t* ball = nullptr;
    for (const auto& [index, r] : view.held) {
        const int32_t* w = r.data();
        kinds[w[kObjKind]]++;
        if (w[kObjKind] == kKindBall) ball = w;
        EXPECT_TRUE(kViewKindSent[w[kObjKind]]) << "an object of a kind not sent: " << w[kObjKind];
    }
    // Looking up a kind that never came gives 0, so a missing part fails here as a wrong count.
    EXPECT_EQ(kinds[kKindJuggler], 1);
    EXPECT_EQ(kinds[kKindPlayer], 2);
    EXPECT_EQ(kinds[kKindOutfit], 2);
    EXPECT_EQ(kinds[kKindBall], 1) << "only the current level's ball is active";
    EXPECT_EQ(kinds[kKindGlow], 1);
    EXPECT_EQ(kinds[kKindFireTrail], 1);
    EXPECT_EQ(kinds[kKindFlames], 1);
    EXPECT_EQ(kinds[kKindSparks], 1);
    EXPECT_GE(kinds[kKindFloor], 1);
    EXPECT_GE(kinds[kKindCamera], 1);

    auto* juggler = game.runtime().FindObjectOfType<Tamber::JuggleController>();
    ASSERT_NE(juggler, nullptr);
    ASSERT_NE(ball, nullptr);
    // The flight's ends are sent as the slot indexes of the two men.
    EXPECT_EQ(ball[kObjFlightFrom], static_cast<int32_t>(juggler->Man1.Id().index));
    EXPECT_EQ(ball[kObjFlightTo], static_cast<int32_t>(juggler->Man2.Id().index));
    // The strikes are the clip's money-earning bounces; the phase is the juggler's.
    EXPECT_EQ(juggler->anim->currentState(), "JuggleKick");
    EXPECT_EQ(ball[kObjFlightStyle], kFlightKick);
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightStrikes]), 0.25f);
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightStrikes + 1]), 0.75f);
    // The expected phase is read from the animator, which has not been stepped since the view was
    // written.
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightPhase]), juggler->anim->normalizedTime());

    // A bounce's money text is sent as its text, not its root.
    juggler->BounceEarnMoney();
    game.Step(1.0f / 60.0f);
    view.Write();
    int texts = 0;
    for (const auto& [index, r] : view.held) {
        const int32_t* w = r.data();
        if (w[kObjKind] != kKindMoneyText) continue;
        texts++;
        EXPECT_EQ(view.Str(w[kObjText]).substr(0, 1), u"$");
    }
    // At least one and not exactly one, since the running clip can earn a bounce of its own.
    EXPECT_GE(texts, 1);

    // Flames and sparks are told apart by their names, in whatever order they sit.
    GameObject* trail = juggler->CurrentFireTrail.Get();
    ASSERT_NE(trail, nullptr);
    GameObject* flames = trail->FindChild("Flames");
    ASSERT_NE(flames, nullptr);
    // Detaching and attaching again moves Flames behind its sibling. The assertion on child 1
    // confirms the new order before the kinds are checked.
    flames->SetParent(nullptr);
    flames->SetParent(trail);
    ASSERT_EQ(trail->GetChild(1), flames);
    game.Step(1.0f / 60.0f);
    view.Write();
    // at() throws when the object is not held, so a part that was not sent fails the test too.
    EXPECT_EQ(view.held.at(static_cast<int32_t>(flames->Id().index))[kObjKind], kKindFlames);
    EXPECT_EQ(view.held.at(static_cast<int32_t>(trail->GetChild(0)->Id().index))[kObjKind], kKindSparks);
}

// The page's world built from deltas over a long game is the world a view of every object gives.
TEST(ViewWriterGameTest, DeltasOverALongGameHoldTheWorldAWholeViewShows) {
    Game game(std::make_shared<platform::MemoryStorage>(),
              DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"));
    game.data().TotalMoney(5e6f);  // enough for the bot to buy jugglers, merges and floors
    std::unique_ptr<Bot> bot = Bot::Make("greedy", 7);
    ASSERT_NE(bot, nullptr);
    ViewReader view(game.runtime());
    size_t most = 0;
    // 6000 frames at 60 a second are 100 seconds of play. The view is written on each frame but
    // compared only on 1500, 3000, 4500 and 6000.
    for (int frame = 1; frame <= 6000; frame++) {
        bot->Act(game.runtime());
        game.Step(1.0f / 60.0f);
        view.Write();
        // Keeps the peak, because the number of objects can fall again before the last frame.
        most = std::max(most, view.held.size());
        if (frame % 1500 != 0) continue;
        // A new reader brings its own writer, whose first view is whole. Its string ids may differ
        // from the long-lived reader's, so the worlds are compared by text through World().
        ViewReader whole(game.runtime());
        whole.Write();
        ASSERT_EQ(view.World(), whole.World()) << "frame " << frame;
        EXPECT_FLOAT_EQ(FloatOf(view.writer.header()[kHeaderMoney]), game.data().TotalMoney());
    }
    EXPECT_GT(most, 100u) << "the bot bought jugglers";

    // A still frame sends (almost) nothing: here nothing at all.
    view.Write();
    EXPECT_EQ(view.ObjectWords(), 0u);
    EXPECT_EQ(view.writer.widgetCount(), 0u);
}

}  // namespace
}  // namespace app
