#include "game/patterns/PatternName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/state/EventManager.h"
#include "game/patterns/PatternManager.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

/// One text shown by the title, from the time it appeared.
struct Shown {
    double at;
    std::string text;
};

class PatternNameTest : public testing::GameFixture {
protected:
    PatternNameTest() {
        patterns = &Add<PatternManager>("PatternManager");
        engine::GameObject& top = rt.CreateObject("TopPos");
        top.transform().SetLocalPosition({0, kTopY, 0});
        engine::GameObject& mid = rt.CreateObject("MidPos");
        engine::GameObject& panel = rt.CreateObject("PatternPanel");
        panel.transform().SetLocalPosition({0, kTopY, 0});
        title = &panel.AddComponent<PatternName>();
        text = &rt.CreateObject("PatternText", &panel).AddComponent<engine::Text>();
        text->text = "Harmony";
        title->PatternText = text;
        title->TopPos = top;
        title->MidPos = mid;
        Boot();
    }

    /// Steps `seconds` in frames of kStep, noting every change of the title text.
    void Watch(double seconds) {
        double end = rt.time.time + seconds - kStep / 2;
        while (rt.time.time < end) {
            rt.Step(kStep);
            if (text->text == last) continue;
            last = text->text;
            shown.push_back({rt.time.time, last});
        }
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown) out.push_back(s.text);
        return out;
    }
    float PanelY() const { return title->transform().position().y; }

    // A step that divides the letter interval, so each letter lands on a frame.
    static constexpr float kStep = 0.01f;
    static constexpr float kTopY = 100;
    PatternManager* patterns = nullptr;
    PatternName* title = nullptr;
    engine::Text* text = nullptr;
    std::vector<Shown> shown;
    std::string last = "Harmony";  ///< the text seen at the previous frame
};

TEST_F(PatternNameTest, ErasesTheOldTitleAndTypesTheNewOneLetterByLetter) {
    shown.push_back({0, text->text});
    EventManager::Broadcast(GameEvent::OnSetNewPattern);  // Harmony -> Circle
    Watch(4);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Harmony", "Harmon", "Harmo", "Harm", "Har", "Ha", "H", "", "C", "Ci",
                                                 "Cir", "Circ", "Circl", "Circle"}));
    // One step every 0.04 s; the empty text is shown for two steps (end of erasing, start of typing).
    for (size_t i = 2; i < shown.size(); i++) {
        double gap = shown[i].at - shown[i - 1].at;
        EXPECT_NEAR(gap, shown[i].text == "C" ? 0.08 : 0.04, 1e-6) << shown[i].text;
    }
}

TEST_F(PatternNameTest, PanelSlidesToTheMiddleAndBackAboutOneSecondAfterTheLastLetter) {
    EventManager::Broadcast(GameEvent::OnSetNewPattern);
    Watch(0.5);
    EXPECT_LT(PanelY(), kTopY / 2);  // out-exponential: most of the way within half a second
    while (text->text != "Circle") Watch(kStep);
    double settled = rt.time.time;
    EXPECT_FLOAT_EQ(PanelY(), 0);
    Watch(settled + 1.0 - rt.time.time);
    EXPECT_FLOAT_EQ(PanelY(), 0);
    Watch(0.2);
    EXPECT_GT(PanelY(), 0);
    Watch(2);
    EXPECT_FLOAT_EQ(PanelY(), kTopY);
}

TEST_F(PatternNameTest, NewPatternMidTypingStopsTheOldTitleAndErasesWhatIsShown) {
    EventManager::Broadcast(GameEvent::OnSetNewPattern);  // Harmony -> Circle
    while (text->text != "Cir") Watch(kStep);
    EventManager::Broadcast(GameEvent::OnSetNewPattern);  // Circle -> Wave Crash
    // The old title types one more letter before the new one reads the pattern, 0.05 s later.
    Watch(0.06);
    EXPECT_EQ(text->text, "Circ");
    shown.clear();
    Watch(1.0);
    EXPECT_TRUE(shown.empty()) << shown.front().text;
    EXPECT_EQ(text->text, "Circ");  // the old animation types no more
    Watch(2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Cir", "Ci", "C", "", "W", "Wa", "Wav", "Wave", "Wave ", "Wave C",
                                                 "Wave Cr", "Wave Cra", "Wave Cras", "Wave Crash"}));
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

TEST_F(PatternNameTest, PatternBeginShowsTheCurrentPattern) {
    text->text = last = "";
    patterns->patternType = PatternType::DoubleCircle;
    EventManager::Broadcast(GameEvent::OnPatternBegin);
    Watch(3);
    EXPECT_EQ(text->text, "Double Circle");
    EXPECT_EQ(patterns->patternType, PatternType::DoubleCircle);
}

}  // namespace
}  // namespace Tamber
