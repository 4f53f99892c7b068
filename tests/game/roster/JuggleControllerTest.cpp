/*
 * Checks a single juggler from spawning to earning: its money per bounce, floating text, kick
 * triggers, fire trail, ball, outfit and animation speed. A test spawns the juggler into a booted
 * scene, then either calls its methods directly or steps time so that its own periodic updates and
 * kick clip run. Inputs come from state shared with the game, namely the saved data, the game
 * manager, the shop and the speed meter. The level is assigned after creation, so what depends on
 * it is checked after an explicit property update or about a tenth of a second of stepping.
 */
#include "game/roster/JuggleController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "engine/Ui.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/shop/ShopManager.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

// Registers its own address as the handler, so it must stay in place while events are sent. It is
// built before the juggler, so no request is missed.
struct ReorganizeSpy {
    ReorganizeSpy() {
        EventManager::AddHandler(GameEvent::OnReorganizePattern, Handler0(this, &ReorganizeSpy::Hit));
    }
    void Hit() { count++; }
    int count = 0;
};

// The helpers reach parts by child position: child 0 of a floating text holds its mesh, and child
// 1 of a player holds the renderer with the outfit. Reordering children in the prefabs breaks
// them.
class JuggleControllerTest : public testing::GameFixture {
protected:
    /// A juggler made as the roster makes one, after the scene has booted.
    JuggleController& Spawn(JuggleType level = JuggleType::FirstLevel) {
        // Runs on each call, so a test that spawns two jugglers passes through here twice.
        Boot();
        engine::GameObject& obj = rt.Instantiate("JugglePrefab", {0, 0, 0}, engine::Quaternion::Identity());
        auto& juggle = *obj.GetComponent<JuggleController>();
        // Assigned once the object exists, so nothing derived from the level is up to date when
        // this returns. Callers follow with SetJuggleProperties or step time before checking it.
        juggle.juggleType = level;
        return juggle;
    }
    /// The most recent floating text.
    engine::GameObject* LastMoneyText() const {
        engine::GameObject* last = nullptr;
        // Later matches overwrite earlier ones, so the result is the newest text as long as the
        // object list is in creation order. With no match the result stays null.
        for (engine::GameObject* obj : rt.Objects())
            if (obj->name == "MoneyEarn") last = obj;
        return last;
    }
    static std::string TextOf(engine::GameObject& money) {
        return money.GetChild(0)->GetComponent<engine::TextMesh>()->text;
    }
    // Returns a reference to the renderer's own string, not a copy, so it shows later material
    // changes and is valid only while that renderer exists.
    static const std::string& OutfitOf(const engine::Ref<engine::GameObject>& man) {
        return man->GetChild(1)->GetComponent<engine::Renderer>()->material;
    }
};

// One row of earnings: the inputs are level, income index and bonus state; the results are the
// amount per bounce and its printed form.
struct EarnCase {
    JuggleType level;
    int incomeIndex;
    bool bonus;
    float earn;
    const char* text;
};

// Adds GetParam to the juggler fixture. The plain WithParamInterface is used because the fixture
// already brings in the test base class.
class JuggleEarnTest : public JuggleControllerTest, public ::testing::WithParamInterface<EarnCase> {};

TEST_P(JuggleEarnTest, ABounceEarnsTheLevelsAmountAndShowsItWithTwoDecimals) {
    const EarnCase& c = GetParam();
    data.IncomeIndex = c.incomeIndex;
    if (c.bonus) manager->gameStateEnum = GameState::BonusState;
    JuggleController& juggle = Spawn(c.level);
    // Works out EarnAmount right away, without waiting for a step. The level, income index and
    // game state must therefore all be set before this call.
    juggle.SetJuggleProperties();
    // Exact: the base amounts and the income factors in play are all representable.
    EXPECT_EQ(juggle.EarnAmount, c.earn);
    data.totalMoney = 100;
    juggle.BounceEarnMoney();
    // Starting from 100 shows that the bounce adds to the balance: the 13.5 row must give 113.5,
    // not 13.5.
    EXPECT_EQ(data.totalMoney, 100 + c.earn);
    engine::GameObject* text = LastMoneyText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(*text), c.text);
    // The text appears 0.2 above the ball that is currently shown, so its height follows the ball
    // and not the player.
    EXPECT_NEAR(text->transform().position().y, juggle.CurrentBall->transform().position().y + 0.2f, 1e-5);
}

