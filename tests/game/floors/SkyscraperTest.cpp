/*
 * Checks the tower picture that shows which floors are owned, which comes next and which one the
 * player is on. Build fixes the owned and current floor before the scene starts, so the first
 * drawing already reflects them. Later changes to the data are expected after a refresh of 0.1 s.
 * Floors count from 1 and icons from 0, so floor n is icon n - 1.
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
        own = &sky->gameObject().AddComponent<engine::Image>();
        sky->QuestionMartImage = "Question";
        for (int i = 0; i < 20; i++) {
            engine::GameObject& icon = rt.CreateObject("Company" + std::to_string(i));
            icon.AddComponent<engine::Animator>();
            // The logo must be the icon's first child, since Sprite reads the image from child 0.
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

TEST_F(SkyscraperTest, OwnedFloorsShowLogosTheNextAQuestionMarkAndTheCurrentIsHighlighted) {
    Build(3, 2);
    StepFrames(1);  // drawn at start, before the first refresh
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        // With three floors owned, icons 0 to 2 show logos, icon 3 the question mark, and the rest
        // stay hidden. Current floor 2 is icon 1.
        EXPECT_EQ(Icon(i).activeSelf(), i <= 3);
        if (i <= 3) {
            EXPECT_EQ(Sprite(i), i < 3 ? "Logo" + std::to_string(i) : "Question");
        }
        EXPECT_EQ(Highlighted(i), i == 1);
    }
    // The slider shows owned floors out of 20, 3 / 20, and the component's own image reaches one
    // floor further, 4 / 20.
    EXPECT_FLOAT_EQ(sky->SkyScraperSlider->fillAmount, 0.15f);
    EXPECT_FLOAT_EQ(own->fillAmount, 0.2f);
    engine::Vector3 roof = sky->TopPart->transform().localPosition;
    EXPECT_EQ(roof.x, 0);
    // The roof rises 28.748 per owned floor, giving about -178.156 for three.
    EXPECT_EQ(roof.y, 3 * 28.748f + 1 - 265.4f);
    EXPECT_EQ(roof.z, 0);
}

TEST_F(SkyscraperTest, PictureFollowsAPurchaseAndAMove) {
    Build(1, 1);
    StepFrames(1);
    EXPECT_EQ(Sprite(1), "Question");
    data.FloorIndex = 2;
    data.FloorCount = 2;
    StepSeconds(0.1 + kDt);
    EXPECT_EQ(Sprite(1), "Logo1");
    EXPECT_TRUE(Icon(2).activeSelf());
    EXPECT_TRUE(Highlighted(1));
    EXPECT_FALSE(Highlighted(0));
    EXPECT_EQ(sky->TopPart->transform().localPosition.y, 2 * 28.748f + 1 - 265.4f);
}

TEST_F(SkyscraperTest, AnUnobservedGameStillShowsTheOwnedIconsAndTheMeter) {
    // Set before Build so that the very first drawing already runs unobserved.
    rt.unobserved = true;
    Build(1, 1);
    StepFrames(1);
    data.FloorIndex = 2;
    StepSeconds(0.1 + kDt);
    for (int i = 0; i < 20; i++) EXPECT_EQ(Icon(i).activeSelf(), i <= 2) << i;
    // Two of 20 floors owned gives 0.1.
    EXPECT_FLOAT_EQ(sky->SkyScraperSlider->fillAmount, 0.1f);
}

}  // namespace
}  // namespace Tamber
