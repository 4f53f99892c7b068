/*
 * Checks the int32 records, string table and text buffer that ViewWriter produces from a runtime.
 * ViewReader plays the receiving side: each Write runs the writer, then adds the new strings to a
 * table that lasts from one write to the next, and records are resolved through it. Objects are
 * sent in full on each write, while widgets come as a diff against what was sent before, so the
 * order and number of writes matter in the tests. The last test does the same with the shipped
 * game and its assets.
 */
#include <gtest/gtest.h>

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
#include "engine/Animator.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/Ui.h"
#include "game/roster/JuggleController.h"
#include "platform/MemoryStorage.h"

namespace app {
namespace {

using engine::GameObject;

// Records are arrays of int32 words, and a float travels in one as its bit pattern. Copying the
// bytes restores it, where a cast would convert the number: 1.0f is stored as 1065353216.
float FloatOf(int32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

/// Writes views of one runtime and reads them back as the page does: the string table grows
/// from each header's new entries, the records are looked up by object name.
class ViewReader {
public:
    // Keeps a reference, so the runtime must outlive the reader.
    explicit ViewReader(engine::Runtime& rt) : rt_(rt) {}

    // Returns nothing because the ASSERT macros need a void function. A failed one leaves only
    // this method, and the calling test goes on.
    void Write() {
        writer.Write(rt_, {}, {});
        const int32_t* h = writer.header();
        // Clear before reading the new entries: ids are positions in this table, and the entries
        // that come with a reset already belong to the new one.
        if (h[kHeaderStringsReset]) strings.clear();
        const std::vector<uint16_t>& units = writer.newStrings();
        ASSERT_EQ(units.size(), static_cast<size_t>(h[kHeaderStringsUnits]));
        size_t at = 0;
        for (int32_t n = 0; n < h[kHeaderStringsCount]; n++) {
            // Each entry is its length in two units, low 16 bits first, followed by that many
            // UTF-16 units. "Desk" arrives as 4, 0, D, e, s, k, and the position moves on by 6.
            size_t length = units[at] | (static_cast<size_t>(units[at + 1]) << 16);
            strings.emplace_back(units.begin() + static_cast<long>(at + 2),
                                 units.begin() + static_cast<long>(at + 2 + length));
            at += 2 + length;
        }
        // The entries must use up the buffer exactly; a wrong length or count shows here.
        ASSERT_EQ(at, units.size());
    }

    // An id of -1, used for no string, or one beyond the table gives a marker text, so a
    // comparison fails instead of reading out of range.
    std::u16string Str(int32_t id) const {
        return id >= 0 && static_cast<size_t>(id) < strings.size() ? strings[static_cast<size_t>(id)]
                                                                   : u"<none>";
    }
    // Widens byte by byte, which is right for ASCII only: the three UTF-8 bytes of a euro sign
    // would become three units.
    static std::u16string U(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

    /// The object records of the last Write, by name.
    std::map<std::u16string, const int32_t*> Objects() const {
        // Of several records with one name the last wins, so tests with equal names read the
        // writer's records by index. The pointers lead into the writer's own buffer and must be
        // looked up again after each Write.
        std::map<std::u16string, const int32_t*> out;
        for (size_t i = 0; i < writer.objectCount(); i++) {
            const int32_t* w = writer.objects() + i * kObjStride;
            out[Str(w[kObjName])] = w;
        }
        return out;
    }
    // The map is a temporary, but the pointer taken from it refers to the writer's buffer and
    // stays good after the map is gone. An unknown name gives null.
    const int32_t* Object(const std::string& name) const {
        auto all = Objects();
        auto it = all.find(U(name));
        return it == all.end() ? nullptr : it->second;
    }
    /// The widget diff of the last Write: name -> text (or the flags, for a gone widget).
    std::map<std::u16string, std::u16string> WidgetTexts() const {
        std::map<std::u16string, std::u16string> out;
        for (size_t i = 0; i < writer.widgetCount(); i++) {
            const int32_t* w = writer.widgets() + i * kWidStride;
            // The texts of the widgets share one buffer; each record holds its offset and length
            // in UTF-16 units.
            auto from = writer.texts().begin() + w[kWidTextOffset];
            out[Str(w[kWidName])] =
                w[kWidFlags] & kWidgetAlive ? std::u16string(from, from + w[kWidTextLength]) : u"(gone)";
        }
        return out;
    }

    ViewWriter writer;
    // The receiver's copy of the string table, where an id is an index. It is kept between writes,
    // since known strings are not repeated.
    std::vector<std::u16string> strings;

private:
    engine::Runtime& rt_;
};

class ViewWriterTest : public ::testing::Test {
protected:
    ViewWriterTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
    }

    // An object with a mesh and a renderer, whose material name is derived from the mesh: "Desk"
    // gets "DeskMaterial".
    GameObject& Mesh(const std::string& name, const std::string& mesh, GameObject* parent = nullptr) {
        GameObject& obj = rt.CreateObject(name, parent);
        obj.AddComponent<engine::MeshFilter>().mesh = mesh;
        obj.AddComponent<engine::Renderer>().material = mesh + "Material";
        return obj;
    }

    // Must be declared before the view, which binds a reference to it; members are built in this
    // order and destroyed in reverse.
    engine::Runtime rt{1};
    ViewReader view{rt};
};

TEST_F(ViewWriterTest, ObjectRecordsCarryWorldTransformsStringsAndKinds) {
    GameObject& base = rt.CreateObject("Base");  // a plain transform node: not sent
    base.transform().localPosition = {1, 2, 3};
    base.transform().localScale = {2, 2, 2};
    GameObject& desk = Mesh("Desk", "Desk", &base);
    desk.transform().localPosition = {1, 0, 0};
    GameObject& hidden = Mesh("Hidden", "Desk");
    hidden.SetActive(false);
    // Unlike an inactive object, one whose renderer is disabled keeps its record and only loses
    // its material.
    Mesh("Dark", "Desk").GetComponent<engine::Renderer>()->SetEnabled(false);
    rt.CreateObject("Cam").AddComponent<engine::VirtualCamera>().priority = 7;
    rt.Step(0.01f);
    view.Write();

    auto objects = view.Objects();
    // The three are Desk, Dark and Cam.
    EXPECT_EQ(objects.size(), 3u) << "Base draws nothing and Hidden is inactive";
    const int32_t* w = view.Object("Desk");
    ASSERT_NE(w, nullptr);
    // The parent index is given even though Base has no record of its own.
    EXPECT_EQ(w[kObjParent], static_cast<int32_t>(base.Id().index));
    EXPECT_EQ(w[kObjIndex], static_cast<int32_t>(desk.Id().index));
    EXPECT_FLOAT_EQ(FloatOf(w[kObjPosition]), 3);  // 1 + 2 * 1
    // The other values come from the parent too: y is 2 + 2 * 0 = 2, and the scale is 2 * 1 = 2.
    EXPECT_FLOAT_EQ(FloatOf(w[kObjPosition + 1]), 2);
    EXPECT_FLOAT_EQ(FloatOf(w[kObjScale]), 2);
    EXPECT_EQ(view.Str(w[kObjMesh]), u"Desk");
    EXPECT_EQ(view.Str(w[kObjMaterial]), u"DeskMaterial");
    // Compared as a whole, so a flag set by mistake fails as well.
    EXPECT_EQ(w[kObjFlags], kFlagRenderer | kFlagMesh);
    EXPECT_EQ(w[kObjKind], kKindProp);
    EXPECT_EQ(w[kObjFlightFrom], -1);
    EXPECT_EQ(view.Object("Dark")[kObjMaterial], -1) << "a disabled renderer shows no material";
    EXPECT_EQ(view.Object("Cam")[kObjKind], kKindCamera);
    EXPECT_EQ(view.Object("Cam")[kObjPriority], 7);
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
    lookalike.AddComponent<engine::ParticleEffect>();
    rt.Step(0.01f);
    view.Write();
    // One record for two objects of the same name: the lookalike is left out. The 0.8 read below
    // is the template's startLifetime, which confirms which of the two was sent.
    ASSERT_EQ(view.writer.objectCount(), 1u);
    EXPECT_EQ(view.writer.objects()[kObjKind], kKindSmoke);
    EXPECT_FLOAT_EQ(FloatOf(view.writer.objects()[kObjEffect]), 0.8f);
}

TEST_F(ViewWriterTest, StringsAreSentOnceAndTheTableStartsOverWhenFull) {
    GameObject& label = rt.CreateObject("Label");
    auto& text = label.AddComponent<engine::TextMesh>();
    text.text = "€ 1 😀";  // non-ASCII, with a surrogate pair
    Mesh("Desk", "Desk");
    view.Write();
    size_t first = view.strings.size();
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjMesh]), u"Desk");
    view.Write();
    EXPECT_EQ(view.strings.size(), first) << "known strings are not sent again";
    EXPECT_EQ(view.writer.header()[kHeaderStringsCount], 0);