// At index 0 the first, second and fifth levels earn 1, 3 and 81, the bonus state doubling the 3
// to 6. For the third level, index 5 gives 13.5, and the bonus doubles that to 27. Whole amounts
// still print two decimals.
INSTANTIATE_TEST_SUITE_P(Amounts, JuggleEarnTest,
                         ::testing::Values(EarnCase{JuggleType::ThirdLevel, 5, false, 13.5f, "$13.50"},
                                           EarnCase{JuggleType::ThirdLevel, 5, true, 27.0f, "$27.00"},
                                           EarnCase{JuggleType::FirstLevel, 0, false, 1.0f, "$1.00"},
                                           EarnCase{JuggleType::FifthLevel, 0, false, 81.0f, "$81.00"},
                                           EarnCase{JuggleType::SecondLevel, 0, true, 6.0f, "$6.00"}));

TEST_F(JuggleControllerTest, TheFloatingTextRisesAboveThePlayerWhoStruckTheBall) {
    JuggleController& juggle = Spawn();
    for (const char* whichMan : {"1Man2", "2Man1"}) {
        // The trigger has to come before the bounce, because the text is placed over the player
        // who kicked last.
        juggle.ManAnimTrigger(whichMan);
        juggle.BounceEarnMoney();
        // The fifth character is the player number: "2Man1" has '1' there, so the text is expected
        // over Man1.
        const engine::Ref<engine::GameObject>& man = whichMan[4] == '1' ? juggle.Man1 : juggle.Man2;
        engine::Vector3 at = LastMoneyText()->transform().position();
        SCOPED_TRACE(whichMan);
        // The player gives x and z while the ball gives the height, so the two positions are
        // checked separately.
        EXPECT_NEAR(at.x, man->transform().position().x, 1e-5);
        EXPECT_NEAR(at.z, man->transform().position().z, 1e-5);
        EXPECT_NEAR(at.y, juggle.CurrentBall->transform().position().y + 0.2f, 1e-5);
    }
}

TEST_F(JuggleControllerTest, TheFloatingTextPopsRisesAndIsGoneWithinTwoSeconds) {
    JuggleController& juggle = Spawn();
    juggle.BounceEarnMoney();
    // Held as a Ref, not a raw pointer, because the object is destroyed during the test; the Ref
    // then tests false, where a raw pointer would dangle.
    engine::Ref<engine::GameObject> text = LastMoneyText();
    float startY = text->transform().position().y;
    // The text starts at scale zero and grows, so it is invisible at the moment of the bounce.
    EXPECT_EQ(text->transform().localScale.x, 0);
    // By 0.85 s both the rise of 2 units and the growth to full size have finished.
    StepSeconds(0.85);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->transform().position().y, startY + 2, 1e-4);
    EXPECT_FLOAT_EQ(text->transform().localScale.x, 1);
    // Brings the total to 0.85 + 1.15 = 2 s, by which time the object must be gone.
    StepSeconds(1.15);
    EXPECT_FALSE(text);
}

// One name passed to ManAnimTrigger, with the player who must react and the trigger expected on
// that player's animator.
struct TriggerCase {
    const char* whichMan;
    int man;  ///< 1 or 2; 0 when nothing may happen
    const char* trigger;
};

class JuggleTriggerTest : public JuggleControllerTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(JuggleTriggerTest, TheDigitPicksTheKickAndTheRestThePlayer) {
    const TriggerCase& c = GetParam();
    JuggleController& juggle = Spawn();
    auto* man1 = juggle.Man1->GetComponent<engine::Animator>();
    auto* man2 = juggle.Man2->GetComponent<engine::Animator>();
    juggle.ManAnimTrigger(c.whichMan);
    // Both players are counted, so a kick sent to the wrong one, or to both, fails. No time is
    // stepped after spawning, since the running clip fires triggers of its own.
    EXPECT_EQ(man1->triggerCount(), c.man == 1 ? 1u : 0u);
    EXPECT_EQ(man2->triggerCount(), c.man == 2 ? 1u : 0u);
    if (c.man != 0) {
        EXPECT_EQ((c.man == 1 ? man1 : man2)->lastTrigger(), c.trigger);
    }
}

// Digits 1 to 5 select foot, head, knee, floor and bicycle kicks. The rows with player 0 must be
// ignored: digits 0 and 6 are out of range, "Man1" has no digit, and "3Man12" shows that the
// player part must match as a whole, not just by its beginning. The empty name must be harmless
// too.
INSTANTIATE_TEST_SUITE_P(Names, JuggleTriggerTest,
                         ::testing::Values(TriggerCase{"3Man2", 2, "KneeKick"}, TriggerCase{"5Man1", 1, "BicycleKick"},
                                           TriggerCase{"1Man1", 1, "FootKick"}, TriggerCase{"2Man2", 2, "HeadKick"},
                                           TriggerCase{"4Man1", 1, "FloorKick"}, TriggerCase{"6Man1", 0, ""},
                                           TriggerCase{"0Man2", 0, ""}, TriggerCase{"Man1", 0, ""},
                                           TriggerCase{"3Man3", 0, ""}, TriggerCase{"3Man12", 0, ""},
                                           TriggerCase{"", 0, ""}));

