/*
 * Exercises the upgrade panel from both sides: what it shows for a given record, and what its
 * handlers do to that record. The fixture builds each widget as a plain object and registers a spy
 * for the events the panel sends. Most tests write to the record, the manager's flags or the
 * preferences, call Refresh() to let the timed checks run, and read the widgets. Clicks go either
 * through a button, which refuses while not interactable, or straight to a handler, as a late
 * click would. The bonus tests add a real meter and countdown.
 */
#include "game/interface/UIManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/JsonRecord.h"
#include "engine/Ui.h"
#include "game/bonus/Bonus.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"
#include "game/interface/RewardedAds.h"
#include "game/bonus/Timer.h"
#include "platform/scripted/ScriptedVibration.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

/// Counts the game events the panel broadcasts.
struct EventSpy {
    int sounds = 0;
    int addJuggle = 0;
    int merge = 0;
    int kickStyle = 0;
    int floorUp = 0;
    int floorDown = 0;
    // The comparison adds 1 or 0, so clips other than AddPop are not counted. The argument must
    // hold a std::string, or any_cast throws.
    void OnSound(const EventArg& clip) { sounds += std::any_cast<std::string>(clip) == "AddPop"; }
    void OnAddJuggle() { addJuggle++; }
    void OnMerge() { merge++; }
    void OnKickStyle() { kickStyle++; }
    void OnFloorUp() { floorUp++; }
    void OnFloorDown() { floorDown++; }
    // Zero means that none of the counted events was sent, which is how the tests show that a
    // refused click had no effect outside the record.
    int Total() const { return sounds + addJuggle + merge + kickStyle + floorUp + floorDown; }
};

/// The game scene with an upgrade panel whose widgets are plain objects, as the scene builds them.
class UIManagerTest : public testing::GameFixture {
protected:
    UIManagerTest() {
        vibration = std::make_shared<platform::ScriptedVibration>();
        rt.SetService<platform::Vibration>(vibration);
        // The panel starts without money, so each test states the amount it depends on.
        data.totalMoney = 0;
        ui = &Add<UIManager>("UI");
        ui->TapHand = Object("TapHand");
        ui->StyleSlot = Object("StyleSlot");
        ui->TutHandAddJuggle = Object("TutHandAddJuggle");
        ui->TutHandMerge = Object("TutHandMerge");
        ui->TutHandAddStyle = Object("TutHandAddStyle");
        ui->TutHandHeadKick = Object("TutHandHeadKick");
        // The rewarded buttons are held as objects, since the panel shows and hides them whole;
        // their Button component is looked up when a test clicks one. The priced buttons are held
        // as components, for their interactable flag.
        ui->RWAddJuggleButton = ButtonObject("RWAddJuggle");
        ui->RWMergeButton = ButtonObject("RWMerge");
        ui->RWIncomeButton = ButtonObject("RWIncome");
        ui->ButtonAddJuggle = Button("AddJuggle");
        ui->ButtonMerge = Button("Merge");
        ui->ButtonAddKickStyle = Button("AddKickStyle");
        ui->ButtonIncome = Button("Income");
        ui->ButBonus = Button("Bonus");
        ui->AddJuggleText = Text("AddJuggleText");
        ui->MergeText = Text("MergeText");
        ui->AddKickStyleText = Text("AddKickStyleText");
        ui->IncomeText = Text("IncomeText");
        ui->EarnPerSecText = Text("EarnPerSecText");
        ui->TotalMoneyText = Text("TotalMoneyText");
        ui->SpeedSlider = &rt.CreateObject("Speed").AddComponent<engine::Image>();
        ui->SpeedSlider->fillAmount = 0;
        ui->Shop = Object("Shop");
        ui->ShopButton = ButtonObject("ShopButton");
        ui->SkyscraperImage = Object("SkyscraperImage");
        ui->BonusTimer = Object("BonusTimer");
        ui->Main = Object("Main");
        // The handlers point at the spy member, so it has to keep its address while events can
        // still be sent. Copies of the spy, as the floor button test makes, are plain snapshots
        // and receive nothing.
        EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(&spy, &EventSpy::OnSound));
        EventManager::AddHandler(GameEvent::OnAddJuggle, Handler0(&spy, &EventSpy::OnAddJuggle));
        EventManager::AddHandler(GameEvent::OnMergeJuggle, Handler0(&spy, &EventSpy::OnMerge));
        EventManager::AddHandler(GameEvent::OnAddKickStyle, Handler0(&spy, &EventSpy::OnKickStyle));
        EventManager::AddHandler(GameEvent::OnFloorUp, Handler0(&spy, &EventSpy::OnFloorUp));
        EventManager::AddHandler(GameEvent::OnFloorDown, Handler0(&spy, &EventSpy::OnFloorDown));
    }

    engine::GameObject& Object(const std::string& name) { return rt.CreateObject(name); }
    engine::GameObject& ButtonObject(const std::string& name) {
        engine::GameObject& obj = rt.CreateObject(name);
        obj.AddComponent<engine::Button>();
        return obj;
    }
    engine::Button* Button(const std::string& name) { return &rt.CreateObject(name).AddComponent<engine::Button>(); }
    engine::Text* Text(const std::string& name) { return &rt.CreateObject(name).AddComponent<engine::Text>(); }

    /// Appends `count` jugglers of `level` to the roster.
    void AddJuggles(int count, JuggleType level = JuggleType::FirstLevel) {
        // Each juggler gets its level right after it is created, before any frame runs and before
        // the roster can see it.
        for (int i = 0; i < count; i++) {
            engine::GameObject& obj = rt.Instantiate("JugglePrefab", {}, engine::Quaternion::Identity());
            obj.GetComponent<JuggleController>()->juggleType = level;
            manager->AllJuggles.emplace_back(obj);
        }
    }
    /// Runs the 0.05 s checks once more.
    void Refresh() { StepFrames(4); }
    // Counts over the whole test, so callers compare running totals or take a difference. Other
    // kinds of vibration in the log are passed over.
    int Pops() const {
        int n = 0;
        for (const auto& call : vibration->calls) n += call == "VibratePop";
        return n;
    }
    // The panel hides widgets in two ways. Some objects are switched off; others stay active and
    // are merely scaled away, so their activeSelf() would say nothing and the scale has to be read
    // instead.
    static bool Shown(const engine::Ref<engine::GameObject>& obj) { return obj->activeSelf(); }
    static bool ScaleShown(const engine::Ref<engine::GameObject>& obj) { return obj->transform().localScale.x == 1; }

    std::shared_ptr<platform::ScriptedVibration> vibration;
    UIManager* ui = nullptr;
    EventSpy spy;
};

