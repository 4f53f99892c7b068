/*
 * Checks the panel that sells the next floor and carries the up and down arrows. The constructor
 * wires the panel to stand-alone buttons and texts and boots the scene; the tests then change
 * money, owned floors or busy flags and call Refresh before reading the controls. Buying goes
 * through BuyNextFloor, either directly or by a button click, and changes the money and the owned
 * floor count at once, while the controls follow on the next refresh.
 */
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>

#include "game/state/EventManager.h"
#include "game/floors/FloorUp.h"
#include "game/state/GameManager.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

// Listens from construction to destruction, so a spy made inside a loop starts its counts again
// for each case. The destructor must unregister the handler because it points at this object.
struct SoundSpy {
    SoundSpy() { EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &SoundSpy::OnPlaySound)); }
    ~SoundSpy() {
        EventManager::RemoveHandler(GameEvent::OnPlaySound, Handler1(this, &SoundSpy::OnPlaySound));
    }
    void OnPlaySound(const EventArg& name) { sounds[std::any_cast<std::string>(name)]++; }
    std::map<std::string, int> sounds;
};

class FloorUpTest : public testing::GameFixture {
protected:
    FloorUpTest() {
        // Floor n + 1 costs 1000 × (n + 1) when n floors are owned.
        data.CostNewFloor.assign(22, 0);
        // Entry i holds 1000 * (i + 1), so with one floor owned the next costs entry 1, which is
        // 2000 and reads "$2.0k".
        for (size_t i = 0; i < data.CostNewFloor.size(); i++)
            data.CostNewFloor[i] = 1000.0f * static_cast<float>(i + 1);
        panel = &Add<FloorUp>("FloorUp");
        upArrow = &panel->gameObject().AddComponent<engine::Button>();
        downArrow = &Add<engine::Button>("FloorDownButton");
        upImage = &Add<engine::Button>("UpImage");
        buy = &Add<engine::Button>("BuyButtonElement");
        panel->FloorDownButton = downArrow->gameObject();
        panel->UpImage = upImage->gameObject();
        panel->BuyButton = rt.CreateObject("BuyButton");
        panel->TutorialClick = rt.CreateObject("TutorialClick");
        panel->CostText = Add<engine::Text>("CostText");
        panel->BuyButtonElements.push_back(buy);
        Boot();
    }
    // Price of the next floor, found by using the number of owned floors as the index. It must not
    // be called when that number reaches the length of the list.
    float Price() const { return data.CostNewFloor[static_cast<size_t>(data.FloorIndex)]; }
    // The panel updates its controls at intervals, not at the moment data changes. Waiting 0.1 s
    // plus one frame covers a full interval.
    void Refresh() { StepSeconds(0.1 + kDt); }

    FloorUp* panel = nullptr;
    engine::Button* upArrow = nullptr;
    engine::Button* downArrow = nullptr;
    engine::Button* upImage = nullptr;
    engine::Button* buy = nullptr;
};

TEST_F(FloorUpTest, FreshGameOffersTheSecondFloorAndGreysTheUpArrow) {
    Refresh();
    EXPECT_TRUE(panel->BuyButton->activeSelf());
    EXPECT_FALSE(upArrow->interactable);
    EXPECT_FALSE(upImage->interactable);
    EXPECT_TRUE(downArrow->interactable);  // kept as the scene left it
    EXPECT_EQ(panel->CostText->text, "$2.0k");
    EXPECT_FALSE(buy->interactable);
    EXPECT_FALSE(panel->TutorialClick->activeSelf());
}

TEST_F(FloorUpTest, OnlyMoneyAboveThePriceBuysTheNextFloor) {
    struct Case {
        float extra;
        bool offered;  // buy buttons usable and hint shown
        bool bought;
    };
    // With a price of 2000, 1999 offers nothing, 2000 enables the button but buys nothing, and
    // 2001 buys and leaves 1. The purchase has to come last, because it sets BuyNewFloor and ends
    // the hint for later cases.
    for (Case c : {Case{-1, false, false}, Case{0, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.extra);
        data.FloorIndex = 1;
        data.TotalMoney(Price() + c.extra);
        float before = data.TotalMoney();
        Refresh();
        EXPECT_EQ(buy->interactable, c.offered);
        EXPECT_EQ(panel->TutorialClick->activeSelf(), c.offered);

        SoundSpy spy;
        panel->BuyNextFloor();
        EXPECT_EQ(data.FloorIndex, c.bought ? 2 : 1);
        EXPECT_FLOAT_EQ(data.TotalMoney(), c.bought ? 1.0f : before);
        EXPECT_EQ(spy.sounds["AddPop"], c.bought ? 1 : 0);
        EXPECT_EQ(PlayerPrefsPro::GetInt("BuyNewFloor"), c.bought ? 1 : 0);
    }
}

TEST_F(FloorUpTest, AfterBuyingTheArrowsWaitForMergesAndMoves) {
    // Paying 2000 leaves 3000, and the label moves on to entry 2 of the price list, "$3.0k".
    data.TotalMoney(5000);
    Refresh();
    EXPECT_TRUE(buy->Click());
    Refresh();
    EXPECT_EQ(data.FloorIndex, 2);
    EXPECT_FALSE(panel->BuyButton->activeSelf());
    EXPECT_TRUE(upArrow->interactable);
    EXPECT_TRUE(upImage->interactable);
    EXPECT_TRUE(downArrow->interactable);
    EXPECT_EQ(panel->CostText->text, "$3.0k");
    // The hint is gone for good once a floor was bought, affordable or not.
    data.TotalMoney(1e6f);
    Refresh();
    EXPECT_FALSE(panel->TutorialClick->activeSelf());

    // Clears one flag at a time and restores it before the next, so either one alone is shown to
    // grey out both arrows.
    for (bool* busy : {&manager->_isAvailableToMerge, &manager->_isFloorReady}) {
        *busy = false;
        Refresh();
        EXPECT_FALSE(upArrow->interactable);
        EXPECT_FALSE(upImage->interactable);
        EXPECT_FALSE(downArrow->interactable);
        *busy = true;
    }
}

TEST_F(FloorUpTest, NothingIsSoldBeyondTheTopFloorOrTheEndOfThePriceList) {
    struct Case {
        int owned;
        size_t prices;
    };
    // The first case stops at floor 20 although prices remain. In the second the list has entries
    // 0 to 4, so owning five floors points just past its end.
    for (Case c : {Case{20, 22}, Case{5, 5}}) {
        SCOPED_TRACE(c.owned);
        data.CostNewFloor.resize(c.prices, 1000);
        data.FloorIndex = c.owned;
        data.FloorCount = c.owned;
        data.TotalMoney(1e9f);
        Refresh();
        EXPECT_FALSE(panel->BuyButton->activeSelf());
        EXPECT_FALSE(buy->interactable);
        EXPECT_FALSE(panel->TutorialClick->activeSelf());
        EXPECT_EQ(panel->CostText->text, FloorUp::kSoldOutText);
        EXPECT_FALSE(upArrow->interactable);

        // Calling the purchase directly shows that it checks the limits itself and does not rely
        // on the button being hidden.
        panel->BuyNextFloor();  // a click that reached the hidden panel anyway
        EXPECT_EQ(data.FloorIndex, c.owned);
        EXPECT_FLOAT_EQ(data.TotalMoney(), 1e9f);
    }
}

}  // namespace
}  // namespace Tamber
