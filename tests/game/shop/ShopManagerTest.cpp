/*
 * Checks buying, equipping and ad unlocking of the four ball skins in the shop. A table of member
 * pointers names the fields of each skin, so one loop body can test them all through the same
 * helpers. The usual path is to set the money or the ownership flags, boot the scene, let the
 * shop's periodic check refresh the widgets, click, and check again. Purchases change the shared
 * game record at once, but labels and buttons follow only with the next check.
 */
#include "game/shop/ShopManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ui.h"
#include "game/state/EventManager.h"
#include "game/interface/RewardedAds.h"
#include "game/shop/ShopButton.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

/// One skin's widgets and record flag, as the table of the shop lists them.
struct Row {
    const char* name;
    // Pointers to members, not values: data.*row.owned picks the flag in the record and
    // shop->*row.cost the price in the shop under test.
    bool GameData::*owned;
    float ShopManager::*cost;
    BallType type;
    engine::Ref<engine::Button> ShopManager::*button;
    engine::Ref<engine::Text> ShopManager::*text;
    engine::Ref<engine::GameObject> ShopManager::*rewarded;
    // The reason text expected to reach the ad stack when this skin's ad button is clicked.
    const char* reason;
};

// Spellings such as Whell are those of the members and of the reason text, so they have to stay as
// they are here. The order matters to tests that pick rows by index.
const Row kRows[] = {
    {"watermelon", &GameData::skinWatermelon, &ShopManager::CostWatermelon, BallType::WatermelonBall,
     &ShopManager::ButtonWatermelon, &ShopManager::TextWatermelon, &ShopManager::RWWatermelonButton, "watermelon_rw"},
    {"tiger", &GameData::skinTiger, &ShopManager::CostTiger, BallType::Tiger, &ShopManager::ButtonTiger,
     &ShopManager::TextTiger, &ShopManager::RWTigerButton, "tiger_rw"},
    {"smiley", &GameData::skinSmiley, &ShopManager::CostSmiley, BallType::Smiley, &ShopManager::ButtonSmiley,
     &ShopManager::TextSmiley, &ShopManager::RWSmileyButton, "smiley_rw"},
    {"wheel", &GameData::skinWhell, &ShopManager::CostWhell, BallType::Whell, &ShopManager::ButtonWhell,
     &ShopManager::TextWhell, &ShopManager::RWWhellButton, "whell_rw"},
};

// Counts the AddPop sounds, which tell a money click from an ad unlock.
struct SoundSpy {
    int addPop = 0;
    // The comparison adds 1 or 0. The cast throws if the event carries something other than a
    // std::string.
    void OnSound(const EventArg& clip) { addPop += std::any_cast<std::string>(clip) == "AddPop"; }
};

/// The game scene with a shop panel whose widgets are plain objects, as the scene builds them.
class ShopManagerTest : public testing::GameFixture {
protected:
    ShopManagerTest() {
        // Less than the cheapest skin, so by default nothing can be bought.
        data.totalMoney = 100;
        shop = &Add<ShopManager>("Shop");
        for (const Row& row : kRows) {
            shop->*row.button = &rt.CreateObject(std::string("Buy_") + row.name).AddComponent<engine::Button>();
            shop->*row.text = &rt.CreateObject(std::string("Text_") + row.name).AddComponent<engine::Text>();
            engine::GameObject& rw = rt.CreateObject(std::string("RW_") + row.name);
            // The ad offer is held as a game object, so that it can be hidden as a whole; its
            // button is found through GetComponent.
            rw.AddComponent<engine::Button>();
            shop->*row.rewarded = rw;
        }
        shop->ButtonExit = &rt.CreateObject("Exit").AddComponent<engine::Button>();
        EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(&sounds, &SoundSpy::OnSound));
    }
    ~ShopManagerTest() override {
        // The table holds a pointer to sounds, so the handler has to go before that member is
        // destroyed. A newly built Handler1 with the same receiver and method matches the one
        // added.
        EventManager::RemoveHandler(GameEvent::OnPlaySound, Handler1(&sounds, &SoundSpy::OnSound));
    }

    /// Lets the 0.1 s checks run once more.
    void Check() { StepSeconds(0.12); }
    const std::string& Label(const Row& row) { return (shop->*row.text)->text; }
    bool Interactable(const Row& row) { return (shop->*row.button)->interactable; }
    bool RewardedShown(const Row& row) { return (shop->*row.rewarded)->activeSelf(); }
    // Also expects the click to be accepted.
    void ClickBuy(const Row& row) { EXPECT_TRUE((shop->*row.button)->Click()) << row.name; }

    ShopManager* shop = nullptr;
    SoundSpy sounds;
};

TEST_F(ShopManagerTest, WithNothingOwnedAndLittleMoneyEverySkinShowsItsPriceAndAnAdOffer) {
    Boot();
    Check();
    // Thousands with one decimal: a price of 2500 reads 2.5k.
    const char* prices[] = {"2.5k", "10.0k", "40.0k", "150.0k"};
    for (size_t i = 0; i < 4; i++) {
        const Row& row = kRows[i];
        EXPECT_EQ(Label(row), prices[i]) << row.name << ": no currency sign";
        EXPECT_FALSE(Interactable(row)) << row.name;
        EXPECT_TRUE(RewardedShown(row)) << row.name;
    }
}

