#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/ShopButton.h"
#include "game/ShopManager.h"

namespace app {

using engine::json::Value;

void AddShopComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // manager, data and BallTypeEnum come from the game controller when the shop wakes.
    registry.Add<ShopManager>("ShopManager");
    registry.Add<ShopButton>("ShopButton");
}

}  // namespace app
