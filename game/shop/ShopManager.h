#pragma once

#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/interface/UIManager.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

/// The ball skin shop panel: sells four skins for money, unlocks one through a rewarded ad when
/// the player cannot afford it, and equips any skin owned. The panel is shown and hidden by
/// scale, so its checks keep running while it is hidden.
class ShopManager : public InstanceManager<ShopManager> {
public:
    engine::Ref<GameManager> manager;  ///< found at creation
    GameData* data = nullptr;          ///< the game controller's record
    /// The skin every ball shows; copied from the record at creation and set with it on every equip.
    BallType BallTypeEnum = BallType::NormalBall;
    engine::Ref<engine::Button> ButtonWatermelon;  ///< buy or equip buttons
    engine::Ref<engine::Button> ButtonTiger;
    engine::Ref<engine::Button> ButtonSmiley;
    engine::Ref<engine::Button> ButtonWhell;
    engine::Ref<engine::Text> TextWatermelon;      ///< price or state of each skin
    engine::Ref<engine::Text> TextTiger;
    engine::Ref<engine::Text> TextSmiley;
    engine::Ref<engine::Text> TextWhell;
    engine::Ref<engine::GameObject> RWWatermelonButton;  ///< rewarded-ad unlocks, shown while unaffordable
    engine::Ref<engine::GameObject> RWTigerButton;
    engine::Ref<engine::GameObject> RWSmileyButton;
    engine::Ref<engine::GameObject> RWWhellButton;
    // Prices; the scene sets them. The defaults sit beside the kick-style and floor prices of
    // their time, so each skin is a goal of a later stage of play.
    float CostWatermelon = 2500;
    float CostTiger = 10000;
    float CostSmiley = 40000;
    float CostWhell = 150000;
    engine::Ref<engine::Button> ButtonExit;  ///< closes the panel; only bound, never changed

    void Awake() override;

    /// Connects the panel's buttons to their handlers (the scene only names the widgets).
    void BindButtons();

    // Periodic checks, every 0.1 s.
    void ActivateCheck();
    void TextCheck();
    void RWActiveCheck();

    // Buy or equip.
    void Watermelon();
    void Tiger();
    void Smiley();
    void Whell();
    /// The common buy step: plays the sound, buys the skin if it is not owned and the money
    /// suffices (else stops), then equips it. `skinBool` is the skin's owned flag in the record.
    void BuyButtonTemplate(bool& skinBool, float skinCost, BallType ballEnum);

    // Unlock through a rewarded ad; the skin is owned and equipped once the ad has been watched.
    void RWWatermelon();
    void RWTiger();
    void RWSmiley();
    void RWWhell();

    /// Closes the shop (scale 0).
    void ExitButton();

private:
    /// One row of the skin table.
    struct Skin {
        bool* owned;
        float cost;
        BallType type;
        const engine::Ref<engine::Button>* button;
        const engine::Ref<engine::Text>* text;
        const engine::Ref<engine::GameObject>* rewarded;
    };
    template <class Fn>
    void ForEachSkin(Fn fn);

    void Equip(BallType ballEnum);
    void RequestUnlock(const char* reason, bool GameData::*skinBool, BallType ballEnum);

    static constexpr size_t kSkins = 4;               ///< rows of ForEachSkin
    UIManager::ShownAmount shownCosts_[kSkins];  ///< what each row's label last showed as its price

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(ShopManager, ButtonWatermelon, ButtonTiger, ButtonSmiley, ButtonWhell, TextWatermelon,
                        TextTiger, TextSmiley, TextWhell, RWWatermelonButton, RWTigerButton, RWSmileyButton,
                        RWWhellButton, CostWatermelon, CostTiger, CostSmiley, CostWhell, ButtonExit)
};

}  // namespace Tamber