    // Label is of no kind the page draws; its text still reaches the table when it is sent.
    label.AddComponent<engine::MeshFilter>().mesh = "Sign";
    view.Write();
    EXPECT_EQ(view.Str(view.Object("Label")[kObjText]), u"€ 1 😀");

    bool reset = false;
    // Each pass brings one new string and so fills the table step by step. The bound makes a reset
    // that never comes fail at the assertion below instead of looping forever.
    for (int i = 0; i < 20005 && !reset; i++) {
        text.text = "$" + std::to_string(i);
        view.Write();
        reset = view.writer.header()[kHeaderStringsReset] == 1;
    }
    ASSERT_TRUE(reset);
    // After the reset every string in use is sent again, with ids of the new table.
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjMesh]), u"Desk");
    EXPECT_EQ(view.Str(view.Object("Desk")[kObjName]), u"Desk");
    // The two objects use five different strings: their names and meshes, one material and the
    // current text. The thousands of old amounts must not come back.
    EXPECT_LT(view.strings.size(), 10u);
}

TEST_F(ViewWriterTest, TheWidgetDiffSendsWhatChangedAndWhatWentAway) {
    GameObject& canvas = rt.CreateObject("Canvas");
    GameObject& total = rt.CreateObject("TotalMoneyText", &canvas);
    auto& text = total.AddComponent<engine::Text>();
    text.text = "$1";
    GameObject& panel = rt.CreateObject("Panel", &canvas);  // under the canvas: a widget without parts
    rt.Step(0.01f);
    view.Write();
    using Texts = std::map<std::u16string, std::u16string>;
    // The first write has nothing to compare with, so it sends all three widgets.
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"Canvas", u""}, {u"TotalMoneyText", u"$1"}, {u"Panel", u""}}));
    EXPECT_EQ(view.writer.objectCount(), 0u) << "widgets are not world objects";

    view.Write();
    EXPECT_TRUE(view.WidgetTexts().empty()) << "nothing changed";

    text.text = "$2";
    panel.SetActive(false);
    view.Write();
    // Going inactive counts as a change, so Panel gets a record although its text is the same.
    // Canvas did not change and is absent.
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"TotalMoneyText", u"$2"}, {u"Panel", u""}}));
    // The second of the two records, which by position is Panel's.
    const int32_t* w = view.writer.widgets() + kWidStride;
    // Masking both bits and comparing with the alive bit alone proves that the active bit is
    // clear.
    EXPECT_EQ(w[kWidFlags] & (kWidgetAlive | kWidgetActive), kWidgetAlive) << "inactive, still alive";

    rt.Destroy(panel);
    rt.Step(0.01f);
    view.Write();
    EXPECT_EQ(view.WidgetTexts(), (Texts{{u"Panel", u"(gone)"}}));

    view.writer.ResendAll();
    view.Write();
    // After ResendAll the next write sends the unchanged widgets again: Canvas and TotalMoneyText.
    // The destroyed Panel is not reported a second time.
    EXPECT_EQ(view.WidgetTexts().size(), 2u);
}