TEST_F(UIManagerTest, LabelsShowTruncatedMoneyAndDollarPrices) {
    // Cents are cut off, not rounded: rounding 999.9 up would give 1000 and so 1.0k.
    data.totalMoney = 999.9f;
    data.floors[1].CostAddJuggle = {3, 13};
    // Prices of added jugglers belong to a floor, here floor 1, and the index picks the second
    // entry, 13.
    data.floors[1].AddJuggleIndex = 1;
    data.CostMerge = {2500};
    data.CostIncome = {50, 1500000};
    data.IncomeIndex = 7;  // past the list: the last price repeats
    data.CostAddKickStyle = {400};
    // This index is past a list of one price as well, and the label again falls back on the last.
    data.AddKickStyleIndex = 3;
    // Four frames of 1/60 s make 0.067 s, enough for one round of the 0.05 s checks.
    Refresh();
    EXPECT_EQ(ui->TotalMoneyText->text, "999");
    EXPECT_EQ(ui->AddJuggleText->text, "$13");
    EXPECT_EQ(ui->MergeText->text, "$2.5k");
    EXPECT_EQ(ui->IncomeText->text, "$1.5M");
    EXPECT_EQ(ui->AddKickStyleText->text, "$400");
}

TEST_F(UIManagerTest, LabelsFollowEveryChangeOfTheirAmountAndPutRightAForeignText) {
    data.totalMoney = 999.1f;
    data.CostMerge = {2500, 2600};
    data.styleIndex = 4;
    Refresh();
    // From 999.1 to 999.9 the shown number stays the same; the step to 1000.5 then has to change
    // it.
    data.totalMoney = 999.9f;
    Refresh();
    EXPECT_EQ(ui->TotalMoneyText->text, "999");
    data.totalMoney = 1000.5f;
    data.MergeIndex = 1;
    data.styleIndex = 3;
    data.CostAddKickStyle = {400};
    Refresh();
    EXPECT_EQ(ui->TotalMoneyText->text, "1.0k");
    EXPECT_EQ(ui->MergeText->text, "$2.6k");
    EXPECT_EQ(ui->AddKickStyleText->text, "$400") << "from MAX back to a price";
    // The amount has not changed here, so a label rewritten only on a new amount would keep the
    // foreign text.
    ui->MergeText->text = "edited";
    Refresh();
    EXPECT_EQ(ui->MergeText->text, "$2.6k");
}

