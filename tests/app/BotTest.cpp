/*
 * Plays the game with its scripted players and checks what they press, what they achieve and when
 * they leave. In each frame the bot acts on the runtime first and the game then takes one step of
 * kDt. The onInput hook sees the bot's events as they are queued, so a test can compare each with
 * the screen of that moment, while the final checks read the bot's own counts and the game data.
 * Further tests cover PlayerView, through which labels and widgets are read, and the program's
 * --bot option.
 */
#include "app/Bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/CommandFixture.h"
#include "app/Game.h"
#include "app/StandInServices.h"
#include "app/native/DataFolder.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedReachability.h"
#include "platform/standin/StandInAdMediation.h"
#include "store/PlayerPrefsPro.h"

namespace app {
namespace {

constexpr float kDt = 1.0f / 60.0f;

AssetSource ShippedAssets() { return DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"); }

// The suffixes k, M, B, T, Qa and Qi stand for 1e3 to 1e18 in steps of a thousand. "1e5" and "inf"
// must give nothing although a general number parser would take them. The tolerance is relative,
// so for the amount 0 it is 0 and the match must be exact.
TEST(BotTest, MoneyLabelsReadBackAsAmounts) {
    struct Case {
        const char* label;
        std::optional<double> amount;
    };
    const Case cases[] = {
        {"0", 0},          {"13", 13},           {"$13", 13},        {"999", 999},
        {"$1.5k", 1500},   {"2.3M", 2.3e6},      {"1000.0k", 1e6},   {"1.0B", 1e9},
        {"-4.0B", -4e9},   {"4.2T", 4.2e12},     {"$1.5Qa", 1.5e15}, {"2.0Qi", 2e18},
        {"MAX", {}},       {"Owned", {}},        {"Equipped", {}},   {"", {}},
        {"$", {}},         {"1.5x", {}},         {"1e5", {}},        {"inf", {}},
        {"1.2.3k", {}},    {"$-", {}},           {"k", {}},          {"12.50/s", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<double> amount = PlayerView::ParseMoney(c.label);
        ASSERT_EQ(amount.has_value(), c.amount.has_value());
        if (amount) {
            EXPECT_NEAR(*amount, *c.amount, std::fabs(*c.amount) * 1e-12);
        }
    }
}

TEST(BotTest, AWidgetIsShownOnlyWhenActiveAndNoScaleAboveItIsZero) {
    engine::Runtime runtime;
    engine::GameObject& panel = runtime.CreateObject("Panel");
    engine::GameObject& group = runtime.CreateObject("Group", &panel);
    engine::GameObject& buy = runtime.CreateObject("Buy", &group);
    engine::Button& button = buy.AddComponent<engine::Button>();
    buy.AddComponent<engine::Text>().text = "$2.5k";
    PlayerView view(runtime);
    EXPECT_TRUE(view.Clickable("Buy"));
    EXPECT_EQ(view.Money("Buy"), 2500);

    // A disabled button can still be seen, so Shown and Clickable must differ here. It is enabled
    // again below so that the next checks depend on the scale alone.
    button.interactable = false;
    EXPECT_TRUE(view.Shown("Buy"));
    EXPECT_FALSE(view.Clickable("Buy"));
    button.interactable = true;

    panel.transform().SetLocalScale({0, 0, 0});  // hidden by scale, still active
    EXPECT_TRUE(buy.activeInHierarchy());
    EXPECT_FALSE(view.Shown("Buy"));
    EXPECT_FALSE(view.Clickable("Buy"));
    EXPECT_EQ(view.Label("Buy"), std::nullopt);
    panel.transform().SetLocalScale({1, 1, 1});

    // The group is the parent of the button, so this hides it through the hierarchy while its own
    // active flag stays as it was.
    group.SetActive(false);
    EXPECT_FALSE(view.Shown("Buy"));
    EXPECT_FALSE(view.Shown("Nowhere"));
    EXPECT_FALSE(view.Clickable("Group"));  // no button
}

GameOptions Seeded(uint64_t seed) {
    GameOptions options;
    options.seed = seed;
    return options;
}

/// A fresh game on memory storage with a bot playing it; every event the bot queues is checked
/// against the screen at the moment it is queued, independently of the bot's own view.
class BotGame {
public:
    // The members are built in the order of their declaration: the game needs the storage. The
    // hook captures this, so a BotGame must stay where it was built.
    BotGame(const std::string& botName, uint64_t seed)
        : storage(std::make_shared<platform::MemoryStorage>()),
          game(storage, ShippedAssets(), Seeded(seed)),
          bot(Bot::Make(botName, seed)) {
        bot->onInput = [this](const engine::InputEvent& e) { Check(e); };
    }

    void Play(double seconds) {
        // The frame count is rounded because kDt as a float is slightly more than 1/60: 240 / kDt
        // comes to about 14399.999, which cutting off would turn into 14399 frames and not 14400.
        for (int64_t frame = std::llround(seconds / kDt); frame > 0; frame--) {
            // Acting comes before the step, so that this same step can handle the events just
            // queued.
            bot->Act(game.runtime());
            game.Step(kDt);
        }
    }

    std::shared_ptr<platform::MemoryStorage> storage;
    Game game;
    std::unique_ptr<Bot> bot;
    std::vector<std::string> wrongClicks;  ///< clicks on widgets a player could not press
    // Events other than clicks that are aimed at an existing PlayArea, so a tap counts twice, once
    // for the press and once for the release.
    int pointerEvents = 0;
    // Events other than clicks with another target, or sent while there is no PlayArea; the tests
    // expect none.
    int otherEvents = 0;

private:
    void Check(const engine::InputEvent& e) {
        using Type = engine::InputEvent::Type;
        if (e.type != Type::Click) {
            if (e.target == "PlayArea" && game.runtime().Find("PlayArea")) pointerEvents++;
            else otherEvents++;
            return;
        }
        const engine::GameObject* obj = game.runtime().Find(e.target);
        const engine::Button* button = obj ? obj->GetComponent<engine::Button>() : nullptr;
        engine::Vector3 scale = obj ? obj->transform().lossyScale() : engine::Vector3{};
        // A scale of zero on one axis is enough to make a widget invisible. For an unknown target
        // the scale is a mere default, and the test of obj decides.
        bool onScreen = obj && scale.x != 0 && scale.y != 0 && scale.z != 0;
        if (!button || !onScreen || !button->interactable || !button->isActiveAndEnabled())
            wrongClicks.push_back(e.target + " at " + std::to_string(game.runtime().time.time));
    }
};

// A widget that was never clicked has no entry in the bot's counts, which is read here as 0.
int ClicksOn(const Bot& bot, const std::string& widget) {
    auto it = bot.Clicks().find(widget);
    return it == bot.Clicks().end() ? 0 : it->second;
}

TEST(BotTest, GreedyBuysJugglersAndMergesAndOnlyPressesWhatIsOnScreenAndEnabled) {
    BotGame play("greedy", 7);
    play.Play(240);
    const Tamber::GameData& data = play.game.data();
    // The properties go into the test report, where they show how far the bot came when one of the
    // lower limits below fails.
    RecordProperty("money", std::to_string(data.TotalMoney()));
    RecordProperty("addedJugglers", data.AddedJuggleCounter);
    RecordProperty("mergeIndex", data.MergeIndex);
    RecordProperty("incomeIndex", data.IncomeIndex);
    RecordProperty("styleIndex", data.styleIndex);
    RecordProperty("taps", play.bot->Taps());
    // Compared with an empty list, not tested with empty(), so that a failure prints the clicks at
    // fault.
    EXPECT_EQ(play.wrongClicks, std::vector<std::string>{});
    EXPECT_EQ(play.otherEvents, 0);
    EXPECT_GE(ClicksOn(*play.bot, "ButtonAddJuggle"), 5);
    EXPECT_GE(data.AddedJuggleCounter, 5);
    EXPECT_GE(ClicksOn(*play.bot, "ButtonMerge"), 1);
    EXPECT_GE(data.MergeIndex, 1);
    // About three taps a second, besides the odd swipe.
    EXPECT_GT(play.bot->Taps(), 240 * 2);
    EXPECT_GE(play.bot->Drags(), 1);
}

// A full-screen ad covers every button and the play area: a player cannot press anything then
// (a rewarded offer would be refused as a show over a show, 630; a purchase under a rewarded ad
// let its reward push the roster past its cap).
TEST(BotTest, NothingIsPressedWhileAnAdCoversTheScreen) {
    // Filled in by installServices through the captured reference, so it has to outlive the
    // options and the game.
    std::shared_ptr<platform::StandInAdMediation> ads;
    GameOptions options = Seeded(1);
    options.installServices = [&ads](engine::Runtime& rt) {
        rt.SetService<platform::Reachability>(std::make_shared<platform::ScriptedReachability>());
        StandInChoices choices;
        choices.consentMode = "yes";
        ads = InstallStandIns(rt, ShippedAssets(), std::make_shared<platform::MemoryEventLog>(), choices).ads;
    };
    Game game(std::make_shared<platform::MemoryStorage>(), ShippedAssets(), options);
    std::unique_ptr<Bot> bot = Bot::Make("adwatcher", 1);
    int offers = 0;
    std::vector<std::string> covered;
    bot->onInput = [&](const engine::InputEvent& e) {
        using Type = engine::InputEvent::Type;
        // Releases and other events may still come while an ad is showing; just the start of a
        // press and a click are held against the bot.
        if (e.type != Type::Click && e.type != Type::PointerDown) return;
        // rfind from position 0 matches at the start alone, so this tests for the prefix "RW"; the
        // bool adds 0 or 1.
        offers += e.type == Type::Click && e.target.rfind("RW", 0) == 0;
        if (ads->CurrentShowing()) covered.push_back(e.target + " at " + std::to_string(game.runtime().time.time));
    };
    // 600 * 60 = 36000 frames, ten minutes of play.
    for (int frame = 0; frame < 600 * 60; frame++) {
        bot->Act(game.runtime());
        game.Step(kDt);
    }
    EXPECT_EQ(covered, std::vector<std::string>{});
    // These limits give the empty list above its meaning: without offers and shown ads there would
    // have been nothing to cover the screen.
    EXPECT_GE(offers, 10);
    EXPECT_GE(ads->Counters().Shows(platform::AdFormat::Interstitial), 3);
    EXPECT_GE(ads->Counters().Shows(platform::AdFormat::Rewarded), 10);
}

// The amounts are compared exactly, as equal seeds must lead through the same frames. For the
// other seed, taps * 1000 plus the number of different widgets clicked makes one number, so 150
// taps on top of 4 widgets give 150004 and a change in either count shows.
TEST(BotTest, TheSameSeedPlaysTheSameGame) {
    BotGame first("greedy", 3), second("greedy", 3), other("greedy", 4);
    for (BotGame* play : {&first, &second, &other}) play->Play(60);
    EXPECT_EQ(first.bot->Clicks(), second.bot->Clicks());
    EXPECT_EQ(first.bot->Taps(), second.bot->Taps());
    EXPECT_EQ(first.game.data().TotalMoney(), second.game.data().TotalMoney());
    EXPECT_EQ(first.game.data().AddedJuggleCounter, second.game.data().AddedJuggleCounter);
    // Another seed times its touches differently.
    EXPECT_NE(first.bot->Taps() * 1000 + first.bot->Clicks().size(), other.bot->Taps() * 1000 + other.bot->Clicks().size());
}

TEST(BotTest, TapperOnlyTapsAndIdleDoesNothing) {
    BotGame tapper("tapper", 1), idle("idle", 1);
    tapper.Play(30);
    idle.Play(30);
    EXPECT_TRUE(tapper.bot->Clicks().empty());
    EXPECT_GT(tapper.bot->Taps(), 60);
    // A press and a release per tap; the last release may still be due.
    EXPECT_GE(tapper.pointerEvents, 2 * tapper.bot->Taps() - 1);
    // With 90 taps the count must thus be 179 or 180; a larger one would mean pointer events that
    // belong to no tap.
    EXPECT_LE(tapper.pointerEvents, 2 * tapper.bot->Taps());
    EXPECT_EQ(tapper.otherEvents, 0);
    EXPECT_EQ(idle.pointerEvents + idle.otherEvents, 0);
    // Taps keep the speed meter up; left alone it stays empty.
    EXPECT_GT(tapper.game.data().BallSpeed(), 1.2f);
    EXPECT_FLOAT_EQ(idle.game.data().BallSpeed(), 1.0f);
}

TEST(BotTest, CasualPlaysAFewMinutesThenLeavesAndTheAppHearsThePause) {
    BotGame casual("casual", 5);
    const float levelOne = 60;  // seconds of the first level, stored only when it ends or the app pauses
    double leftAt = 0, away = 0;
    // Runs until the bot names a time to stay away, and for nine minutes at most. That is past the
    // latest leaving time allowed below, so a bot that never leaves ends with leftAt near 540 and
    // fails the upper limit of 481.
    for (int64_t frame = 1; frame <= std::llround(9 * 60 / kDt) && away == 0; frame++) {
        casual.bot->Act(casual.game.runtime());
        casual.game.Step(kDt);
        away = casual.bot->LeaveAfterFrame(casual.game.runtime());
        leftAt = static_cast<double>(frame) * kDt;
    }
    EXPECT_GE(leftAt, 3 * 60);
    EXPECT_LE(leftAt, 8 * 60 + 1);
    // The time away is in seconds: 5400 to 12600, which is one and a half to three and a half
    // hours.
    EXPECT_GE(away, 1.5 * 3600);
    EXPECT_LE(away, 3.5 * 3600);
    EXPECT_EQ(casual.wrongClicks, std::vector<std::string>{});
    EXPECT_GE(casual.game.data().AddedJuggleCounter, 5);  // it plays while it is there

    // Pause and resume are heard on the next frame: the level timer saves its time then.
    casual.game.runtime().MakeCurrent();
    // The preference bank belongs to the current runtime, so this read depends on the MakeCurrent
    // call above. The value may be the default 0 if nothing has been stored yet.
    float before = PlayerPrefsPro::GetFloat("RemainingTime");
    casual.game.Step(kDt);
    float after = PlayerPrefsPro::GetFloat("RemainingTime");
    EXPECT_NE(before, after);
    EXPECT_LT(after, levelOne * 3);
    // Asked again straight after its return, the bot must stay: 0 means it does not leave.
    EXPECT_EQ(casual.bot->LeaveAfterFrame(casual.game.runtime()), 0);
}

// Make answers an unknown name with null and not with some default bot, which lets the command
// line refuse it.
TEST(BotTest, MakeKnowsExactlyTheListedNames) {
    for (const std::string& name : Bot::Names()) EXPECT_NE(Bot::Make(name, 1), nullptr) << name;
    EXPECT_EQ(Bot::Make("nope", 1), nullptr);
    EXPECT_EQ(Bot::Make("", 1), nullptr);
}

using BotCommandTest = testing::CommandFixture;

// The whole message is compared, so a bot added, renamed or listed in another order needs a change
// here too.
TEST_F(BotCommandTest, RunWithAnUnknownBotIsAUsageErrorNamingTheBots) {
    testing::CommandResult result = Run("1", {"--bot", "nope"});
    EXPECT_EQ(result.code, kExitUsage);
    EXPECT_EQ(result.err, "tamber: unknown bot 'nope' for --bot (one of: greedy, tapper, idle, adwatcher, casual)\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(BotCommandTest, RunWithTheGreedyBotPlays) {
    // The option is joined to its value with "=" here and given as two arguments in the test
    // above, so both spellings are covered.
    testing::CommandResult result = Run("30", {"--bot=greedy", "--seed", "5"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    // The bot has bought its first juggler within half a minute.
    EXPECT_EQ(result.out.find(R"("jugglers":[1],)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("AddPop":)"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace app
