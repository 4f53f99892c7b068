#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/shop/ShopButton.h"
#include "game/shop/ShopManager.h"

namespace app {

using engine::json::Value;

void AddShopComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // manager, data and BallTypeEnum come from the game controller when the shop wakes.
    registry.Add<ShopManager>("ShopManager");
    registry.Add<ShopButton>("ShopButton");
}

}  // namespace app