TEST_F(UIManagerTest, RosterCeilingShowsMaxAndRefusesTheAdd) {
    // Without this preference the rewarded buttons stay hidden, and the checks on
    // RWAddJuggleButton would say nothing about the ceiling.
    PlayerPrefsPro::SetInt("TutHand2Done", 1);
    // The ceiling is 24 jugglers: 23 leave room for one more, and the next one added fills the
    // roster.
    AddJuggles(23);
    Refresh();
    EXPECT_NE(ui->AddJuggleText->text, "MAX");
    EXPECT_TRUE(Shown(ui->RWAddJuggleButton)) << "money 0 below the price with room left";

    AddJuggles(1);
    // Plenty of money rules out the price as the reason for the disabled button. With no money the
    // rewarded button would normally show, so there it is the full roster that hides it.
    data.totalMoney = 1e6f;
    Refresh();
    EXPECT_EQ(ui->AddJuggleText->text, "MAX");
    EXPECT_FALSE(ui->ButtonAddJuggle->interactable);
    data.totalMoney = 0;
    Refresh();
    EXPECT_FALSE(Shown(ui->RWAddJuggleButton));

    data.totalMoney = 1e6f;
    int32_t index = data.floors[1].AddJuggleIndex;
    // Called directly, past the disabled button: the handler has to check the ceiling itself and
    // leave money, price index and counter as they were.
    ui->AddJugglerButton();
    EXPECT_EQ(data.totalMoney, 1e6f);
    EXPECT_EQ(data.floors[1].AddJuggleIndex, index);
    EXPECT_EQ(data.AddedJuggleCounter, 0);
    EXPECT_EQ(spy.Total(), 0);
}

TEST_F(UIManagerTest, FourthKickStyleShowsMaxWhateverTheMoney) {
    data.styleIndex = 4;
    // Money is plentiful, so it is the style count of 4 that ends the sale.
    data.AddKickStyleIndex = 3;
    data.totalMoney = 1e9f;
    Refresh();
    EXPECT_EQ(ui->AddKickStyleText->text, "MAX");
    EXPECT_FALSE(ui->ButtonAddKickStyle->interactable);
}

