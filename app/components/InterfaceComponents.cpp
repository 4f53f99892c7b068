#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/interface/FPSCounter.h"
#include "game/interface/UIManager.h"

namespace app {

using engine::json::Value;

void AddInterfaceComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // manager and data are found when the panel wakes; every other field is a scene reference.
    registry.Add<UIManager>("UIManager", [](UIManager& c, const Value& f, RefResolver& r) {
        ReadRef(f, "TapHand", c.TapHand, r);
        ReadRef(f, "StyleSlot", c.StyleSlot, r);
        ReadRef(f, "TutHandAddJuggle", c.TutHandAddJuggle, r);
        ReadRef(f, "TutHandMerge", c.TutHandMerge, r);
        ReadRef(f, "TutHandAddStyle", c.TutHandAddStyle, r);
        ReadRef(f, "TutHandHeadKick", c.TutHandHeadKick, r);
        ReadRef(f, "RWAddJuggleButton", c.RWAddJuggleButton, r);
        ReadRef(f, "RWMergeButton", c.RWMergeButton, r);
        ReadRef(f, "RWIncomeButton", c.RWIncomeButton, r);
        ReadFloat(f, "TapCooldown", c.TapCooldown, r);
        ReadRef(f, "ButtonAddJuggle", c.ButtonAddJuggle, r);
        ReadRef(f, "ButtonMerge", c.ButtonMerge, r);
        ReadRef(f, "ButtonAddKickStyle", c.ButtonAddKickStyle, r);
        ReadRef(f, "ButtonIncome", c.ButtonIncome, r);
        ReadRef(f, "ButBonus", c.ButBonus, r);
        ReadRef(f, "AddJuggleText", c.AddJuggleText, r);
        ReadRef(f, "MergeText", c.MergeText, r);
        ReadRef(f, "AddKickStyleText", c.AddKickStyleText, r);
        ReadRef(f, "IncomeText", c.IncomeText, r);
        ReadRef(f, "EarnPerSecText", c.EarnPerSecText, r);
        ReadRef(f, "TotalMoneyText", c.TotalMoneyText, r);
        ReadRef(f, "SpeedSlider", c.SpeedSlider, r);
        ReadRef(f, "Shop", c.Shop, r);
        ReadRef(f, "ShopButton", c.ShopButton, r);
        ReadRef(f, "SkyscraperImage", c.SkyscraperImage, r);
        ReadRef(f, "BonusTimer", c.BonusTimer, r);
        ReadRef(f, "Main", c.Main, r);
        ReadRef(f, "SettingsButton", c.SettingsButton, r);
    });
    registry.Add<FPSCounter>("FPSCounter", [](FPSCounter& c, const Value& f, RefResolver& r) {
        ReadFloat(f, "refresh", c.refresh, r);
        ReadString(f, "display", c.display, r);
    });
}

}  // namespace app
