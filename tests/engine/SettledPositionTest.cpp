/*
 * Compares a height written through SettledPosition with the same height written plainly, on two
 * identical hierarchies in one Runtime. A test settles both copies with a few writes, applies one
 * change to each, writes again and requires equal bits after each write. Whatever work Keep saves
 * must therefore never show in the result, whether the height, an ancestor, the object itself or
 * its parent link has changed.
 */
#include "engine/SettledPosition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/RuntimeApi.h"

namespace engine {
namespace {

// Two copies of one hierarchy (grandparent, parent, object): the first object's height is kept
// through SettledPosition, the second's written every time. After any change made to both, the
// two must stand at the same bits.
struct Twins {
    Runtime runtime{7};
    GameObject* top[2];
    GameObject* mid[2];
    GameObject* obj[2];
    SettledPosition kept;

    Twins() {
        for (int i = 0; i < 2; i++) {
            top[i] = &runtime.CreateObject("Top");
            mid[i] = &runtime.CreateObject("Mid", top[i]);
            obj[i] = &runtime.CreateObject("Obj", mid[i]);
            // The large offset makes rounding visible. Floats near 1000 lie about 0.00006 apart,
            // and a world height of 11.19 needs a local y of (11.19 - 1000.3) / 3, about -329.70,
            // which then rounds again.
            top[i]->transform().SetLocalPosition({0.1f, 1000.3f, -2});
            mid[i]->transform().SetLocalRotation(Quaternion::AngleAxis(30, {0, 1, 0}));
            mid[i]->transform().SetLocalScale({1, 3, 1});
            obj[i]->transform().SetLocalPosition({0.7f, 0.2f, 5});
        }
    }

    // Replaces the world height alone, but reads and writes the whole world position, so x and z
    // also pass through the parents' transforms and can pick up rounding.
    static void WriteHeight(Transform& t, float height) {
        Vector3 p = t.position();
        p.y = height;
        t.SetPosition(p);
    }

    void Write(float height) {
        Transform& a = obj[0]->transform();
        kept.Keep(a, height, 0, [&a, height] { WriteHeight(a, height); });
        WriteHeight(obj[1]->transform(), height);
    }

    bool Same() const {
        // Compares bytes because == on floats takes 0 and -0 as equal and would hide a difference
        // in sign.
        return std::memcmp(&obj[0]->transform().localPosition, &obj[1]->transform().localPosition,
                           sizeof(Vector3)) == 0;
    }
};

TEST(SettledPositionTest, AWriteAfterAnyChangeOfItsInputsLandsWhereAFreshWriteDoes) {
    struct Case {
        const char* change;
        std::function<void(Twins&, int)> apply;  // applied to both copies, by index
        // Same as the height used for settling, so a row that names no height changes nothing but
        // what apply does.
        float height = 11.19f;
    };
    const Case cases[] = {
        {"nothing", [](Twins&, int) {}},
        {"another height", [](Twins&, int) {}, 14.92f},
        {"zero of the other sign", [](Twins&, int) {}, -0.0f},
        {"the parent moved", [](Twins& t, int i) {
             Transform& m = t.mid[i]->transform();
             m.SetLocalPosition(m.localPosition + Vector3{0.5f, 0, 0});
         }},
        {"the parent turned",
         [](Twins& t, int i) { t.mid[i]->transform().SetLocalRotation(Quaternion::Euler(10, 20, 0)); }},
        {"the parent scaled", [](Twins& t, int i) {
             Transform& m = t.mid[i]->transform();
             m.SetLocalScale({m.localScale.x, 0.25f, m.localScale.z});
         }},
        {"the grandparent moved", [](Twins& t, int i) {
             Transform& m = t.top[i]->transform();
             m.SetLocalPosition(m.localPosition - Vector3{0, 7, 0});
         }},
        {"the object moved by others", [](Twins& t, int i) {
             Transform& m = t.obj[i]->transform();
             m.SetLocalPosition({m.localPosition.x, 3, m.localPosition.z});
         }},
        {"re-parented under the grandparent", [](Twins& t, int i) { t.obj[i]->SetParent(t.top[i]); }},
        {"a root now", [](Twins& t, int i) { t.obj[i]->SetParent(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Twins twins;
        // A few writes settle the object (the first may round it), then the change.
        for (int frame = 0; frame < 3; frame++) twins.Write(11.19f);
        ASSERT_TRUE(twins.Same());
        for (int i = 0; i < 2; i++) c.apply(twins, i);
        for (int frame = 0; frame < 3; frame++) {
            twins.Write(c.height);
            EXPECT_TRUE(twins.Same()) << "frame " << frame;
        }
    }
}

}  // namespace
}  // namespace engine
