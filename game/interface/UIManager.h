#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

/// The heads-up display and upgrade panel: money, the four upgrade buttons with their prices
/// and rewarded-ad alternatives, earnings per second, the speed meter, the tutorial hands, and
/// the click handlers of the floor arrows, the shop, the bonus and the settings.
class UIManager : public InstanceManager<UIManager> {
public:
    engine::Ref<GameManager> manager;  ///< found at creation
    GameData* data = nullptr;          ///< the game controller's record
    engine::Ref<engine::GameObject> TapHand;           ///< hint inviting a tap on the play area
    engine::Ref<engine::GameObject> StyleSlot;         ///< the kick-style slot bar
    engine::Ref<engine::GameObject> TutHandAddJuggle;  ///< tutorial hand on the add button
    engine::Ref<engine::GameObject> TutHandMerge;      ///< tutorial hand on the merge button
    engine::Ref<engine::GameObject> TutHandAddStyle;   ///< tutorial hand on the kick-style button
    engine::Ref<engine::GameObject> TutHandHeadKick;   ///< tutorial hand on the slot bar
    engine::Ref<engine::GameObject> RWAddJuggleButton; ///< rewarded alternative of the add button
    engine::Ref<engine::GameObject> RWMergeButton;     ///< rewarded alternative of the merge button
    engine::Ref<engine::GameObject> RWIncomeButton;    ///< rewarded alternative of the income button
    float TapCooldown = 0;                             ///< seconds before the tap hint shows again
    engine::Ref<engine::Button> ButtonAddJuggle;
    engine::Ref<engine::Button> ButtonMerge;
    engine::Ref<engine::Button> ButtonAddKickStyle;
    engine::Ref<engine::Button> ButtonIncome;
    engine::Ref<engine::Button> ButBonus;              ///< its object also carries the bonus meter
    engine::Ref<engine::Text> AddJuggleText;           ///< price labels of the four upgrades
    engine::Ref<engine::Text> MergeText;
    engine::Ref<engine::Text> AddKickStyleText;
    engine::Ref<engine::Text> IncomeText;
    engine::Ref<engine::Text> EarnPerSecText;
    engine::Ref<engine::Text> TotalMoneyText;
    engine::Ref<engine::Image> SpeedSlider;            ///< the speed meter; fill 0..1 shows the tap boost
    engine::Ref<engine::GameObject> Shop;              ///< ball skin shop; shown by scale
    engine::Ref<engine::GameObject> ShopButton;        ///< shown by scale
    engine::Ref<engine::GameObject> SkyscraperImage;   ///< shown by scale
    engine::Ref<engine::GameObject> BonusTimer;        ///< the bonus countdown
    engine::Ref<engine::GameObject> Main;              ///< normal-play display; shown by scale
    engine::Ref<engine::Button> SettingsButton;        ///< opens the settings panel (bound here, as a scene would)

    /// The roster's ceiling: no juggler is bought beyond it.
    static constexpr size_t kMaxJuggles = 24;
    /// Kick styles stop being sold once this many are unlocked.
    static constexpr int32_t kMaxStyleIndex = 4;
    static constexpr int32_t kTopFloor = 20;
    /// The floor record whose juggler prices every purchase reads, whatever the current floor.
    static constexpr size_t kPriceFloor = 1;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    /// Connects the panel's buttons to their handlers (the scene only names the widgets).
    void BindButtons();

    // Periodic checks.
    void TextUpdate();
    void ButtonActivePassiveCheck();
    void RwButtonCheck();
    void EarnPerSecTextUpdate();
    void StyleSlotCheck();
    void TutorialCheck();

    // Purchases with money; each refuses a click that its button's state no longer allows.
    void AddJugglerButton();
    void MergeButton();
    void AddKickStyle();
    void IncomeButton();
    // Purchases through a rewarded ad; the upgrade comes when the ad has been watched.
    void RWAddJuggle();
    void RWMerge();
    void RWIncome();

    void FloorUpButton();
    void FloorDownButton();
    void ShopOpen();
    void ButtonBonus();
    void Settings();

    void OnBonus();
    void OnBonusExit();

    /// Short money text: plain digits up to 999, then one decimal and a thousands suffix
    /// ("1.5k", "2.3M", "1.0B", "4.2T"); the separator is always '.'.
    static std::string prettyCurrency(int64_t cash);
    /// A price label's text: "$" and prettyCurrency of the amount, or "MAX" for none.
    static std::string PriceText(std::optional<int64_t> amount);
    /// A money label's text: prettyCurrency of the amount (none: 0).
    static std::string MoneyText(std::optional<int64_t> amount);

    /// What an amount label last showed: its text is made again only when that changes, as the
    /// labels are refreshed up to twenty times a second and their amounts change far less often.
    /// Kept true: `text` is `text(amount)` of the function ShowAmount was last given for it.
    struct ShownAmount {
        engine::Ref<engine::Text> on;   ///< the label written; empty before the first write
        std::optional<int64_t> amount;  ///< the whole amount shown, none for "MAX"
        std::string text;               ///< the text written
    };
    /// Sets `label` to `text(amount)` unless it still shows the text written for that amount.
    /// One `shown` serves one label and one `text`.
    static void ShowAmount(const engine::Ref<engine::Text>& label, ShownAmount& shown,
                           std::optional<int64_t> amount, std::string (*text)(std::optional<int64_t>));

    // Prices, read when needed; a list that has run out repeats its last price, an empty one
    // sells nothing (infinite price).
    float AddJugglePrice() const;
    float MergePrice() const;
    float KickStylePrice() const;
    float IncomePrice() const;

private:
    size_t JuggleCount() const;
    float Money() const;
    bool CanAddJuggle() const;
    bool CanMerge() const;
    bool CanAddKickStyle() const;
    bool CanBuyIncome() const;
    bool MergeTutorialDone() const;

    void UpdateSpeedMeter(float dt);
    void UpdateTapHint(float dt);

    void Pay(float price);
    void GrantJuggle();
    void GrantMerge();
    void GrantIncome();
    void SetJugglePropertiesAll();

    void SetBonusMeterFill(float fill);
    void StartBonusCountdown();

    ShownAmount shownMoney_, shownMergePrice_, shownIncomePrice_, shownAddJugglePrice_, shownKickStylePrice_;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(UIManager, TapHand, StyleSlot, TutHandAddJuggle, TutHandMerge, TutHandAddStyle,
                        TutHandHeadKick, RWAddJuggleButton, RWMergeButton, RWIncomeButton, TapCooldown,
                        ButtonAddJuggle, ButtonMerge, ButtonAddKickStyle, ButtonIncome, ButBonus,
                        AddJuggleText, MergeText, AddKickStyleText, IncomeText, EarnPerSecText,
                        TotalMoneyText, SpeedSlider, Shop, ShopButton, SkyscraperImage, BonusTimer, Main,
                        SettingsButton)
};

}  // namespace Tamber