// Expected particle lifetimes at one meter reading: the trail's own effect, then those of its two
// children.
struct TrailCase {
    float fill;
    float own, first, second;
};

class JuggleTrailTest : public JuggleControllerTest, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(JuggleTrailTest, TheFireTrailBurnsFromHalfTheSpeedMeter) {
    const TrailCase& c = GetParam();
    engine::Image& meter = rt.CreateObject("SpeedSlider").AddComponent<engine::Image>();
    JuggleController& juggle = Spawn(JuggleType::FourthLevel);
    juggle.SpeedSlider = meter;
    meter.fillAmount = c.fill;
    // Long enough for the periodic update to pick up both the level and the meter, which were set
    // after the juggler was created.
    StepSeconds(0.15);
    // The fourth level uses ball index 3, and the trail is the second child of that ball.
    engine::GameObject* trail = juggle.AllBalls[3]->GetChild(1);
    // A fatal check, because the lifetimes below are read through this same object.
    ASSERT_TRUE(juggle.CurrentFireTrail.Get() == trail);
    EXPECT_FLOAT_EQ(trail->GetComponent<engine::ParticleEffect>()->startLifetime, c.own);
    EXPECT_FLOAT_EQ(trail->GetChild(0)->GetComponent<engine::ParticleEffect>()->startLifetime, c.first);
    EXPECT_FLOAT_EQ(trail->GetChild(1)->GetComponent<engine::ParticleEffect>()->startLifetime, c.second);
    // The meter also drives the animation speed, 1 to 2.
    EXPECT_FLOAT_EQ(juggle.anim->GetFloat("speed"), c.fill + 1);
    EXPECT_FLOAT_EQ(juggle.Man2->GetComponent<engine::Animator>()->GetFloat("speed"), c.fill + 1);
}

// Just below half, at 0.49, all lifetimes are zero. From 0.5 the trail's own lifetime is a fixed
// 0.2, while the children scale with the meter by 0.3 and 0.2: a fill of 0.5 gives 0.15 and 0.1,
// and a full meter gives 0.3 and 0.2.
INSTANTIATE_TEST_SUITE_P(Fills, JuggleTrailTest,
                         ::testing::Values(TrailCase{0.49f, 0, 0, 0}, TrailCase{0.5f, 0.2f, 0.15f, 0.1f},
                                           TrailCase{1.0f, 0.2f, 0.3f, 0.2f}));

TEST_F(JuggleControllerTest, ALevelSetAfterCreationShowsItsBallAndOutfitWithinATenthOfASecond) {
    JuggleController& juggle = Spawn(JuggleType::SecondLevel);
    StepSeconds(0.1);
    // Levels count from zero here, so the second level shows ball 1 alone and dresses both players
    // in "Outfit1".
    for (size_t i = 0; i < juggle.AllBalls.size(); i++) EXPECT_EQ(juggle.AllBalls[i]->activeSelf(), i == 1) << i;
    EXPECT_TRUE(juggle.CurrentBall == juggle.AllBalls[1]);
    EXPECT_EQ(OutfitOf(juggle.Man1), "Outfit1");
    EXPECT_EQ(OutfitOf(juggle.Man2), "Outfit1");
    EXPECT_EQ(juggle.EarnAmount, 3);
}

TEST_F(JuggleControllerTest, TheChosenSkinReachesEveryBallWithinATenthOfASecond) {
    // The shop is added before the first spawn, so it is already in the scene when that boots.
    ShopManager& shop = Add<ShopManager>("Shop");
    JuggleController& early = Spawn(JuggleType::ThirdLevel);
    // Lets the first juggler run once with the old skin, so that the later change reaches one
    // already in play.
    StepFrames(1);
    shop.BallTypeEnum = BallType::Tiger;
    StepSeconds(0.1);
    // Spawned after the skin was chosen, this one has to pick it up without seeing a change.
    JuggleController& late = Spawn();
    StepSeconds(0.1);
    for (JuggleController* juggle : {&early, &late}) {
        EXPECT_EQ(juggle->CurrentBall->GetComponent<engine::MeshFilter>()->mesh, "BallMesh2");
        EXPECT_EQ(juggle->CurrentBall->GetComponent<engine::Renderer>()->material, "BallSkin2");
    }
}

