/*
 * Sells and equips four ball skins, with the game record holding the money, the owned flags and
 * the skin in use. Creation finds that record, binds the buttons and starts three repeating
 * checks, which reread the record and refresh buttons, labels and ad offers. A purchase takes the
 * money and sets the owned flag at once, an ad unlock sets it when the reward arrives, and both
 * end in Equip.
 */
#include "game/shop/ShopManager.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/WeakCallback.h"
#include "game/state/EventManager.h"
#include "game/interface/RewardedAds.h"
#include "game/interface/UIManager.h"

namespace Tamber {

namespace {

/// The whole part of a price, truncated toward zero, saturated at the 64-bit limits.
int64_t WholeAmount(float amount) {
    // Casting NaN or a value beyond the 64-bit range to an integer is undefined, so these tests
    // must come before the cast. 2500.9 gives 2500.
    if (std::isnan(amount)) return 0;
    if (amount >= 9.2e18f) return std::numeric_limits<int64_t>::max();
    if (amount <= -9.2e18f) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(amount);
}

engine::Button* ButtonOf(const engine::Ref<engine::GameObject>& obj) {
    return obj ? obj->GetComponent<engine::Button>() : nullptr;
}

void Bind(engine::Button* button, ShopManager* shop, void (ShopManager::*handler)()) {
    if (!button) return;
    button->AddListener(engine::WeakCallback(shop, handler));
}

}  // namespace

// --- creation ---------------------------------------------------------------------------------

void ShopManager::Awake() {
    manager = runtime().FindObjectOfType<GameManager>();
    data = GameManager::DataOf(manager);
    if (data) BallTypeEnum = data->BallTypeEnum;
    BindButtons();
    InvokeRepeating(&ShopManager::ActivateCheck, 0.1f, 0.1f);
    InvokeRepeating(&ShopManager::TextCheck, 0.1f, 0.1f);
    InvokeRepeating(&ShopManager::RWActiveCheck, 0.1f, 0.1f);
}

void ShopManager::BindButtons() {
    Bind(ButtonWatermelon.Get(), this, &ShopManager::Watermelon);
    Bind(ButtonTiger.Get(), this, &ShopManager::Tiger);
    Bind(ButtonSmiley.Get(), this, &ShopManager::Smiley);
    Bind(ButtonWhell.Get(), this, &ShopManager::Whell);
    Bind(ButtonOf(RWWatermelonButton), this, &ShopManager::RWWatermelon);
    Bind(ButtonOf(RWTigerButton), this, &ShopManager::RWTiger);
    Bind(ButtonOf(RWSmileyButton), this, &ShopManager::RWSmiley);
    Bind(ButtonOf(RWWhellButton), this, &ShopManager::RWWhell);
    Bind(ButtonExit.Get(), this, &ShopManager::ExitButton);
}

// --- periodic checks --------------------------------------------------------------------------

template <class Fn>
void ShopManager::ForEachSkin(Fn fn) {
    if (!data) return;
    // Built afresh on each pass, so prices and flags are current. Row order also picks the slots
    // of shownCosts_, so a new skin needs a row here and a larger kSkins.
    const Skin skins[kSkins] = {
        {&data->skinWatermelon, CostWatermelon, BallType::WatermelonBall, &ButtonWatermelon, &TextWatermelon,
         &RWWatermelonButton},
        {&data->skinTiger, CostTiger, BallType::Tiger, &ButtonTiger, &TextTiger, &RWTigerButton},
        {&data->skinSmiley, CostSmiley, BallType::Smiley, &ButtonSmiley, &TextSmiley, &RWSmileyButton},
        {&data->skinWhell, CostWhell, BallType::Whell, &ButtonWhell, &TextWhell, &RWWhellButton},
    };
    for (const Skin& skin : skins) fn(skin);
}

void ShopManager::ActivateCheck() {
    ForEachSkin([this](const Skin& skin) {
        // An owned skin stays clickable whatever the money, since the same button equips it;
        // holding exactly the price is enough to buy.
        if (*skin.button) (*skin.button)->interactable = data->TotalMoney() >= skin.cost || *skin.owned;
    });
}

void ShopManager::TextCheck() {
    size_t row = 0;
    ForEachSkin([this, &row](const Skin& skin) {
        // The row advances before either return, so a missing label or an owned skin does not
        // shift the price slots of later rows.
        UIManager::ShownAmount& shown = shownCosts_[row++];
        if (!*skin.text) return;
        if (!*skin.owned) return UIManager::ShowAmount(*skin.text, shown, WholeAmount(skin.cost), &UIManager::MoneyText);
        (*skin.text)->text = BallTypeEnum == skin.type ? "Equipped" : "Owned";
    });
}

void ShopManager::RWActiveCheck() {
    ForEachSkin([this](const Skin& skin) {
        // Complements ActivateCheck for unowned skins: with 2499 held against a price of 2500 the
        // ad button shows and buying is off; at 2500 it is the reverse.
        if (*skin.rewarded) (*skin.rewarded)->SetActive(!*skin.owned && data->TotalMoney() < skin.cost);
    });
}

// --- buy or equip -----------------------------------------------------------------------------

void ShopManager::Watermelon() {
    // BuyButtonTemplate uses data unchecked and takes a reference into it, so the null test
    // belongs in each caller.
    if (data) BuyButtonTemplate(data->skinWatermelon, CostWatermelon, BallType::WatermelonBall);
}

void ShopManager::Tiger() {
    if (data) BuyButtonTemplate(data->skinTiger, CostTiger, BallType::Tiger);
}

void ShopManager::Smiley() {
    if (data) BuyButtonTemplate(data->skinSmiley, CostSmiley, BallType::Smiley);
}

void ShopManager::Whell() {
    if (data) BuyButtonTemplate(data->skinWhell, CostWhell, BallType::Whell);
}

void ShopManager::BuyButtonTemplate(bool& skinBool, float skinCost, BallType ballEnum) {
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop")));
    if (!skinBool) {
        // Only a stale click reaches here without the money: the button is greyed otherwise.
        if (data->TotalMoney() < skinCost) return;
        // With 3000 held and a price of 2500, 500 remains. The reference sets the flag in the
        // record itself, so a later click skips this block and costs nothing.
        data->TotalMoney(data->TotalMoney() - skinCost);
        skinBool = true;
    }
    Equip(ballEnum);
}

void ShopManager::Equip(BallType ballEnum) {
    // Both copies change together: TextCheck compares with the panel's copy, while Awake restores
    // it from the record.
    BallTypeEnum = ballEnum;
    if (data) data->BallTypeEnum = ballEnum;
}

// --- rewarded unlocks -------------------------------------------------------------------------

void ShopManager::RWWatermelon() { RequestUnlock("watermelon_rw", &GameData::skinWatermelon, BallType::WatermelonBall); }

void ShopManager::RWTiger() { RequestUnlock("tiger_rw", &GameData::skinTiger, BallType::Tiger); }

void ShopManager::RWSmiley() { RequestUnlock("smiley_rw", &GameData::skinSmiley, BallType::Smiley); }

void ShopManager::RWWhell() { RequestUnlock("whell_rw", &GameData::skinWhell, BallType::Whell); }

void ShopManager::RequestUnlock(const char* reason, bool GameData::*skinBool, BallType ballEnum) {
    // The grant may come frames later, after the shop is gone: it holds a weak reference.
    engine::Ref<ShopManager> self(this);
    // The flag travels as a member pointer, not an address, and is applied to the record the shop
    // holds when the grant arrives.
    RewardedAds::Request(reason, [self, skinBool, ballEnum] {
        ShopManager* shop = self.Get();
        if (!shop || !shop->data) return;
        shop->data->*skinBool = true;
        shop->Equip(ballEnum);
    });
}

// --- closing ----------------------------------------------------------------------------------

void ShopManager::ExitButton() { transform().SetLocalScale(engine::Vector3{0, 0, 0}); }

}  // namespace Tamber