TEST_F(UIManagerTest, StaleClicksNeverTakeMoney) {
    struct Case {
        const char* name;
        std::function<void(GameData&, GameManager&)> setUp;
        // A pointer to the handler lets the table call it without the button, so what is tested is
        // the handler's own check and not the interactable flag.
        void (UIManager::*handler)();
    };
    auto rich = [](GameData& d, GameManager&) { d.totalMoney = 1e6f; };
    // The short amounts stand one below the price: 2 where a juggler costs 3, 99 where a merge
    // costs 100, 399 where a style costs 400. The other cases have money enough and fail for the
    // reason in their name.
    const Case cases[] = {
        {"add, too little money", [](GameData& d, GameManager&) { d.totalMoney = 2; }, &UIManager::AddJugglerButton},
        {"merge, nothing to merge", rich, &UIManager::MergeButton},
        {"merge, one running",
         [](GameData& d, GameManager& m) {
             d.totalMoney = 1e6f;
             // A merge is possible and affordable here, so the one already running is the sole
             // reason to refuse.
             m._canMerge = true;
             m._isAvailableToMerge = false;
         },
         &UIManager::MergeButton},
        {"merge, too little money",
         [](GameData& d, GameManager& m) {
             d.totalMoney = 99;
             m._canMerge = true;
         },
         &UIManager::MergeButton},
        {"kick style, fourth unlocked",
         [](GameData& d, GameManager&) {
             d.totalMoney = 1e9f;
             d.styleIndex = 4;
             d.AddKickStyleIndex = 3;
         },
         &UIManager::AddKickStyle},
        {"kick style, price list used up",
         [](GameData& d, GameManager&) {
             d.totalMoney = 1e9f;
             d.styleIndex = 2;
             // The index is one past the last price while the style count still leaves room. The
             // label would repeat the last price in this state, but the handler must not sell at
             // it.
             d.AddKickStyleIndex = static_cast<int32_t>(d.CostAddKickStyle.size());
         },
         &UIManager::AddKickStyle},
        {"kick style, too little money", [](GameData& d, GameManager&) { d.totalMoney = 399; }, &UIManager::AddKickStyle},
        {"income, too little money", [](GameData& d, GameManager&) { d.totalMoney = 49; }, &UIManager::IncomeButton},
    };
    Refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData before = data;
        c.setUp(data, *manager);
        float money = data.totalMoney;
        // Taken after the set-up, so any difference found later was made by the handler.
        GameData expected = data;
        UIManager* panel = ui;  // g++ 12 with UBSan miscompiles a member-pointer call on a member
        (panel->*c.handler)();
        EXPECT_EQ(data.totalMoney, money);
        // Comparing the whole record as JSON also catches a changed index or counter that no
        // single check names.
        EXPECT_EQ(engine::json::ToJson(data), engine::json::ToJson(expected));
        EXPECT_EQ(spy.Total(), 0);
        data = before;
        // These flags belong to the manager, not to the record, so restoring the record does not
        // reset them for the next case.
        manager->_canMerge = false;
        manager->_isAvailableToMerge = true;
    }
}

TEST_F(UIManagerTest, ClickedUpgradesPayOnceAndAdvance) {
    data.CostIncome = {50, 120};
    // Exactly the sum of both prices: the first click pays 50, the second 120, and nothing is left
    // for a third.
    data.totalMoney = 50 + 120;
    Refresh();
    // The refresh before it is what made the button interactable; Click() returns false on a
    // button that is not.
    ASSERT_TRUE(ui->ButtonIncome->Click());
    ui->ButtonIncome->Click();  // a quick second click, before the state refreshes
    EXPECT_EQ(data.totalMoney, 0);
    EXPECT_EQ(data.IncomeIndex, 1) << "the index stops at the last price, which repeats";
    // The button still looks as it did at the last refresh, so the handler has to notice the empty
    // purse.
    ui->ButtonIncome->Click();  // money now short
    EXPECT_EQ(data.IncomeIndex, 1);
    EXPECT_EQ(spy.sounds, 2);
    EXPECT_EQ(Pops(), 2);

    data.totalMoney = 3;
    Refresh();
    ASSERT_TRUE(ui->ButtonAddJuggle->Click());
    EXPECT_EQ(data.totalMoney, 0);
    EXPECT_EQ(data.floors[1].AddJuggleIndex, 1);
    EXPECT_EQ(data.AddedJuggleCounter, 1);
    EXPECT_EQ(spy.addJuggle, 1);
    // The first purchase of each kind also marks its tutorial step as done; the later steps below
    // do the same for hands 2 and 3.
    EXPECT_EQ(PlayerPrefsPro::GetInt("TutHand1Done"), 1);
    EXPECT_EQ(Pops(), 2) << "adding a juggler has no haptic";

    data.totalMoney = 100;
    manager->_canMerge = true;
    Refresh();
    ASSERT_TRUE(ui->ButtonMerge->Click());
    EXPECT_EQ(data.totalMoney, 0);
    // The click itself marks the merge as running, and it stays so here because nothing in this
    // test finishes it.
    EXPECT_FALSE(manager->_isAvailableToMerge);
    EXPECT_EQ(data.MergeIndex, 1);
    EXPECT_EQ(spy.merge, 1);
    EXPECT_EQ(PlayerPrefsPro::GetInt("TutHand2Done"), 1);
    // Money is gone and a merge is running, so a repeated call must not send a second merge event.
    ui->MergeButton();  // the merge is running
    EXPECT_EQ(spy.merge, 1);

    data.totalMoney = 400;
    Refresh();
    ASSERT_TRUE(ui->ButtonAddKickStyle->Click());
    EXPECT_EQ(data.totalMoney, 0);
    EXPECT_EQ(data.styleIndex, 2);
    EXPECT_EQ(data.AddKickStyleIndex, 1);
    EXPECT_EQ(spy.kickStyle, 1);
    EXPECT_EQ(PlayerPrefsPro::GetInt("TutHand3Done"), 1);
    // Two income upgrades, one merge and one kick style make four; the juggler added none.
    EXPECT_EQ(Pops(), 4);
}

