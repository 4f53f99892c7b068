#include "game/camera/InputController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Input.h"
#include "game/state/GameManager.h"
#include "game/interface/UIManager.h"
#include "platform/scripted/ScriptedVibration.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

using engine::InputEvent;
using engine::Vector3;

/// The game scene with the play area, a camera rig 20 units from its turn target, and the
/// panel whose tap hint and speed decay the controller works against.
class InputControllerTest : public testing::GameFixture {
protected:
    InputControllerTest() {
        vibration = std::make_shared<platform::ScriptedVibration>();
        rt.SetService<platform::Vibration>(vibration);
        ui = &Add<UIManager>("UI");
        input = &Add<InputController>("PlayArea");
        input->Camera = rt.CreateObject("CameraRig");
        input->target = rt.CreateObject("Target");
        input->target->transform().SetLocalPosition(kTarget);
        input->Camera->transform().SetLocalPosition(kRigStart);
    }

    void Queue(InputEvent::Type type, float x, float y = 200) {
        rt.QueueInput({type, "PlayArea", {{x, y}, {}}, ""});
    }
    void PressKey(const std::string& key) { rt.QueueInput({InputEvent::Type::Key, "", {}, key}); }

    /// Expects the rig to have turned by `degrees` about the vertical axis through the target.
    void ExpectTurnedBy(float degrees) {
        Vector3 expected = kTarget + engine::Quaternion::AngleAxis(degrees, Vector3::Up()) * (kRigStart - kTarget);
        Vector3 actual = input->Camera->transform().position();
        EXPECT_NEAR(actual.x, expected.x, 0.01f) << degrees << " degrees";
        EXPECT_NEAR(actual.y, expected.y, 0.01f) << degrees << " degrees";
        EXPECT_NEAR(actual.z, expected.z, 0.01f) << degrees << " degrees";
    }

    static constexpr Vector3 kTarget{2, 0, 3};
    static constexpr Vector3 kRigStart{2, 23.5f, -17};
    std::shared_ptr<platform::ScriptedVibration> vibration;
    UIManager* ui = nullptr;
    InputController* input = nullptr;
};

TEST_F(InputControllerTest, EachTapAddsAFifthOfSpeedUpToTheCapHidesTheHintAndVibrates) {
    struct Case {
        int taps;
        float speed;
    };
    Boot();
    for (Case c : {Case{1, 1.2f}, Case{3, 1.6f}, Case{5, 1.7f}}) {
        SCOPED_TRACE(c.taps);
        data.ballSpeed = 1;
        ui->TapCooldown = 0;
        vibration->calls.clear();
        for (int i = 0; i < c.taps; i++) input->OnPointerDown({});
        EXPECT_NEAR(data.BallSpeed(), c.speed, 1e-5f);
        EXPECT_EQ(ui->TapCooldown, 4);
        EXPECT_EQ(vibration->calls, std::vector<std::string>(static_cast<size_t>(c.taps), "Vibrate(15)"));
    }
}

TEST_F(InputControllerTest, ADragTurnsOnlyAfterTheHoldDelayThenByTheWholeDistanceSinceThePress) {
    Boot();
    Queue(InputEvent::Type::PointerDown, 100);
    StepFrames(1);
    Queue(InputEvent::Type::Drag, 130);
    StepFrames(1);
    ExpectTurnedBy(0);

    StepFrames(9);  // 11 frames held: past 0.15 s
    Queue(InputEvent::Type::Drag, 160, 600);  // vertical movement plays no part
    StepFrames(1);
    ExpectTurnedBy(60 * 10 / 60.0f);

    Queue(InputEvent::Type::Drag, 260, 600);  // 100 px in one frame of 1/60 s
    StepFrames(1);
    ExpectTurnedBy(10 + 100 * 10 / 60.0f);

    Queue(InputEvent::Type::PointerUp, 260);
    StepFrames(1);
    EXPECT_EQ(input->HoldTime, 0);
    Queue(InputEvent::Type::Drag, 500);
    StepFrames(1);
    ExpectTurnedBy(10 + 100 * 10 / 60.0f);
}

TEST_F(InputControllerTest, TheKeyCLocksTheSpeedAtTheCapUntilPressedAgain) {
    Boot();
    PressKey("c");
    StepFrames(1);
    EXPECT_TRUE(input->SpeedCheat);
    StepSeconds(3);  // the panel's decay would have emptied the boost by now
    EXPECT_FLOAT_EQ(data.BallSpeed(), 1.7f);

    PressKey("c");
    StepFrames(1);
    EXPECT_FALSE(input->SpeedCheat);
    StepSeconds(2.2);
    EXPECT_FLOAT_EQ(data.BallSpeed(), 1.0f);
}

TEST_F(InputControllerTest, TheBonusSpinTurns300DegreesIn20SecondsAndDragsAddToIt) {
    manager->gameStateEnum = GameState::BonusState;
    Boot();
    Queue(InputEvent::Type::PointerDown, 100);
    StepFrames(12);
    Queue(InputEvent::Type::Drag, 160);  // 60 px in one frame: 10 degrees more
    StepFrames(1188);
    ExpectTurnedBy(300 + 10);
}

}  // namespace
}  // namespace Tamber
