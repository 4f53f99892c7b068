#include "game/shop/ShopButton.h"

#include "store/PlayerPrefsPro.h"

namespace Tamber {

void ShopButton::Start() { InvokeRepeating(&ShopButton::TutorialClickCheck, 0.0f, 0.1f); }

void ShopButton::TutorialClickCheck() {
    // The key is written by the panel's shop opener.
    static const std::string kShopButtonClicked = "ShopButtonClicked";
    if (tutorialClick) tutorialClick->SetActive(PlayerPrefsPro::GetInt(kShopButtonClicked) != 1);
}

}  // namespace Tamber