TEST_F(UIManagerTest, RewardedButtonsWaitForTheFirstMerge) {
    // With a merge possible, the missing tutorial step is what keeps the merge button hidden.
    manager->_canMerge = true;
    // Without money the buttons would be wanted and with plenty they would not; before the first
    // merge they stay hidden in both cases.
    for (float money : {0.0f, 1e9f}) {
        data.totalMoney = money;
        Refresh();
        EXPECT_FALSE(Shown(ui->RWAddJuggleButton)) << money;
        EXPECT_FALSE(Shown(ui->RWMergeButton)) << money;
        EXPECT_FALSE(Shown(ui->RWIncomeButton)) << money;
    }
    PlayerPrefsPro::SetInt("TutHand2Done", 1);
    data.totalMoney = 0;
    Refresh();
    EXPECT_TRUE(Shown(ui->RWAddJuggleButton));
    EXPECT_TRUE(Shown(ui->RWMergeButton));
    EXPECT_TRUE(Shown(ui->RWIncomeButton));
    data.totalMoney = 1e9f;
    Refresh();
    EXPECT_FALSE(Shown(ui->RWAddJuggleButton)) << "only what the player cannot afford";
    EXPECT_FALSE(Shown(ui->RWMergeButton));
    EXPECT_FALSE(Shown(ui->RWIncomeButton));
}

TEST_F(UIManagerTest, MergeButtonHidesWhileAMergeRuns) {
    manager->_canMerge = true;
    Refresh();
    EXPECT_TRUE(ui->ButtonMerge->gameObject().activeSelf());
    // Whether a merge is possible stays true throughout, so the button's visibility follows the
    // running merge alone.
    manager->_isAvailableToMerge = false;
    Refresh();
    EXPECT_FALSE(ui->ButtonMerge->gameObject().activeSelf());
    manager->_isAvailableToMerge = true;
    Refresh();
    EXPECT_TRUE(ui->ButtonMerge->gameObject().activeSelf());
}

TEST_F(UIManagerTest, RewardedGrantsComeOnlyFromAnInstalledAdStack) {
    PlayerPrefsPro::SetInt("TutHand2Done", 1);
    Refresh();
    // The click is accepted by the button, but with no ad stack to show an ad there is no reward
    // and the record stays as it was.
    ASSERT_TRUE(ui->RWIncomeButton->GetComponent<engine::Button>()->Click());  // no ad stack: dropped
    EXPECT_EQ(data.IncomeIndex, 0);
    EXPECT_EQ(spy.Total(), 0);

    std::vector<std::string> reasons;
    std::function<void()> pending;
    // Stands in for an ad stack. It keeps the reward callback instead of calling it, so the test
    // decides when an ad has been watched to its end.
    RewardedAds::Install([&](const std::string& reason, std::function<void()> onRewarded) {
        reasons.push_back(reason);
        pending = std::move(onRewarded);
    });
    ui->RWAddJuggle();
    pending();
    ui->RWMerge();
    pending();
    ui->RWIncome();
    pending();
    EXPECT_EQ(reasons, (std::vector<std::string>{"juggle_rw", "merge_rw", "income_rw"}));
    // Each upgrade advances as a bought one would, with its event and its sound, yet costs
    // nothing: the money was 0 from the start.
    EXPECT_EQ(data.totalMoney, 0);
    EXPECT_EQ(data.floors[1].AddJuggleIndex, 1);
    EXPECT_EQ(data.AddedJuggleCounter, 1);
    EXPECT_EQ(data.MergeIndex, 1);
    EXPECT_FALSE(manager->_isAvailableToMerge);
    EXPECT_EQ(data.IncomeIndex, 1);
    EXPECT_EQ(spy.addJuggle, 1);
    EXPECT_EQ(spy.merge, 1);
    EXPECT_EQ(spy.sounds, 3);

    // An ad that ends after the panel is gone grants nothing.
    ui->RWIncome();
    // Destroying only marks the panel; the frame that follows removes it. The callback is called
    // after that, when it no longer has a panel to reach.
    rt.Destroy(ui->gameObject());
    StepFrames(1);
    pending();
    EXPECT_EQ(data.IncomeIndex, 1);
}

