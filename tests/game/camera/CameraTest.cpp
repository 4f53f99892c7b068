/*
 * Steps the camera components through frames and reads back positions, active flags and noise
 * gain. The rig eases towards a height worked out from the current floor and the game state, the
 * manager keeps one camera of its set active, and a shake sets a gain that a timer later clears.
 */
#include <gtest/gtest.h>

#include "engine/Rendering.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraShake.h"
#include "game/state/GameManager.h"
#include "game/camera/RotateCam.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

using CameraTest = testing::GameFixture;

TEST_F(CameraTest, TheRigSettlesAtTheFloorsHeightOrTheStadiumsKeepingItsGroundPosition) {
    struct Case {
        int32_t floor;
        bool bonus;
        float height;
    };
    RotateCam& rig = Add<RotateCam>("CameraRig");
    Boot();
    // Each floor adds 3.73 to the first floor's 23.5: floor 5 gives 23.5 + 4 * 3.73 = 38.42 and
    // floor 20 gives 94.37. Bonus mode uses the first floor's height whatever the floor.
    for (Case c : {Case{1, false, 23.5f}, Case{5, false, 38.42f}, Case{5, true, 23.5f}, Case{20, false, 94.37f}}) {
        SCOPED_TRACE(c.floor);
        data.FloorCount = c.floor;
        manager->gameStateEnum = c.bonus ? GameState::BonusState : GameState::NormalState;
        // Starting each case from height 0 makes the first frame's step a plain fraction of the
        // target: 23.5 / 12 = 1.96 for floor 1.
        rig.transform().SetLocalPosition({3, 0, -7});
        StepFrames(1);
        EXPECT_NEAR(rig.transform().position().y, c.height * 5 / 60, 1e-3f) << "a twelfth of the way per frame";
        StepSeconds(5);
        EXPECT_NEAR(rig.transform().position().y, c.height, 1e-3f);
        EXPECT_EQ(rig.transform().position().x, 3);
        EXPECT_EQ(rig.transform().position().z, -7);
    }
}

TEST_F(CameraTest, OnlyTheChosenCameraStaysActive) {
    CameraManager& cams = Add<CameraManager>("CameraManager");
    engine::GameObject& main = rt.CreateObject("CMMain");
    engine::GameObject& side = rt.CreateObject("CMSide");
    engine::GameObject& top = rt.CreateObject("CMTop");
    // The main camera starts hidden and the others shown, the reverse of what startup must leave.
    main.SetActive(false);
    cams.CMMain = main;
    cams.CamList = {side, top};
    Boot();
    StepSeconds(0.12);
    EXPECT_EQ(CameraManager::Instance(), &cams);
    EXPECT_TRUE(main.activeSelf());
    EXPECT_FALSE(side.activeSelf());
    EXPECT_FALSE(top.activeSelf());

    cams.CamUpdate(&top);
    EXPECT_FALSE(main.activeSelf());
    EXPECT_FALSE(side.activeSelf());
    EXPECT_TRUE(top.activeSelf());
}

TEST_F(CameraTest, AShakeHoldsItsGainForItsTimeThenStops) {
    engine::GameObject& cam = rt.CreateObject("CMMain");
    auto& virtualCamera = cam.AddComponent<engine::VirtualCamera>();
    auto& shake = cam.AddComponent<CameraShake>();
    Boot();
    ASSERT_EQ(CameraShake::Instance(), &shake);
    CameraShake::Instance()->ShakeCamera(2, 0.5f);
    EXPECT_EQ(virtualCamera.noiseAmplitudeGain, 2);
    // The two waits end at 0.45 s and 0.55 s, either side of the 0.5 s shake.
    StepSeconds(0.45);
    EXPECT_EQ(virtualCamera.noiseAmplitudeGain, 2);
    StepSeconds(0.1);
    EXPECT_EQ(virtualCamera.noiseAmplitudeGain, 0);
}

}  // namespace
}  // namespace Tamber