TEST_F(ShopManagerTest, BuyingWithExactlyThePriceSpendsItAllAndEquipsTheSkin) {
    Boot();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Exactly the price, so the comparison with the money has to include equality and the rest
        // must be 0.
        data.totalMoney = shop->*row.cost;
        Check();
        ASSERT_TRUE(Interactable(row));
        ClickBuy(row);
        Check();
        EXPECT_EQ(data.totalMoney, 0);
        EXPECT_TRUE(data.*row.owned);
        // The equipped type is kept twice, in the shop and in the record, and both must change
        // together.
        EXPECT_EQ(shop->BallTypeEnum, row.type);
        EXPECT_EQ(data.BallTypeEnum, row.type);
        EXPECT_EQ(Label(row), "Equipped");
        EXPECT_FALSE(RewardedShown(row));
        EXPECT_TRUE(Interactable(row)) << "an owned skin stays clickable without money";
    }
    // One sound for each of the four purchases.
    EXPECT_EQ(sounds.addPop, 4);
}

TEST_F(ShopManagerTest, EquippingAnOwnedSkinIsFreeAndMovesTheEquippedMark) {
    const Row& watermelon = kRows[0];
    const Row& tiger = kRows[1];
    data.skinWatermelon = data.skinTiger = true;
    data.BallTypeEnum = BallType::Tiger;
    Boot();
    EXPECT_EQ(shop->BallTypeEnum, BallType::Tiger) << "copied from the record at creation";
    Check();
    EXPECT_EQ(Label(tiger), "Equipped");
    EXPECT_EQ(Label(watermelon), "Owned");

    ClickBuy(watermelon);
    Check();
    EXPECT_EQ(Label(watermelon), "Equipped");
    EXPECT_EQ(Label(tiger), "Owned");
    // The 100 from the fixture is untouched, because an owned skin is not paid for again.
    EXPECT_EQ(data.totalMoney, 100);
    EXPECT_EQ(data.BallTypeEnum, BallType::WatermelonBall);
    EXPECT_EQ(sounds.addPop, 1);
}

TEST_F(ShopManagerTest, AStaleBuyClickWithoutTheMoneyOnlyPlaysTheSound) {
    Boot();
    Check();
    // Calls the handler directly, which gets round the disabled button. The handler must therefore
    // check the money itself and not rely on the button's state.
    shop->Tiger();  // the button is greyed; the click comes from before the check
    EXPECT_EQ(sounds.addPop, 1);
    EXPECT_EQ(data.totalMoney, 100);
    EXPECT_FALSE(data.skinTiger);
    EXPECT_EQ(shop->BallTypeEnum, BallType::NormalBall);
    EXPECT_EQ(data.BallTypeEnum, BallType::NormalBall);
}

TEST_F(ShopManagerTest, AWatchedAdUnlocksAndEquipsItsSkinWithoutMoneyOrSound) {
    std::vector<std::string> reasons;
    // Replaces the ad stack with one that grants the reward within the request, so the record can
    // be checked right after the click.
    RewardedAds::Install([&reasons](const std::string& reason, std::function<void()> onRewarded) {
        reasons.push_back(reason);
        onRewarded();
    });
    Boot();
    Check();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE((shop->*row.rewarded)->GetComponent<engine::Button>()->Click());
        EXPECT_EQ(reasons.back(), row.reason);
        EXPECT_TRUE(data.*row.owned);
        EXPECT_EQ(shop->BallTypeEnum, row.type);
        EXPECT_EQ(data.BallTypeEnum, row.type);
        // The record has changed already; this step is for the label and the ad offer.
        Check();
        EXPECT_EQ(Label(row), "Equipped");
        EXPECT_FALSE(RewardedShown(row));
    }
    EXPECT_EQ(data.totalMoney, 100);
    EXPECT_EQ(sounds.addPop, 0);
}

TEST_F(ShopManagerTest, AnAdRequestWithoutTheAdStackGrantsNothing) {
    Boot();
    // No ad stack is installed in this test, so the reward callback never runs.
    shop->RWSmiley();
    EXPECT_FALSE(data.skinSmiley);
    EXPECT_EQ(shop->BallTypeEnum, BallType::NormalBall);
}

TEST_F(ShopManagerTest, TheExitButtonHidesThePanelByScaleAndItsChecksGoOn) {
    Boot();
    EXPECT_TRUE(shop->ButtonExit->Click());
    // Zero scale hides the panel while its object stays active, which is why the checks below
    // still update the button.
    EXPECT_EQ(shop->transform().localScale, (engine::Vector3{0, 0, 0}));
    data.totalMoney = shop->CostWatermelon;
    Check();
    EXPECT_TRUE(Interactable(kRows[0]));
    // The money now covers the price, but the label keeps showing it until the skin is bought.
    EXPECT_EQ(Label(kRows[0]), "2.5k");
}

TEST_F(ShopManagerTest, TheShopHintShowsUntilTheShopHasBeenOpened) {
    ShopButton& button = Add<ShopButton>("ShopButton");
    button.tutorialClick = rt.CreateObject("ShopHint");
    // Hidden first, so that its being shown afterwards must come from the ShopButton.
    button.tutorialClick->SetActive(false);
    StepFrames(1);
    EXPECT_TRUE(button.tutorialClick->activeSelf());
    // Writes the stored flag directly in place of opening the shop; the hint must notice it at a
    // later check.
    PlayerPrefsPro::SetInt("ShopButtonClicked", 1);
    Check();
    EXPECT_FALSE(button.tutorialClick->activeSelf());
}

}  // namespace
}  // namespace Tamber