TEST_F(UIManagerTest, SpeedMeterDecaysAndTapHintReturns) {
    Boot();
    data.ballSpeed = 1.7f;
    ui->SpeedSlider->fillAmount = 1;
    ui->TapCooldown = 4;
    StepSeconds(1);
    // The boost falls by a third each second, so the full 0.7 lasts 0.7 * 3 = 2.1 s.
    EXPECT_NEAR(data.ballSpeed, 1.7f - 1.0f / 3, 1e-3);
    // The slider maps speeds 1 to 1.7 onto 0 to 1: about 1.367 after one second gives 0.52. The
    // tolerance allows the slider to trail behind the speed.
    EXPECT_NEAR(ui->SpeedSlider->fillAmount, (data.ballSpeed - 1) / 0.7f, 0.04);
    EXPECT_FALSE(Shown(ui->TapHand));
    StepSeconds(1.2);
    EXPECT_EQ(data.ballSpeed, 1.0f) << "full boost gone after 2.1 s";
    StepSeconds(1.7);
    EXPECT_LT(ui->SpeedSlider->fillAmount, 0.001f);
    EXPECT_FALSE(Shown(ui->TapHand)) << "3.9 s after the tap";
    // Brings the total to 4.05 s, just past the 4 s cooldown set above.
    StepSeconds(0.15);
    EXPECT_TRUE(Shown(ui->TapHand));
}

TEST_F(UIManagerTest, FloorButtonsRefuseWhatTheArrowsWouldNot) {
    struct Case {
        const char* name;
        // The first is the current floor and the second the highest one owned. Each row sets these
        // and both flags afresh, so the rows do not depend on their order.
        int32_t floor, owned;
        bool floorReady, mergeFree;
        void (UIManager::*handler)();
        int32_t floorAfter;
    };
    const Case cases[] = {
        {"up on the top floor", 20, 20, true, true, &UIManager::FloorUpButton, 20},
        {"up on the highest floor owned", 3, 3, true, true, &UIManager::FloorUpButton, 3},
        {"up during a move", 2, 5, false, true, &UIManager::FloorUpButton, 2},
        {"up during a merge", 2, 5, true, false, &UIManager::FloorUpButton, 2},
        {"down on the ground floor", 1, 5, true, true, &UIManager::FloorDownButton, 1},
        {"down during a move", 3, 5, false, true, &UIManager::FloorDownButton, 3},
        {"up", 2, 5, true, true, &UIManager::FloorUpButton, 3},
        {"down", 3, 5, true, true, &UIManager::FloorDownButton, 2},
    };
    StepFrames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.FloorCount = c.floor;
        data.FloorIndex = c.owned;
        manager->_isFloorReady = c.floorReady;
        manager->_isAvailableToMerge = c.mergeFree;
        // The spy counts on across rows, so each row is judged by the difference from this
        // snapshot.
        EventSpy before = spy;
        int pops = Pops();
        UIManager* panel = ui;
        (panel->*c.handler)();
        bool moved = c.floorAfter != c.floor;
        EXPECT_EQ(data.FloorCount, c.floorAfter);
        // The bool counts as 1 or 0, so a refused click must send nothing and a move exactly one
        // event, in its own direction.
        EXPECT_EQ(spy.floorUp - before.floorUp, moved && c.floorAfter > c.floor);
        EXPECT_EQ(spy.floorDown - before.floorDown, moved && c.floorAfter < c.floor);
        EXPECT_EQ(Pops() - pops, moved ? 1 : 0);
        if (moved) {
            // The spawn point has moved by the time the handler returns: up from floor 2 to 3 puts
            // it 2 floor heights above the ground.
            EXPECT_FLOAT_EQ(manager->SpawnPoint->transform().position().y,
                            static_cast<float>(c.floorAfter - 1) * GameManager::kFloorHeight);
        }
    }
    // The test never sets this preference itself; it was written by the clicks above.
    EXPECT_EQ(PlayerPrefsPro::GetInt("SkyscraperAvailable"), 1);
}