TEST_F(JuggleControllerTest, TheLooksFollowEveryLaterChangeOfLevelSkinAndLook) {
    ShopManager& shop = Add<ShopManager>("Shop");
    JuggleController& juggle = Spawn();
    shop.BallTypeEnum = BallType::Tiger;
    StepSeconds(0.1);
    // Level and skin change within the same step, so the new skin must land on the newly shown
    // ball, not on the one just hidden.
    juggle.juggleType = JuggleType::ThirdLevel;  // another ball
    shop.BallTypeEnum = BallType::Smiley;
    StepSeconds(0.1);
    EXPECT_EQ(OutfitOf(juggle.Man1), "Outfit2");
    EXPECT_EQ(OutfitOf(juggle.Man2), "Outfit2");
    // Fatal, so that the renderer taken next is sure to belong to the third level's ball.
    ASSERT_TRUE(juggle.CurrentBall == juggle.AllBalls[2]);
    auto* ball = juggle.CurrentBall->GetComponent<engine::Renderer>();
    EXPECT_EQ(juggle.CurrentBall->GetComponent<engine::MeshFilter>()->mesh, "BallMesh3");
    EXPECT_EQ(ball->material, "BallSkin3");
    // Neither level nor skin changes from here on. The repair must therefore come from comparing
    // the actual material, not from noticing a changed setting.
    ball->SetMaterial("Painted");
    juggle.Man1->GetChild(1)->GetComponent<engine::Renderer>()->SetMaterial("Painted");
    StepSeconds(0.1);
    EXPECT_EQ(ball->material, "BallSkin3") << "a look written from elsewhere is put right";
    EXPECT_EQ(OutfitOf(juggle.Man1), "Outfit2");
}

TEST_F(JuggleControllerTest, TheSpeedAndTheBallShownFollowTheMeterAndLevelBackAndForth) {
    engine::Image& meter = rt.CreateObject("SpeedSlider").AddComponent<engine::Image>();
    JuggleController& juggle = Spawn(JuggleType::ThirdLevel);
    juggle.SpeedSlider = meter;
    // The juggler's own animator and both players' must run at the same speed, or the kicks would
    // drift from the ball.
    std::vector<engine::Animator*> animators = {juggle.anim, juggle.Man1->GetComponent<engine::Animator>(),
                                                juggle.Man2->GetComponent<engine::Animator>()};
    // The rows change the level alone, the meter alone, both together, and then the meter alone
    // again. An update that skips unchanged values must still catch each of these, including the
    // return to zero, where the speed is back to 1.
    const struct {
        float fill;
        JuggleType level;
    } steps[] = {{0.3f, JuggleType::ThirdLevel}, {0.3f, JuggleType::FirstLevel}, {0, JuggleType::FirstLevel},
                 {0.7f, JuggleType::ThirdLevel}, {0, JuggleType::ThirdLevel}};
    for (const auto& step : steps) {
        meter.fillAmount = step.fill;
        juggle.juggleType = step.level;
        StepSeconds(0.1);
        // The level's numeric value is also the index of its ball.
        auto shown = static_cast<size_t>(step.level);
        SCOPED_TRACE(step.fill);
        for (engine::Animator* a : animators) EXPECT_FLOAT_EQ(a->GetFloat("speed"), step.fill + 1);
        for (size_t i = 0; i < juggle.AllBalls.size(); i++) EXPECT_EQ(juggle.AllBalls[i]->activeSelf(), i == shown) << i;
    }
}

TEST_F(JuggleControllerTest, OnlyAnAllowedJugglerAsksOnceForAResynchronisation) {
    ReorganizeSpy spy;
    JuggleController& juggle = Spawn();
    // A new juggler starts without permission, so no number of calls may send the event.
    for (int i = 0; i < 200; i++) juggle.ReOrganizePattern();
    EXPECT_EQ(spy.count, 0);
    juggle._canReorganize = true;
    // With a 40 % chance per call, 200 misses in a row have a probability of about 4e-45, so the
    // random draw does not make this test flaky. The first hit clears the flag, which blocks the
    // remaining calls.
    for (int i = 0; i < 200; i++) juggle.ReOrganizePattern();
    EXPECT_EQ(spy.count, 1) << "a 40 % chance per cycle, then the flag stays clear";
    EXPECT_FALSE(juggle._canReorganize);
}

TEST_F(JuggleControllerTest, TheKickClipDrivesEarningsBeforeThePatternsBegin) {
    JuggleController& juggle = Spawn();
    EXPECT_EQ(juggle.anim->currentState(), "JuggleKick");
    // Reset after spawning, so that just the bounces of the stepped second are counted.
    data.totalMoney = 0;
    // The stand-in clip bounces twice per 1 s cycle and kicks with each player once.
    StepSeconds(1.0);
    // Two bounces at the first level's amount of 1 each.
    EXPECT_FLOAT_EQ(data.totalMoney, 2);
    EXPECT_EQ(juggle.Man1->GetComponent<engine::Animator>()->lastTrigger(), "FootKick");
    EXPECT_EQ(juggle.Man2->GetComponent<engine::Animator>()->lastTrigger(), "FootKick");
}

}  // namespace
}  // namespace Tamber
