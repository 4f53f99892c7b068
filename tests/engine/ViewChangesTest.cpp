#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/RuntimeApi.h"
#include "engine/ViewChanges.h"

namespace engine {
namespace {

std::vector<uint32_t> Marked(Runtime& rt) { return rt.viewChanges().marked(); }

TEST(ViewChangesTest, OnlyANewValueMarksItsObjectAndOnceUntilTaken) {
    Runtime rt;
    GameObject& a = rt.CreateObject("A");
    GameObject& b = rt.CreateObject("B");
    auto& renderer = b.AddComponent<Renderer>();
    renderer.SetMaterial("Wood");
    EXPECT_TRUE(Marked(rt).empty()) << "nothing is listed before a view watches";

    rt.viewChanges().Watch();
    a.transform().SetLocalPosition(Vector3::Zero());
    a.transform().SetLocalScale(Vector3::One());
    a.transform().SetLocalRotation(Quaternion::Identity());
    renderer.SetMaterial("Wood");
    EXPECT_TRUE(Marked(rt).empty()) << "a write of the value in place is no change";

    a.transform().SetLocalPosition({1, 0, 0});
    a.transform().SetPosition({2, 0, 0});
    renderer.SetMaterial("Steel");
    a.transform().Rotate(Vector3::Up(), 90);
    EXPECT_EQ(Marked(rt), (std::vector<uint32_t>{a.Id().index, b.Id().index})) << "each once, in order";

    rt.viewChanges().Clear();
    EXPECT_TRUE(Marked(rt).empty());
    renderer.SetEnabled(false);
    EXPECT_EQ(Marked(rt), std::vector<uint32_t>{b.Id().index}) << "marked again after the view took the list";
}

TEST(ViewChangesTest, TheShapeMovesWithEveryChangeOfWhatIsInTheTree) {
    Runtime rt;
    GameObject& parent = rt.CreateObject("Parent");
    GameObject& child = rt.CreateObject("Child");
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"an object made", [&] { rt.CreateObject("New"); }},
        {"a parent set", [&] { child.SetParent(&parent); }},
        {"a parent deactivated", [&] { parent.SetActive(false); }},
        {"a parent activated", [&] { parent.SetActive(true); }},
        {"a component added", [&] { child.AddComponent<MeshFilter>(); }},
        {"an object destroyed", [&] { rt.Destroy(child); }},
    };
    for (const auto& [what, change] : changes) {
        uint64_t before = rt.viewChanges().shape();
        change();
        EXPECT_NE(rt.viewChanges().shape(), before) << what;
    }
    uint64_t before = rt.viewChanges().shape();
    parent.SetActive(true);
    parent.transform().SetLocalPosition({0, 1, 0});
    EXPECT_EQ(rt.viewChanges().shape(), before) << "no change of the tree, no new shape";
}

}  // namespace
}  // namespace engine