TEST_F(UIManagerTest, EarningsDisplayFollowsTheSpeedMeter) {
    // One juggler of each of the first two levels earns 1.5 + 2.0 = 3.50. A full speed meter
    // doubles that to 7.00.
    data.BallEarnAmounts = {1.5f, 2.0f, 9, 27, 81};
    AddJuggles(1, JuggleType::FirstLevel);
    AddJuggles(1, JuggleType::SecondLevel);
    Boot();
    StepSeconds(0.6);
    EXPECT_EQ(ui->EarnPerSecText->text, "3.50/s");
    ui->SpeedSlider->fillAmount = 1;
    // Called directly, with no frame in between, so the meter cannot sink below the 1 just set.
    ui->EarnPerSecTextUpdate();
    EXPECT_EQ(ui->EarnPerSecText->text, "7.00/s");
}

TEST_F(UIManagerTest, TutorialHandsAndUnlockedWidgets) {
    // Enough for a juggler at 3 but not for a merge at 100, so just the first hand shows.
    data.totalMoney = 3;
    manager->_canMerge = true;
    manager->_isAvailableToMerge = false;  // a running merge does not hide the merge hand
    Refresh();
    EXPECT_TRUE(Shown(ui->TutHandAddJuggle));
    EXPECT_FALSE(Shown(ui->TutHandMerge)) << "merge price 100 not reached";
    EXPECT_FALSE(Shown(ui->StyleSlot));
    EXPECT_FALSE(Shown(ui->TutHandHeadKick));
    EXPECT_FALSE(ScaleShown(ui->ShopButton));
    EXPECT_FALSE(ScaleShown(ui->SkyscraperImage));

    // Now both the merge at 100 and the style at 400 are within reach, and the first step is
    // marked as done, which retires its hand.
    data.totalMoney = 500;
    PlayerPrefsPro::SetInt("TutHand1Done", 1);
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    PlayerPrefsPro::SetInt("ShopAvailable", 1);
    PlayerPrefsPro::SetInt("SkyscraperAvailable", 1);
    StepSeconds(0.25);
    EXPECT_FALSE(Shown(ui->TutHandAddJuggle));
    EXPECT_TRUE(Shown(ui->TutHandMerge));
    EXPECT_TRUE(Shown(ui->StyleSlot));
    EXPECT_TRUE(Shown(ui->TutHandAddStyle));
    EXPECT_TRUE(Shown(ui->TutHandHeadKick));
    EXPECT_TRUE(ScaleShown(ui->ShopButton));
    EXPECT_TRUE(ScaleShown(ui->SkyscraperImage));

    ui->ShopButton->GetComponent<engine::Button>()->Click();
    // The shop opens by its scale, and the click is remembered in the preferences as well.
    EXPECT_TRUE(ScaleShown(ui->Shop));
    EXPECT_EQ(PlayerPrefsPro::GetInt("ShopButtonClicked"), 1);
    EXPECT_EQ(spy.sounds, 1);
}

