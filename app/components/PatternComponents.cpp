#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/patterns/PatternManager.h"
#include "game/patterns/PatternName.h"
#include "game/patterns/StyleSlotControl.h"

namespace app {

void AddPatternComponents(ComponentRegistry& registry) {
    registry.Add<Tamber::PatternManager>("PatternManager");
    registry.Add<Tamber::PatternName>(
        "PatternName", [](Tamber::PatternName& c, const engine::json::Value& f, RefResolver& r) {
            ReadRef(f, "PatternText", c.PatternText, r);
            ReadRef(f, "TopPos", c.TopPos, r);
            ReadRef(f, "MidPos", c.MidPos, r);
        });
    registry.Add<Tamber::StyleSlotControl>(
        "StyleSlotControl", [](Tamber::StyleSlotControl& c, const engine::json::Value& f, RefResolver& r) {
            ReadRefList(f, "AllSlots", c.AllSlots, r);
            ReadRef(f, "AddKickStyleButton", c.AddKickStyleButton, r);
        });
}

}  // namespace app
