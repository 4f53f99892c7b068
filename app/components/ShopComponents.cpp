#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/shop/ShopButton.h"
#include "game/shop/ShopManager.h"

namespace app {

using engine::json::Value;

void AddShopComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // manager, data and BallTypeEnum come from the game controller when the shop wakes.
    registry.Add<ShopManager>("ShopManager", [](ShopManager& c, const Value& f, RefResolver& r) {
        ReadRef(f, "ButtonWatermelon", c.ButtonWatermelon, r);
        ReadRef(f, "ButtonTiger", c.ButtonTiger, r);
        ReadRef(f, "ButtonSmiley", c.ButtonSmiley, r);
        ReadRef(f, "ButtonWhell", c.ButtonWhell, r);
        ReadRef(f, "TextWatermelon", c.TextWatermelon, r);
        ReadRef(f, "TextTiger", c.TextTiger, r);
        ReadRef(f, "TextSmiley", c.TextSmiley, r);
        ReadRef(f, "TextWhell", c.TextWhell, r);
        ReadRef(f, "RWWatermelonButton", c.RWWatermelonButton, r);
        ReadRef(f, "RWTigerButton", c.RWTigerButton, r);
        ReadRef(f, "RWSmileyButton", c.RWSmileyButton, r);
        ReadRef(f, "RWWhellButton", c.RWWhellButton, r);
        ReadFloat(f, "CostWatermelon", c.CostWatermelon, r);
        ReadFloat(f, "CostTiger", c.CostTiger, r);
        ReadFloat(f, "CostSmiley", c.CostSmiley, r);
        ReadFloat(f, "CostWhell", c.CostWhell, r);
        ReadRef(f, "ButtonExit", c.ButtonExit, r);
    });
    registry.Add<ShopButton>("ShopButton", [](ShopButton& c, const Value& f, RefResolver& r) {
        ReadRef(f, "tutorialClick", c.tutorialClick, r);
    });
}

}  // namespace app