TEST_F(UIManagerTest, BonusSwapsTheDisplayForTheCountdown) {
    engine::Image& meter = rt.CreateObject("BonusFill").AddComponent<engine::Image>();
    ui->ButBonus->gameObject().AddComponent<Bonus>().FillImage = meter;
    engine::GameObject& timer = *ui->BonusTimer;
    timer.AddComponent<Timer>();
    engine::Text& count = timer.AddComponent<engine::Text>();
    // The countdown object starts switched off, as in normal play; the panel has to switch it on
    // before it can count.
    timer.SetActive(false);
    data.BonusFillAmount = 1;
    AddJuggles(1);
    // The frames let the full meter make the button interactable; without them the click would be
    // refused.
    StepFrames(2);
    ASSERT_TRUE(ui->ButBonus->Click());

    // No frame runs between the click and these checks, so the whole switch happens inside the
    // click: state, emptied meter, hidden panel, countdown and doubled earnings.
    EXPECT_EQ(manager->gameStateEnum, GameState::BonusState);
    EXPECT_EQ(meter.fillAmount, 0);
    EXPECT_FALSE(ScaleShown(ui->Main));
    EXPECT_FALSE(ui->ButBonus->gameObject().activeSelf());
    EXPECT_TRUE(Shown(ui->BonusTimer));
    EXPECT_EQ(count.text, "20");
    EXPECT_EQ(PlayerPrefsPro::GetInt("BonusOpened"), 1);
    EXPECT_FLOAT_EQ(manager->AllJuggles[0]->GetComponent<JuggleController>()->EarnAmount, 2.0f)
        << "earnings doubled at once";

    // The loop below gives up after 21 s, so a bonus that never ended would fail the test instead
    // of hanging it.
    double began = rt.time.time;
    while (manager->gameStateEnum == GameState::BonusState && rt.time.time - began < 21) StepFrames(1);
    EXPECT_NEAR(rt.time.time - began, 20, 1.5 * kDt);
    EXPECT_EQ(manager->gameStateEnum, GameState::NormalState);
    EXPECT_TRUE(ScaleShown(ui->Main));
    EXPECT_TRUE(ui->ButBonus->gameObject().activeSelf());
    EXPECT_FALSE(Shown(ui->BonusTimer));
    // Not compared with exactly 0, because the meter may already have begun to refill.
    EXPECT_LT(meter.fillAmount, 0.001f);
    // The button is back before the meter next runs: a press right then finds it not ready.
    EXPECT_FALSE(ui->ButBonus->interactable);
    EXPECT_FALSE(ui->ButBonus->Click());
    StepFrames(1);
    EXPECT_EQ(manager->gameStateEnum, GameState::NormalState);
    EXPECT_FALSE(ui->ButBonus->interactable);
}

// A click queued before the button hid (a double tap, a host event a frame late) reaches the
// handler during bonus mode: it starts no second bonus and no second countdown.
TEST_F(UIManagerTest, AStaleBonusClickDuringBonusModeStartsNothing) {
    ui->ButBonus->gameObject().AddComponent<Bonus>().FillImage =
        rt.CreateObject("BonusFill").AddComponent<engine::Image>();
    ui->BonusTimer->AddComponent<Timer>();
    ui->BonusTimer->AddComponent<engine::Text>();
    ui->BonusTimer->SetActive(false);
    data.BonusFillAmount = 1;
    StepFrames(2);
    // Counts entries and exits apart: a second entry and a second countdown would show separately.
    struct BonusSpy {
        int entered = 0, left = 0;
        void OnBonus() { entered++; }
        void OnBonusExit() { left++; }
    } bonus;
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(&bonus, &BonusSpy::OnBonus));
    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(&bonus, &BonusSpy::OnBonusExit));

    ASSERT_TRUE(ui->ButBonus->Click());
    StepFrames(30);
    // Half a second into the bonus, and past the hidden button.
    ui->ButtonBonus();  // the stale click
    // Long enough for both outcomes: the proper countdown ends 20 s after the first click, and one
    // restarted by the stale click would end by 20.5 s.
    StepSeconds(25);

    EXPECT_EQ(bonus.entered, 1);
    EXPECT_EQ(bonus.left, 1);
    EXPECT_EQ(manager->gameStateEnum, GameState::NormalState);
}

TEST_F(UIManagerTest, SettingsOpensACopyInsideThePanel) {
    rt.RegisterTemplate("SettingsPanel", [](engine::GameObject& root) {
        root.AddComponent<engine::RectTransform>().anchoredPosition = {0, 40};
    });
    // The panel stands away from the origin, so a copy placed by world position would not end up
    // at its x of 200.
    ui->transform().SetLocalPosition({200, 300, 0});
    StepFrames(1);
    ui->Settings();
    ui->Settings();
    // The panel had no children before, so two calls make two separate copies; the second is the
    // one inspected.
    ASSERT_EQ(ui->gameObject().childCount(), 2);
    engine::GameObject& panel = *ui->gameObject().GetChild(1);
    EXPECT_EQ(panel.name, "SettingsPanel");
    EXPECT_EQ(panel.transform().localPosition.x, 0);
    EXPECT_EQ(panel.transform().position().x, 200) << "placed by its local layout, not at the world origin";
    EXPECT_EQ(panel.GetComponent<engine::RectTransform>()->anchoredPosition.y, 40);
}

}  // namespace
}  // namespace Tamber
