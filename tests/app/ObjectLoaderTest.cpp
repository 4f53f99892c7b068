/*
 * Builds object trees and templates from JSON and checks the resulting objects, their components
 * and the errors for bad entries. Building goes in stages: objects and components are made,
 * references are resolved by path from the root, and only then do active components wake. Probe
 * makes that order visible by noting in Awake which references it already held. Templates are
 * registered first and built later by Instantiate, so some faults show at registration and others
 * at the first copy. The fixture adds Probe to the game's own registry, so shipped assets and
 * small inline entries go through the same loader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "app/ClipLoader.h"
#include "app/GameRegistry.h"
#include "app/ObjectLoader.h"
#include "engine/Rendering.h"
#include "engine/RuntimeApi.h"
#include "engine/Ui.h"
#include "game/roster/JuggleController.h"
#include "game/roster/MoneyEarn.h"
#include "platform/MemoryStorage.h"

namespace {

using engine::GameObject;
using engine::json::Value;

// The shipped assets folder, read as a host would.
app::AssetSource SourceAssets() {
    // Read in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
    // optional, while an empty file gives an empty string.
    return [](const std::string& rel) -> std::optional<std::string> {
        std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}

Value Json(const std::string& text) { return app::ParseAsset(text, "test"); }

// Records in Awake what its references held then.
class Probe : public engine::Component {
public:
    engine::Ref<GameObject> target;
    engine::Ref<engine::Renderer> renderer;
    bool awake = false;
    bool targetSetAtAwake = false;
    bool rendererSetAtAwake = false;
    // The flags keep the state at this very moment. A reference filled in later would look right
    // in target or renderer but leave its flag false, which is how a wrong order is caught.
    void Awake() override {
        awake = true;
        targetSetAtAwake = static_cast<bool>(target);
        rendererSetAtAwake = static_cast<bool>(renderer);
    }
};

class ObjectLoaderTest : public ::testing::Test {
protected:
    ObjectLoaderTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        // Probe reads both references by hand through the resolver, one to an object and one to a
        // component, so the two kinds of lookup are covered.
        registry.Add<Probe>("Probe", [](Probe& p, const Value& f, app::RefResolver& r) {
            app::ReadRef(f, "target", p.target, r);
            app::ReadRef(f, "renderer", p.renderer, r);
        });
    }

    // TestScene is the name the loader puts in front of its errors, which the fault cases compare
    // against.
    GameObject& Build(const std::string& text) {
        return app::BuildObjectTree(rt, Json(text), registry, nullptr, "TestScene");
    }

    engine::Runtime rt{1};
    // This initializer runs before the constructor body, so Probe is added to a registry that
    // already holds the game's components.
    app::ComponentRegistry registry = app::GameRegistry();
};

TEST_F(ObjectLoaderTest, ShippedTemplatesRegisterFromTheIndex) {
    // Vectors compare element by element, so the order of the names counts too: a reordered index
    // fails here as well as a missing template.
    auto names = app::RegisterTemplates(rt, registry, SourceAssets());
    EXPECT_EQ(names, (std::vector<std::string>{"JugglePrefab", "MoneyEarn", "MergeSmoke", "SettingsPanel"}));

    GameObject& money = rt.Instantiate("MoneyEarn", {1, 2, 3}, {});
    EXPECT_NE(money.GetComponent<Tamber::MoneyEarn>(), nullptr);
    ASSERT_NE(money.GetChild(0), nullptr);
    EXPECT_NE(money.GetChild(0)->GetComponent<engine::TextMesh>(), nullptr);
    // The position given to Instantiate is the one the root ends up with in the world.
    EXPECT_EQ(money.transform().position(), (engine::Vector3{1, 2, 3}));

    GameObject& smoke = rt.Instantiate("MergeSmoke", {}, {});
    ASSERT_NE(smoke.GetComponent<engine::ParticleEffect>(), nullptr);
    EXPECT_GT(smoke.GetComponent<engine::ParticleEffect>()->startLifetime, 0);
}

// The shape the roster, the juggler and the merge rely on.
TEST_F(ObjectLoaderTest, JugglePrefabHasTheShapeTheGameReliesOn) {
    app::RegisterTemplates(rt, registry, SourceAssets());
    // Clips are registered before the juggler is built, because its Animator is expected to be in
    // a state as soon as the copy exists.
    app::RegisterClips(rt, SourceAssets());
    GameObject& juggler = rt.Instantiate("JugglePrefab", {0, 0, 0}, {});

    auto* jc = juggler.GetComponent<Tamber::JuggleController>();
    ASSERT_NE(jc, nullptr);
    ASSERT_NE(juggler.GetComponent<engine::Animator>(), nullptr);
    EXPECT_EQ(jc->juggleType, Tamber::JuggleType::FirstLevel);
    // The order matters as much as the names, since lists are compared by position.
    EXPECT_EQ(jc->JuggleMaterials,
              (std::vector<std::string>{"Outfit_Level1", "Outfit_Level2", "Outfit_Level3", "Outfit_Level4",
                                        "Outfit_Level5"}));
    EXPECT_EQ(jc->AllBallMeshes,
              (std::vector<std::string>{"Ball", "Watermelon", "Tiger", "Smiley", "Whell"}));
    EXPECT_EQ(jc->AllBallMaterials, (std::vector<std::string>{"Ball_Level1", "Skin_Watermelon", "Skin_Tiger",
                                                              "Skin_Smiley", "Skin_Whell"}));

    // Checked with ASSERT because both references are followed below; an empty one must end the
    // test here.
    ASSERT_TRUE(jc->Man1 && jc->Man2);
    // Compares addresses, so the reference must lead to the child of this copy and not merely to
    // some object of that name.
    EXPECT_EQ(jc->Man1.Get(), juggler.FindChild("Man1"));
    EXPECT_EQ(jc->Man2.Get(), juggler.FindChild("Man2"));
    EXPECT_EQ(jc->Man1->transform().localPosition, (engine::Vector3{-5, 0, 0}));
    EXPECT_EQ(jc->Man2->transform().localPosition, (engine::Vector3{5, 0, 0}));
    // Each player looks along the line to the other.
    for (auto [man, other] :
         {std::pair{jc->Man1.Get(), jc->Man2.Get()}, std::pair{jc->Man2.Get(), jc->Man1.Get()}}) {
        // With the root unturned, Man1 at x -5 and Man2 at x 5 give (1, 0, 0) for Man1 and (-1, 0,
        // 0) for Man2. The dot product of two unit vectors reaches 1 only when they point the same
        // way, so a man turned backwards would give -1.
        engine::Vector3 toOther = (other->transform().position() - man->transform().position()).Normalized();
        EXPECT_NEAR(engine::Vector3::Dot(man->transform().forward(), toOther), 1.0f, 1e-5f) << man->name;
        EXPECT_NE(man->GetComponent<engine::Animator>(), nullptr) << man->name;
        // The child is found by index, so moving a child in the asset breaks this even if all
        // names stay the same.
        ASSERT_NE(man->GetChild(1), nullptr) << man->name;
        ASSERT_NE(man->GetChild(1)->GetComponent<engine::Renderer>(), nullptr) << man->name;
    }

    ASSERT_EQ(jc->AllBalls.size(), 5u);
    // Names count from 0 and materials from 1: Ball0 wears Ball_Level1 and Ball4 wears
    // Ball_Level5. The mesh is "Ball" for all five.
    for (int i = 0; i < 5; i++) {
        GameObject* ball = jc->AllBalls[i].Get();
        ASSERT_NE(ball, nullptr) << i;
        EXPECT_EQ(ball->name, "Ball" + std::to_string(i));
        EXPECT_EQ(ball->GetComponent<engine::Renderer>()->material, "Ball_Level" + std::to_string(i + 1));
        EXPECT_EQ(ball->GetComponent<engine::MeshFilter>()->mesh, "Ball");
        EXPECT_NE(ball->GetChild(0), nullptr);
        // The second child is the trail, an effect of its own with two more effects below it. Its
        // place among the children is part of the shape.
        GameObject* trail = ball->GetChild(1);
        ASSERT_NE(trail, nullptr) << i;
        EXPECT_NE(trail->GetComponent<engine::ParticleEffect>(), nullptr);
        ASSERT_EQ(trail->childCount(), 2);
        EXPECT_NE(trail->GetChild(0)->GetComponent<engine::ParticleEffect>(), nullptr);
        EXPECT_NE(trail->GetChild(1)->GetComponent<engine::ParticleEffect>(), nullptr);
    }

    // The juggler's Awake already saw its references: only the level's ball shows, and the
    // plain kick plays from the start.
    EXPECT_EQ(jc->CurrentBall.Get(), jc->AllBalls[0].Get());
    // The template's type is FirstLevel, so the ball at index 0 is the one left active.
    for (int i = 0; i < 5; i++) EXPECT_EQ(jc->AllBalls[i]->activeSelf(), i == 0) << i;
    EXPECT_EQ(juggler.GetComponent<engine::Animator>()->currentState(), "JuggleKick");
}

TEST_F(ObjectLoaderTest, ComponentsWakeOnlyAfterEveryReferenceIsSet) {
    // Early comes first and points forward to objects listed after it, so its references cannot be
    // resolved while the entries are read in order. "Late" names an object, yet the field wants a
    // Renderer, so the component on that object is taken.
    GameObject& root = Build(R"({"name": "Root", "children": [
        {"name": "Early", "components": [{"type": "Probe", "target": "Late/Leaf", "renderer": "Late"}]},
        {"name": "Late", "components": [{"type": "Renderer"}], "children": [{"name": "Leaf"}]},
        {"name": "Asleep", "active": false, "components": [{"type": "Probe", "target": ""}]}]})");

    auto* early = root.FindChild("Early")->GetComponent<Probe>();
    EXPECT_TRUE(early->awake);
    EXPECT_TRUE(early->targetSetAtAwake);
    EXPECT_TRUE(early->rendererSetAtAwake);
    // The stored path was "Late/Leaf", while FindChild is given just the leaf's name; both must
    // end at the same object.
    EXPECT_EQ(early->target.Get(), root.FindChild("Leaf"));
    EXPECT_EQ(early->renderer.Get(), root.FindChild("Late")->GetComponent<engine::Renderer>());

    // An inactive object does not wake, but its references are set all the same, ready for a later
    // activation. Its empty path stands for the root.
    auto* asleep = root.FindChild("Asleep")->GetComponent<Probe>();
    EXPECT_FALSE(asleep->awake);
    EXPECT_EQ(asleep->target.Get(), &root);
}

TEST_F(ObjectLoaderTest, EngineComponentFieldsAreRead) {
    // One object carries components of several engine types, so each must take its own keys from
    // its own entry. The Probe names a component on a child that is listed further down, which
    // again needs resolving after the whole tree exists.
    GameObject& root = Build(R"({"name": "Hud", "position": [1, 2, 3], "scale": [2, 2, 2], "components": [
        {"type": "RectTransform", "anchoredPosition": [10, -20], "sizeDelta": [300, 40]},
        {"type": "Image", "sprite": "Meter", "color": [1, 0.5, 0], "fillAmount": 0.25, "enabled": false},
        {"type": "VirtualCamera", "priority": 12, "noiseAmplitudeGain": 0.5},
        {"type": "AudioSource", "clip": "Pop", "volume": 0.3, "mute": true},
        {"type": "Probe", "renderer": {"object": "Meter", "component": "Renderer"}}],
      "children": [{"name": "Meter", "components": [{"type": "Renderer", "material": "M"}]}]})");

    EXPECT_EQ(root.transform().localPosition, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(root.transform().localScale, (engine::Vector3{2, 2, 2}));
    auto* rect = root.GetComponent<engine::RectTransform>();
    EXPECT_EQ(rect->anchoredPosition, (engine::Vector2{10, -20}));
    EXPECT_EQ(rect->sizeDelta, (engine::Vector2{300, 40}));
    auto* image = root.GetComponent<engine::Image>();
    EXPECT_EQ(image->sprite, "Meter");
    // The entry gives three colour numbers, and the fourth, alpha, is filled in as 1.
    EXPECT_EQ(image->color, (engine::Color{1, 0.5f, 0, 1}));
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    // The enabled flag stands in the same entry as the component's own fields, and must neither be
    // lost nor be refused as unknown.
    EXPECT_FALSE(image->enabled());
    EXPECT_EQ(root.GetComponent<engine::VirtualCamera>()->priority, 12);
    EXPECT_FLOAT_EQ(root.GetComponent<engine::VirtualCamera>()->noiseAmplitudeGain, 0.5f);
    auto* audio = root.GetComponent<engine::AudioSource>();
    EXPECT_EQ(audio->clip, "Pop");
    EXPECT_TRUE(audio->mute);
    // Follows the reference to the Meter child, whose material "M" shows that the right Renderer
    // was found.
    EXPECT_EQ(root.GetComponent<Probe>()->renderer->material, "M");
}

// Each fault names the asset, the object path and the field, and leaves nothing awake behind.
TEST_F(ObjectLoaderTest, FaultsAreReportedWithTheirPlace) {
    // Places are written as paths below the root, without the root's own name: child A of R is
    // 'A', its child is 'A/B', and R itself is '(root)'. Reference paths start at the root too,
    // which is why a Probe on 'A/B' looks up 'A/C' as written. Where a message speaks of the
    // object a reference reached, it uses the object's name, hence 'R'.
    struct Case {
        const char* entry;
        const char* expected;
    } cases[] = {
        {R"({"name": "R", "children": [{"name": "A", "components": [{"type": "Rendrer"}]}]})",
         "TestScene: object 'A', field 'components': unknown component type Rendrer"},
        {R"({"name": "R", "children": [{"name": "A", "components": [{"type": "Renderer", "material": 3}]}]})",
         "TestScene: object 'A', Renderer, field 'material': expected a string"},
        {R"({"name": "R", "components": [{"type": "Renderer", "materal": "X"}]})",
         "TestScene: object '(root)', Renderer, field 'materal': unknown field"},
        {R"({"name": "R", "children": [{"name": "A", "children": [{"name": "B",
             "components": [{"type": "Probe", "target": "A/C"}]}]}]})",
         "TestScene: object 'A/B', Probe, field 'target': no object at path 'A/C'"},
        {R"({"name": "R", "components": [{"type": "Probe", "renderer": ""}]})",
         "TestScene: object '(root)', Probe, field 'renderer': object 'R' has no component of the field's "
         "type"},
        {R"({"name": "R", "components": [{"type": "Probe", "renderer": {"object": "", "component": "Image"}}]})",
         "TestScene: object '(root)', Probe, field 'renderer': object 'R' has no Image"},
        {R"({"name": "R", "children": [{"name": "A", "position": [1, 2]}]})",
         "TestScene: object 'A', field 'position': expected [x, y, z]"},
        {R"({"name": "R", "children": [{"components": []}]})",
         "TestScene: object '(root)', field 'children': a child entry needs a \"name\""},
        {R"({"name": "R", "colour": 1})", "TestScene: object '(root)', field 'colour': unknown key"},
        {R"({"name": "R", "components": [{"type": "JuggleController", "juggleType": "SixthLevel"}]})",
         "field 'juggleType': expected one of FirstLevel, SecondLevel, ThirdLevel, FourthLevel, FifthLevel"},
    };
    // All cases share one runtime, so each build also shows that the failure before it did not
    // block the next.
    for (const Case& c : cases) {
        try {
            Build(c.entry);
            // Records the missing error and goes on, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.entry;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // The build was closed each time: a later tree wakes at once, the failed ones never do.
    auto* probe = Build(R"({"name": "After", "components": [{"type": "Probe"}]})").GetComponent<Probe>();
    EXPECT_TRUE(probe->awake);
    // A failed tree is marked destroyed but can still be listed straight after the throw. The step
    // lets the runtime drop it before the search, which also looks at inactive objects.
    rt.Step(0.02f);
    EXPECT_EQ(rt.FindIncludingInactive("R"), nullptr);
}

// One line per object, depth first: name, active flag, local transform, components in order.
std::string Describe(const GameObject& obj, const std::string& indent = "") {
    // Turns a tree into text so that two copies can be compared with one string test. References
    // are not part of the text and need their own check. Only the x part of the scale is written.
    const engine::Transform& t = obj.transform();
    std::ostringstream out;
    out << indent << obj.name << (obj.activeSelf() ? "" : " (inactive)") << " at " << t.localPosition.x << ","
        << t.localPosition.y << "," << t.localPosition.z << " turned " << t.localRotation.x << ","
        << t.localRotation.y << "," << t.localRotation.z << "," << t.localRotation.w << " sized "
        << t.localScale.x << ":";
    for (const auto& c : obj.components()) {
        // Bound to a reference first so that typeid gets a plain name and still reports the
        // component's real class. The name's spelling depends on the compiler, so it is good for
        // comparing within one run and not for fixed expected text.
        const engine::Component& component = *c;
        out << " " << typeid(component).name() << (component.enabled() ? "" : "(off)");
    }
    out << "\n";
    // Children are written two spaces deeper than their parent, so the same objects nested
    // differently give different text.
    for (int i = 0; i < obj.childCount(); i++) out << Describe(*obj.GetChild(i), indent + "  ");
    return out.str();
}

// A template's entry is read once; every copy must still come out whole and on its own.
TEST_F(ObjectLoaderTest, EveryCopyOfATemplateIsBuiltAlikeAndPointsIntoItself) {
    // The entry mixes the settings a copy could lose: a turn, a scale, a disabled component, an
    // inactive child and references to both an object and a component.
    app::RegisterTemplate(rt, registry, R"({"name": "Kit", "components": [
        {"type": "Probe", "target": "Arm/Hand", "renderer": {"object": "Arm", "component": "Renderer"}}],
        "children": [
          {"name": "Arm", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
           "components": [{"type": "Renderer", "material": "Skin"}, {"type": "Text", "enabled": false}],
           "children": [{"name": "Hand"}, {"name": "Glove", "active": false}]},
          {"name": "Tail", "components": [{"type": "MeshFilter", "mesh": "Tail"}]}]})", "Kit.json");
    GameObject& first = rt.Instantiate("Kit", {}, {});
    GameObject& second = rt.Instantiate("Kit", {}, {});
    // Equal text alone would also pass if both copies had lost the same setting, so the next two
    // checks look for the inactive mark and the disabled mark in it.
    EXPECT_EQ(Describe(first), Describe(second));
    EXPECT_NE(Describe(first).find("Glove (inactive)"), std::string::npos) << Describe(first);
    EXPECT_NE(Describe(first).find("(off)"), std::string::npos) << Describe(first);
    // Each copy has its own Hand and Arm. Comparing with the copy's own children catches a second
    // copy whose references still lead into the first.
    for (GameObject* copy : {&first, &second}) {
        auto* probe = copy->GetComponent<Probe>();
        EXPECT_TRUE(probe->targetSetAtAwake);
        EXPECT_EQ(probe->target.Get(), copy->FindChild("Hand"));
        EXPECT_EQ(probe->renderer.Get(), copy->FindChild("Arm")->GetComponent<engine::Renderer>());
        EXPECT_EQ(probe->renderer->material, "Skin");
    }

    // A field fault is no less a fault on a later copy.
    app::RegisterTemplate(rt, registry, R"({"name": "Typo", "components": [{"type": "Renderer", "materal": 1}]})",
                          "Typo.json");
    // The first attempt must not use up the error: an unknown field has to be reported again when
    // the same entry is built a second time.
    for (int copy = 0; copy < 2; copy++) {
        EXPECT_THROW(rt.Instantiate("Typo", {}, {}), std::runtime_error) << copy;
        // Closes the build left open by the throw before the next copy is started.
        rt.EndBuild();
    }
}

TEST_F(ObjectLoaderTest, TemplateFaultsSurfaceAtRegistrationAndInstantiation) {
    // Three faults that show without building anything: an unknown component type, a missing name
    // and text that is not JSON.
    EXPECT_THROW(
        app::RegisterTemplate(rt, registry, R"({"name": "T", "components": [{"type": "Nope"}]})", "t.json"),
        std::runtime_error);
    EXPECT_THROW(app::RegisterTemplate(rt, registry, R"({"components": []})", "t.json"), std::runtime_error);
    EXPECT_THROW(app::RegisterTemplate(rt, registry, "{", "t.json"), std::runtime_error);
    // A refused template must not stay behind under its name.
    EXPECT_FALSE(rt.HasTemplate("T"));

    // Field faults need the component, so they show when the template is first built.
    app::RegisterTemplate(
        rt, registry,
        R"({"name": "Bad", "components": [{"type": "Probe"}, {"type": "Probe", "target": "X"}]})",
        "Bad.json");
    try {
        rt.Instantiate("Bad", {}, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // Compares the whole message. The place is the template's name "Bad", not the file name
        // "Bad.json" given at registration.
        EXPECT_STREQ(e.what(), "Bad: object '(root)', Probe, field 'target': no object at path 'X'");
    }
    rt.EndBuild();  // Instantiate leaves its build open when the builder throws
    // The failed object is destroyed yet still listed until the runtime moves on, so the object
    // list is walked directly to get hold of it.
    GameObject* bad = nullptr;
    for (GameObject* obj : rt.Objects())
        if (obj->name == "Bad") bad = obj;
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->IsDestroyed());
    // The entry lists a Probe without faults ahead of the faulty one. One bad component keeps the
    // object from waking at all.
    EXPECT_FALSE(bad->GetComponent<Probe>()->awake);
}

}  // namespace
