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

void SetInteractable(engine::GameObject* obj, bool value) {
    if (auto* button = obj ? obj->GetComponent<engine::Button>() : nullptr) button->interactable = value;
}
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

void FloorUp::BuyNextFloor() {
    float price = 0;
    // Re-checked at the click itself: a click queued before the panel changed buys nothing.
    if (!NextFloorPrice(price) || !(data->TotalMoney() > price)) return;
    data->TotalMoney(data->TotalMoney() - price);
    data->FloorIndex++;
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop")));
    PlayerPrefsPro::SetInt("BuyNewFloor", 1);
    PlayerPrefsPro::Save();
}

void FloorUp::CheckActivePassive() {
    if (!data) return;
    float price = 0;
    bool forSale = NextFloorPrice(price);
    if (data->FloorCount == data->FloorIndex) {
        SetInteractable(&gameObject(), false);
        SetInteractable(UpImage.Get(), false);
        // With every floor owned there is nothing to buy: the panel stays away on floor 20.
        if (BuyButton) BuyButton->SetActive(forSale);
    } else {
        bool ok = manager && manager->_isAvailableToMerge && manager->_isFloorReady;
        SetInteractable(&gameObject(), ok);
        SetInteractable(FloorDownButton.Get(), ok);
        SetInteractable(UpImage.Get(), ok);
        if (BuyButton) BuyButton->SetActive(false);
    }
    bool affordable = CanAfford();
    for (auto& button : BuyButtonElements)
        if (button) button->interactable = affordable;
}

void FloorUp::CostUpdate() {
    if (!CostText) return;
    float price = 0;
    if (!NextFloorPrice(price)) {
        CostText->text = kSoldOutText;
        return;
    }
    CostText->text = "$" + UIManager::prettyCurrency(static_cast<int64_t>(price));
}

void FloorUp::CheckTutorialClick() {
    if (TutorialClick) TutorialClick->SetActive(CanAfford() && PlayerPrefsPro::GetInt("BuyNewFloor") == 0);
}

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
