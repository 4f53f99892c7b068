/*
 * Checks what the runtime tells a view about changes since it last looked: objects with new
 * values, objects made or destroyed, and a shape number that moves when the tree is altered. Watch
 * starts the recording, and Clear stands for the view having taken the lists. The tests make
 * changes between these calls and compare the lists, including their order, and the shape before
 * and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/RuntimeApi.h"
#include "engine/ViewChanges.h"

namespace engine {
namespace {

// Shortens the checks below; it returns a copy, so later changes do not affect it.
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

    // The view sends the bits, so a zero of the other sign is a new value, kept as given.
    rt.viewChanges().Clear();
    // Adding the component and setting the first 0 are both cleared away, leaving an empty list
    // and a stored 0. The -0 that follows equals 0 under ==, so it is marked only if the
    // comparison looks at the bits.
    auto& fx = b.AddComponent<ParticleEffect>();
    fx.SetStartLifetime(0.0f);
    rt.viewChanges().Clear();
    fx.SetStartLifetime(-0.0f);
    a.transform().SetLocalPosition({2, -0.0f, 0});
    EXPECT_EQ(Marked(rt), (std::vector<uint32_t>{b.Id().index, a.Id().index})) << "-0 over 0";
    EXPECT_TRUE(std::signbit(fx.startLifetime));
    EXPECT_TRUE(std::signbit(a.transform().localPosition.y));

    rt.viewChanges().Clear();
    EXPECT_TRUE(Marked(rt).empty());
    renderer.SetEnabled(false);
    EXPECT_EQ(Marked(rt), std::vector<uint32_t>{b.Id().index}) << "marked again after the view took the list";
}

// Objects made and destroyed are listed; any other change of the tree of an object the view has
// seen moves the shape, while one made since it looked is read whole and moves nothing.
TEST(ViewChangesTest, MadeAndDestroyedObjectsAreListedAndOtherTreeChangesMoveTheShape) {
    Runtime rt;
    GameObject& parent = rt.CreateObject("Parent");
    GameObject& child = rt.CreateObject("Child");
    ViewChanges& changes = rt.viewChanges();
    changes.Watch();
    // The order matters: activating the parent is a change only because the entry before it
    // deactivated it.
    const std::vector<std::pair<std::string, std::function<void()>>> reshapes = {
        {"a parent set", [&] { child.SetParent(&parent); }},
        {"a parent deactivated", [&] { parent.SetActive(false); }},
        {"a parent activated", [&] { parent.SetActive(true); }},
        {"a component added", [&] { child.AddComponent<MeshFilter>(); }},
    };
    for (const auto& [what, change] : reshapes) {
        uint64_t before = changes.shape();
        change();
        EXPECT_NE(changes.shape(), before) << what;
    }

    // None of the calls up to the check may move the shape: the parent is already active, a new
    // position marks a value, and the rest concerns an object made since Watch or one being
    // destroyed.
    uint64_t before = changes.shape();
    parent.SetActive(true);
    parent.transform().SetLocalPosition({0, 1, 0});
    GameObject& made = rt.CreateObject("Made", &parent);
    made.AddComponent<MeshFilter>();
    made.SetActive(false);
    rt.Destroy(child);
    EXPECT_EQ(changes.shape(), before) << "nothing but objects made and destroyed";
    EXPECT_EQ(changes.made(), std::vector<ObjectId>{made.Id()});
    EXPECT_EQ(changes.destroyed(), std::vector<ObjectId>{child.Id()});

    // From here on the view counts as having seen the new object, so activating it has to move the
    // shape.
    changes.Clear();
    EXPECT_TRUE(changes.made().empty() && changes.destroyed().empty());
    made.SetActive(true);
    EXPECT_NE(changes.shape(), before) << "once looked at, a made object is like the others";
}

}  // namespace
}  // namespace engine
