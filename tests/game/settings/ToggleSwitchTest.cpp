/*
 * Drives a ToggleSwitch built from an image and a child handle inside a Runtime, then steps frames
 * and reads back knob position, background colour and state. The tests separate two routes: a
 * click or SetToggle changes isToggled and calls OnToggle, while UpdateUI only redraws. Time moves
 * only through Seconds, so a slide stands still until a test advances it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/RuntimeApi.h"
#include "game/settings/ToggleSwitch.h"

namespace {

class ToggleSwitchTest : public ::testing::Test {
protected:
    ToggleSwitchTest() {
        rt.BeginBuild();
        engine::GameObject& obj = rt.CreateObject("Switch");
        control = &obj.AddComponent<ToggleSwitch>();
        control->backgroundImage = &obj.AddComponent<engine::Image>();
        control->handle = &rt.CreateObject("Handle", &obj).AddComponent<engine::RectTransform>();
        control->handle->anchoredPosition = {0, 12};
        // Only the on position is given; the tests expect the off position to be its mirror image,
        // -40, with y left at 12.
        control->handleOnPosX = 40;
        control->backgroundOnColor = {0, 1, 0, 1};
        control->backgroundOffColor = {0.5f, 0.5f, 0.5f, 1};
        rt.EndBuild();
    }
    void Seconds(double s) { rt.Advance(s, 1.0f / 60); }
    float KnobX() const { return control->handle->anchoredPosition.x; }
    engine::Color Background() const { return control->backgroundImage->color; }

    engine::Runtime rt{11};
    ToggleSwitch* control = nullptr;
};

TEST_F(ToggleSwitchTest, AClickSlidesTheKnobAndFadesTheColour) {
    EXPECT_EQ(KnobX(), 40);  // shown as built
    std::vector<bool> told;
    control->OnToggle = [&told](bool on) { told.push_back(on); };

    control->OnPointerClick();
    EXPECT_FALSE(control->isToggled);
    EXPECT_EQ(told, std::vector<bool>{false});
    // At 60 frames a second this is 9 frames, part of the way through the slide; the next 0.2 s
    // carry it past its end.
    Seconds(0.15);
    EXPECT_LT(KnobX(), 40);
    EXPECT_GT(KnobX(), -40);
    Seconds(0.2);
    EXPECT_EQ(KnobX(), -40);
    EXPECT_EQ(control->handle->anchoredPosition.y, 12);
    EXPECT_EQ(Background(), control->backgroundOffColor);
}

TEST_F(ToggleSwitchTest, ACallbackThatSetsTheStateBackIsShown) {
    // The callback runs inside OnPointerClick and writes the field directly, so the display has to
    // follow the value found after it returns.
    control->OnToggle = [this](bool on) { control->isToggled = !on; };
    control->OnPointerClick();
    EXPECT_TRUE(control->isToggled);
    Seconds(0.4);
    EXPECT_EQ(KnobX(), 40);
    EXPECT_EQ(Background(), control->backgroundOnColor);
}

TEST_F(ToggleSwitchTest, ShowingAStateNeitherChangesItNorTellsTheCallback) {
    int calls = 0;
    control->OnToggle = [&calls](bool) { calls++; };
    control->UpdateUI(false, false);
    EXPECT_TRUE(control->isToggled);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(KnobX(), -40);

    // A state set at once wins over a slide still under way.
    control->SetToggle(false);
    control->SetToggle(true, false);
    Seconds(0.4);
    EXPECT_EQ(KnobX(), 40);
    EXPECT_EQ(Background(), control->backgroundOnColor);
    EXPECT_EQ(calls, 2);
}

}  // namespace