TEST_F(ViewWriterTest, TheHeaderSaysWhenTheAppHasClosedAndWhy) {
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewClosed, 0);
    // With no reason set the header holds -1 in place of a string id. The reason set below goes
    // through the string table like other text and shows with the next write.
    EXPECT_EQ(view.writer.header()[kHeaderClosedReason], -1);
    view.writer.SetClosed("no internet");
    view.Write();
    EXPECT_EQ(view.writer.header()[kHeaderFlags] & kViewClosed, kViewClosed);
    EXPECT_EQ(view.Str(view.writer.header()[kHeaderClosedReason]), u"no internet");
    EXPECT_EQ(view.writer.header()[kHeaderObjectStride], kObjStride);
}

// The shipped game: what the page draws of a juggler comes from the core, flight included.
TEST(ViewWriterGameTest, AJugglerIsSentAsItsPartsWithTheBallsFlight) {
    Game game(std::make_shared<platform::MemoryStorage>(),
              DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"));
    // Half a second of play. The view is made afterwards, so its first write starts with an empty
    // string table.
    for (int i = 0; i < 30; i++) game.Step(1.0f / 60.0f);
    ViewReader view(game.runtime());
    view.Write();

    // Counts records by kind; a kind that never occurred reads as 0 in the checks below.
    std::map<int32_t, int> kinds;
    const int32_t* ball = nullptr;
    for (size_t i = 0; i < view.writer.objectCount(); i++) {
        const int32_t* w = view.writer.objects() + i * kObjStride;
        kinds[w[kObjKind]]++;
        if (w[kObjKind] == kKindBall) ball = w;
        EXPECT_TRUE(kViewKindSent[w[kObjKind]]) << "an object of a kind not sent: " << w[kObjKind];
    }
    // One juggler is sent as several records: its own, two players with an outfit each, the ball
    // and the effects.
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
    // The flight names its ends by object index, from the first man to the second.
    EXPECT_EQ(ball[kObjFlightFrom], static_cast<int32_t>(juggler->Man1.Id().index));
    EXPECT_EQ(ball[kObjFlightTo], static_cast<int32_t>(juggler->Man2.Id().index));
    // The strikes are the clip's money-earning bounces; the phase is the juggler's.
    EXPECT_EQ(juggler->anim->currentState(), "JuggleKick");
    EXPECT_EQ(ball[kObjFlightStyle], kFlightKick);
    // Strikes are fractions of the clip's length, here a quarter and three quarters of the way
    // through.
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightStrikes]), 0.25f);
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightStrikes + 1]), 0.75f);
    // No step lies between the write and this line, so the animator still has the time that was
    // sent.
    EXPECT_FLOAT_EQ(FloatOf(ball[kObjFlightPhase]), juggler->anim->normalizedTime());

    // A bounce's money text is sent as its text, not its root.
    juggler->BounceEarnMoney();
    game.Step(1.0f / 60.0f);
    // This write refills the records, so they are walked again from the start and the earlier ball
    // pointer is no longer used.
    view.Write();
    int texts = 0;
    for (size_t i = 0; i < view.writer.objectCount(); i++) {
        const int32_t* w = view.writer.objects() + i * kObjStride;
        if (w[kObjKind] != kKindMoneyText) continue;
        texts++;
        // An empty text yields an empty substring, which fails the comparison without throwing.
        EXPECT_EQ(view.Str(w[kObjText]).substr(0, 1), u"$");
    }
    EXPECT_GE(texts, 1);
}

}  // namespace
}  // namespace app
