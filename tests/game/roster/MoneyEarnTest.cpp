/*
 * Checks that money texts take on the main camera's facing frame by frame and hold still when
 * there is no main camera. The camera hangs under a rig, so turning the rig alone has to reach the
 * texts through the world rotation.
 */
#include "game/roster/MoneyEarn.h"

#include <gtest/gtest.h>

#include "engine/Rendering.h"
#include "engine/RuntimeApi.h"

namespace Tamber {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Compares quaternion components, so the same rotation with flipped signs would not pass.
void ExpectFacing(const engine::GameObject& text, const engine::GameObject& camera) {
    engine::Quaternion want = engine::Quaternion::LookRotation(camera.transform().forward());
    engine::Quaternion got = text.transform().rotation();
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
    EXPECT_FLOAT_EQ(got.w, want.w);
}

TEST(MoneyEarnTest, EveryTextTurnsWithTheMainCameraFrameByFrame) {
    engine::Runtime rt;
    engine::GameObject& rig = rt.CreateObject("Rig");
    engine::GameObject& camera = rt.CreateObject("Camera", &rig);
    camera.AddComponent<engine::Camera>();
    rig.transform().SetRotation(engine::Quaternion::Euler(0, 30, 0));
    engine::GameObject& first = rt.CreateObject("MoneyEarn");
    first.AddComponent<MoneyEarn>();
    engine::GameObject& second = rt.CreateObject("MoneyEarn");
    second.AddComponent<MoneyEarn>();
    rt.Step(kDt);
    rt.Step(kDt);
    ExpectFacing(first, camera);
    ExpectFacing(second, camera);

    // A turn of the rig between frames reaches every text in the next one.
    rig.transform().SetRotation(engine::Quaternion::Euler(10, 200, 0));
    rt.Step(kDt);
    ExpectFacing(first, camera);
    ExpectFacing(second, camera);

    // Without a main camera the texts stay as they are.
    engine::Quaternion before = first.transform().rotation();
    // The rig then turns to identity, whose y is 0, while the kept rotation has a y of about 0.98
    // in size from the 200 degree yaw, so a text that still followed would show.
    camera.SetActive(false);
    rig.transform().SetRotation(engine::Quaternion::Identity());
    rt.Step(kDt);
    EXPECT_FLOAT_EQ(first.transform().rotation().y, before.y);
}

}  // namespace
}  // namespace Tamber
