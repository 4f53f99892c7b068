// Fields a component declares with ENGINE_SCENE_FIELDS are read by their member's type, beside
// the ones its registration reads by hand; absent ones keep their values, faults name the field.
#include "app/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/ObjectLoader.h"
#include "engine/Runtime.h"
#include "engine/SceneFields.h"

namespace {

using engine::json::Value;

// The starting values differ from what a zeroed member would hold: count is 7, speed 1 and label
// "unset". A test can then tell a member left alone by an absent key from one that was overwritten
// with a blank.
class Declared : public engine::Component {
public:
    bool flag = false;
    int count = 7;
    float speed = 1;
    std::string label = "unset";
    std::vector<std::string> names;
    engine::Color tint;
    engine::Ref<engine::GameObject> target;
    std::vector<engine::Ref<engine::GameObject>> others;
    int byHand = 0;  // read by the registration itself
    ENGINE_SCENE_FIELDS(Declared, flag, count, speed, label, names, tint, target, others)
};

// References to a component, found by type or named by its registered type.
class Pointing : public engine::Component {
public:
    // Unlike the references in Declared, these are typed to a component, so a bare object path has
    // to be turned into the Declared on that object.
    engine::Ref<Declared> peer;
    std::vector<engine::Ref<Declared>> peers;
    ENGINE_SCENE_FIELDS(Pointing, peer, peers)
};

class ComponentRegistryTest : public ::testing::Test {
protected:
    ComponentRegistryTest() {
        // Only byHandKey is read here; the other keys of an entry reach their members through the
        // macro. Both sets share one entry, so a key known to either must not be refused as
        // unknown.
        registry.Add<Declared>("Declared", [](Declared& c, const Value& f, app::RefResolver& r) {
            app::ReadInt(f, "byHandKey", c.byHand, r);
        });
        registry.Add<Pointing>("Pointing");
    }

    /// Each entry must fail to build with an error that contains its expected text.
    template <size_t N>
    void ExpectFaults(const std::pair<const char*, const char*> (&cases)[N]) {
        // The array is taken by reference so that its length is deduced. ADD_FAILURE records and
        // does not throw, so one entry that builds by mistake does not keep the later ones from
        // being tried.
        for (const auto& [entry, expected] : cases) {
            try {
                Build(entry);
                ADD_FAILURE() << "no error for " << entry;
            } catch (const std::runtime_error& e) {
                // The expected text is looked for anywhere in the message, so cases can leave out
                // the asset and the object path that come before it.
                EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            }
        }
    }

    // Puts the given text as it stands into the root's component list, so "{...}, {...}" gives the
    // root two components. The children A and B are there to be referred to. The list must hold a
    // Declared, because the result is dereferenced, and the reference returned is to a component
    // living in rt.
    Declared& Build(const std::string& components) {
        std::string text = R"({"name": "R", "children": [{"name": "A"}, {"name": "B"}], "components": [)" +
                           components + "]}";
        return *app::BuildObjectTree(rt, app::ParseAsset(text, "test"), registry, nullptr, "Scene")
                    .GetComponent<Declared>();
    }

    engine::Runtime rt{1};
    app::ComponentRegistry registry;
};

TEST_F(ComponentRegistryTest, DeclaredFieldsAreReadByTypeAndAbsentOnesKeepTheirValues) {
    // The entry leaves out count and label on purpose, and mixes declared keys with the one read
    // by hand.
    Declared& c = Build(R"({"type": "Declared", "flag": true, "speed": 2.5, "names": ["x", "y"],
                            "tint": [1, 0, 0], "target": "A", "others": ["B", null, "A"], "byHandKey": 3})");
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.count, 7);
    EXPECT_FLOAT_EQ(c.speed, 2.5f);
    EXPECT_EQ(c.label, "unset");
    EXPECT_EQ(c.names, (std::vector<std::string>{"x", "y"}));
    // Three numbers are enough for a colour; alpha then becomes 1.
    EXPECT_EQ(c.tint, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(c.target.Get(), rt.Find("A"));
    ASSERT_EQ(c.others.size(), 3u);
    EXPECT_EQ(c.others[0].Get(), rt.Find("B"));
    // A null in a list keeps its place as an empty reference, so "B", null, "A" gives three
    // elements and not two.
    EXPECT_FALSE(c.others[1]);
    EXPECT_EQ(c.byHand, 3);
}

TEST_F(ComponentRegistryTest, FaultsNameTheDeclaredField) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "Declared", "count": "many"})", "Declared, field 'count': "},
        {R"({"type": "Declared", "target": "Nowhere"})", "Declared, field 'target': no object at path 'Nowhere'"},
        {R"({"type": "Declared", "cout": 1})", "Declared, field 'cout': unknown field"},
    };
    ExpectFaults(cases);
}

TEST_F(ComponentRegistryTest, ComponentReferencesAreFoundByTypeOrNameAndAMisfitIsNamed) {
    // An empty path means the root, which holds both components. The list shows the long form with
    // a named component, a null and the short form side by side.
    Declared& d = Build(R"({"type": "Declared"}, {"type": "Pointing", "peer": "",
                            "peers": [{"object": "", "component": "Declared"}, null, ""]})");
    auto* p = d.gameObject().GetComponent<Pointing>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->peer.Get(), &d);
    ASSERT_EQ(p->peers.size(), 3u);
    EXPECT_EQ(p->peers[0].Get(), &d);
    EXPECT_FALSE(p->peers[1]);
    EXPECT_EQ(p->peers[2].Get(), &d);

    // Most entries carry a sound Declared first, so the fault can only come from the reference.
    // Object A exists but has no components, which makes it a misfit and not a missing path.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "Declared"}, {"type": "Pointing", "peer": "A"})",
         "Pointing, field 'peer': object 'A' has no component of the field's type"},
        {R"({"type": "Declared"}, {"type": "Pointing", "peers": [{"object": "", "component": "Pointing"}]})",
         "Pointing, field 'peers': component Pointing does not fit the field's type"},
        {R"({"type": "Declared"}, {"type": "Pointing", "peer": {"object": "", "component": "Nothing"}})",
         "Pointing, field 'peer': unknown component type Nothing"},
        {R"({"type": "Declared", "target": {"object": "A", "component": "Declared"}})",
         "Declared, field 'target': an object reference names no component"},
        {R"({"type": "Declared", "target": {"object": "A", "as": 1}})",
         "Declared, field 'target': unknown key 'as' in a reference"},
    };
    ExpectFaults(cases);
}

}  // namespace
