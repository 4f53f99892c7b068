/*
 * Checks the skyscraper picture against the two numbers it is drawn from, the floors owned and the
 * current floor. Build() puts both into the record, lays out twenty icons with their logos and
 * boots. The parameterised test compares the whole picture after one frame, and the others change
 * the record and wait for the timed refresh. Logos, meters and roof follow the floors owned, the
 * highlight follows the current floor.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Animator.h"
#include "game/floors/Skyscraper.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

class SkyscraperTest : public testing::GameFixture {
protected:
    void Build(int owned, int current) {
        data.FloorIndex = owned;
        data.FloorCount = current;
        sky = &Add<Skyscraper>("Skyscraper");
        // This image sits on the skyscraper's own object and is a second meter, apart from the
        // slider wired below.
        own = &sky->gameObject().AddComponent<engine::Image>();
        sky->QuestionMartImage = "Question";
        for (int i = 0; i < 20; i++) {
            engine::GameObject& icon = rt.CreateObject("Company" + std::to_string(i));
            icon.AddComponent<engine::Animator>();
            // The logo must be the icon's first child, because Sprite() reads it through
            // GetChild(0).
            rt.CreateObject("Logo", &icon).AddComponent<engine::Image>();
            sky->CompanySort.push_back(icon);
            sky->SpriteSort.push_back("Logo" + std::to_string(i));
        }
        sky->SkyScraperSlider = Add<engine::Image>("Slider");
        sky->TopPart = rt.CreateObject("TopPart");
        Boot();
    }
    engine::GameObject& Icon(int i) const { return *sky->CompanySort[static_cast<size_t>(i)]; }
    std::string Sprite(int i) const { return Icon(i).GetChild(0)->GetComponent<engine::Image>()->sprite; }
    bool Highlighted(int i) const { return Icon(i).GetComponent<engine::Animator>()->GetBool("Active"); }

    Skyscraper* sky = nullptr;
    engine::Image* own = nullptr;
};

// The picture of a game as its player sees it: which icons show, which carry their company's logo
// or the question mark, which is highlighted, the two meters and the roof's height.
struct PictureCase {
    // Worked out from the floors owned: with 3 owned, 3 + 1 = 4 icons show (20 at most), the
    // slider is 3 / 20 = 0.15 and the own meter (3 + 1) / 20 = 0.2. The roof rises 28.748 a floor,
    // from -235.652 with one owned to -235.652 + 2 * 28.748 = -178.156 with three.
    const char* game;
    int owned, current;  // FloorIndex, FloorCount
    int shown;           // icons 0 .. shown - 1 show; one of them not owned has the question mark
    int highlighted;
    float slider, own, roofY;
};

class SkyscraperPictureTest : public SkyscraperTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SkyscraperPictureTest, OwnedFloorsShowLogosTheNextAQuestionMarkAndTheCurrentIsHighlighted) {
    const PictureCase& c = GetParam();
    Build(c.owned, c.current);
    StepFrames(1);  // drawn at start, before the first refresh
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Icon(i).activeSelf(), i < c.shown);
        // A hidden icon's sprite is left open, while the highlight is checked on all twenty.
        if (i < c.shown) {
            EXPECT_EQ(Sprite(i), i < c.owned ? "Logo" + std::to_string(i) : "Question");
        }
        EXPECT_EQ(Highlighted(i), i == c.highlighted);
    }
    EXPECT_FLOAT_EQ(sky->SkyScraperSlider->fillAmount, c.slider);
    EXPECT_FLOAT_EQ(own->fillAmount, c.own);
    engine::Vector3 roof = sky->TopPart->transform().localPosition;
    EXPECT_EQ(roof.x, 0);
    EXPECT_FLOAT_EQ(roof.y, c.roofY);
    EXPECT_EQ(roof.z, 0);
}

// The game field becomes the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Games, SkyscraperPictureTest,
    ::testing::Values(PictureCase{"FreshGame", 1, 1, 2, 0, 0.05f, 0.1f, -235.652f},
                      PictureCase{"ThreeOwnedOnTheSecond", 3, 2, 4, 1, 0.15f, 0.2f, -178.156f},
                      PictureCase{"EveryFloorOwnedOnTheTop", 20, 20, 20, 19, 1.0f, 1.05f, 310.56f}),
    [](const ::testing::TestParamInfo<PictureCase>& game) { return game.param.game; });

TEST_F(SkyscraperTest, PictureFollowsAPurchaseAndAMove) {
    Build(1, 1);
    StepFrames(1);
    EXPECT_EQ(Sprite(1), "Question");
    data.FloorIndex = 2;
    data.FloorCount = 2;
    // The picture is redrawn on a timer; one frame beyond 0.1 s makes sure a redraw falls within
    // the wait.
    StepSeconds(0.1 + kDt);
    EXPECT_EQ(Sprite(1), "Logo1");
    EXPECT_TRUE(Icon(2).activeSelf());
    EXPECT_TRUE(Highlighted(1));
    EXPECT_FALSE(Highlighted(0));
    EXPECT_FLOAT_EQ(sky->TopPart->transform().localPosition.y, -206.904f);  // one floor higher
}

TEST_F(SkyscraperTest, AnUnobservedGameStillShowsTheOwnedIconsAndTheMeter) {
    rt.unobserved = true;
    Build(1, 1);
    StepFrames(1);
    data.FloorIndex = 2;
    StepSeconds(0.1 + kDt);
    // Two owned floors plus the next one give icons 0 to 2, and the meter 2 / 20 = 0.1. Logos and
    // highlight are not compared in this mode.
    for (int i = 0; i < 20; i++) EXPECT_EQ(Icon(i).activeSelf(), i <= 2) << i;
    EXPECT_FLOAT_EQ(sky->SkyScraperSlider->fillAmount, 0.1f);
}

}  // namespace
}  // namespace Tamber
