/*
 * Feeds the frame counter frames of known length and reads its label. The constructor opens the
 * scene build and each test closes it with EndBuild(), which leaves room to set refresh and
 * display before the first frame.
 */
#include "game/interface/FPSCounter.h"

#include <gtest/gtest.h>

#include "engine/RuntimeApi.h"
#include "engine/Ui.h"

namespace Tamber {
namespace {

class FPSCounterTest : public ::testing::Test {
protected:
    FPSCounterTest() {
        rt.BeginBuild();
        engine::GameObject& obj = rt.CreateObject("FPS");
        label = &obj.AddComponent<engine::Text>();
        counter = &obj.AddComponent<FPSCounter>();
    }
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; i++) rt.Step(dt);
    }

    engine::Runtime rt{7};
    engine::Text* label = nullptr;
    FPSCounter* counter = nullptr;
};

TEST_F(FPSCounterTest, ShowsTheSmoothedRateEveryFrameWithoutARefresh) {
    rt.EndBuild();
    Run(30, 1.0f / 60);
    EXPECT_EQ(label->text, "60 FPS");
    // Two seconds at the new rate give the smoothed value time to forget the old one.
    Run(60, 1.0f / 30);
    EXPECT_EQ(label->text, "30 FPS");
}

TEST_F(FPSCounterTest, RateChangesOnlyAtTheRefresh) {
    counter->refresh = 1;
    counter->display = "fps: {0}";
    rt.EndBuild();
    // The waits straddle the 1 s refresh: 0.5 s is before the first, 1.17 s after it, 1.67 s
    // before the second, and 3.9 s well past it.
    Run(30, 1.0f / 60);
    EXPECT_EQ(label->text, "fps: 0") << "before the first refresh";
    Run(40, 1.0f / 60);
    EXPECT_EQ(label->text, "fps: 60");
    Run(10, 1.0f / 20);
    EXPECT_EQ(label->text, "fps: 60") << "held until the next refresh";
    Run(45, 1.0f / 20);
    EXPECT_EQ(label->text, "fps: 20");
}

TEST_F(FPSCounterTest, TheLabelFollowsANewPatternAndPutsRightAForeignText) {
    rt.EndBuild();
    Run(30, 1.0f / 60);
    counter->display = "{0} Hz";
    Run(1, 1.0f / 60);
    EXPECT_EQ(label->text, "60 Hz");
    label->text = "edited";
    Run(1, 1.0f / 60);
    EXPECT_EQ(label->text, "60 Hz");
}

TEST_F(FPSCounterTest, PausedFramesKeepTheLastRate) {
    rt.EndBuild();
    Run(30, 1.0f / 60);
    // With time stopped a frame has no game-time length to take a rate from, so the last rate has
    // to stay.
    rt.time.timeScale = 0;
    Run(30, 1.0f / 60);
    EXPECT_EQ(label->text, "60 FPS");
}

}  // namespace
}  // namespace Tamber
