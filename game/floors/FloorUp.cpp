/*
 * Sells the next office floor and keeps the buy panel, its price, its hint and the arrows in step
 * with the game record. Three repeating checks poll that record, so a purchase only changes the
 * data and the widgets follow at the next tick. A purchase raises FloorIndex, the floors owned,
 * while the arrows go through UIManager to change FloorCount, the floor shown. NextFloorPrice
 * decides for the whole panel whether anything is left to sell.
 */
#include "game/floors/FloorUp.h"

#include <cstdint>
#include <string>

#include "engine/WeakCallback.h"
#include "game/state/EventManager.h"
#include "game/floors/FloorManager.h"
#include "game/state/GameManager.h"
#include "game/interface/UIManager.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
constexpr float kPanelPeriod = 0.1f;
}  // namespace

void FloorUp::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void FloorUp::Start() {
    BindButtons();
    InvokeRepeating(&FloorUp::CheckActivePassive, kPanelPeriod, kPanelPeriod);
    InvokeRepeating(&FloorUp::CostUpdate, kPanelPeriod, kPanelPeriod);
    InvokeRepeating(&FloorUp::CheckTutorialClick, kPanelPeriod, kPanelPeriod);
}

void FloorUp::BindButtons() {
    for (auto& button : BuyButtonElements)
        if (button) button->AddListener(engine::WeakCallback(this, &FloorUp::BuyNextFloor));
    // The arrows' moves belong to the panel; it is looked up at the click.
    if (auto* up = gameObject().GetComponent<engine::Button>())
        up->AddListener([] {
            if (UIManager* ui = UIManager::Instance()) ui->FloorUpButton();
        });
    if (auto* down = FloorDownButton ? FloorDownButton->GetComponent<engine::Button>() : nullptr)
        down->AddListener([] {
            if (UIManager* ui = UIManager::Instance()) ui->FloorDownButton();
        });
}

// The price is read before FloorIndex moves, because FloorIndex also picks the price. Owning 3
// floors pays CostNewFloor[3] and leaves FloorIndex at 4. FloorCount stays at 3, so the next check
// hides the buy panel until the player goes up.
void FloorUp::BuyNextFloor() {
    float price = 0;
    // Re-checked at the click itself: a click queued before the panel changed buys nothing.
    if (!NextFloorPrice(price) || !(data->TotalMoney() > price)) return;
    data->TotalMoney(data->TotalMoney() - price);
    data->FloorIndex++;
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop")));
    // Ends the tutorial hint for good: CheckTutorialClick shows it only while this key is 0.
    PlayerPrefsPro::SetInt("BuyNewFloor", 1);
    PlayerPrefsPro::Save();
}

void FloorUp::CheckActivePassive() {
    if (!data) return;
    float price = 0;
    bool forSale = NextFloorPrice(price);
    // Equal means the player stands on the highest floor owned, so there is nowhere to go up and
    // the buy panel may take the arrow's place.
    if (data->FloorCount == data->FloorIndex) {
        SetInteractable(panelButton_, &gameObject(), false);
        SetInteractable(upButton_, UpImage.Get(), false);
        // With every floor owned there is nothing to buy: the panel stays away on floor 20.
        if (BuyButton) BuyButton->SetActive(forSale);
    } else {
        // Both flags must hold, the same condition UIManager tests before a move: no merge running
        // and no floor still moving.
        bool ok = manager && manager->_isAvailableToMerge && manager->_isFloorReady;
        SetInteractable(panelButton_, &gameObject(), ok);
        SetInteractable(downButton_, FloorDownButton.Get(), ok);
        SetInteractable(upButton_, UpImage.Get(), ok);
        if (BuyButton) BuyButton->SetActive(false);
    }
    bool affordable = CanAfford();
    for (auto& button : BuyButtonElements)
        if (button) button->interactable = affordable;
}

void FloorUp::SetInteractable(engine::Ref<engine::Button>& button, engine::GameObject* obj, bool value) {
    if (!obj) return;
    // A button found is its object's (the same id); one not found is looked for again.
    if (button.Id() != obj->Id()) button = obj->GetComponent<engine::Button>();
    if (engine::Button* b = button.Get()) b->interactable = value;
}

void FloorUp::CostUpdate() {
    float price = 0;
    std::optional<int64_t> amount;  // none: every floor is sold, "MAX"
    // The cast drops the fraction, so a price of 1500.9 is labelled from 1500.
    if (NextFloorPrice(price)) amount = static_cast<int64_t>(price);
    UIManager::ShowAmount(CostText, shownCost_, amount, &UIManager::PriceText);
}

void FloorUp::CheckTutorialClick() {
    if (TutorialClick) TutorialClick->SetActive(CanAfford() && PlayerPrefsPro::GetInt("BuyNewFloor") == 0);
}

// FloorIndex counts the floors owned, so as a zero-based index it points at the next one. When
// this returns false, `price` is left untouched; true also guarantees that `data` is set, which
// the callers rely on.
bool FloorUp::NextFloorPrice(float& price) const {
    if (!data || data->FloorIndex < 0 || data->FloorIndex >= FloorManager::kTopFloor) return false;
    auto index = static_cast<size_t>(data->FloorIndex);
    if (index >= data->CostNewFloor.size()) return false;
    price = data->CostNewFloor[index];
    return true;
}

bool FloorUp::CanAfford() const {
    float price = 0;
    return NextFloorPrice(price) && data->TotalMoney() >= price;
}

}  // namespace Tamber
