/*
 * Registers the pattern manager, pattern name and style slot components under the names by which
 * scene and template files ask for them.
 */
#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/patterns/PatternManager.h"
#include "game/patterns/PatternName.h"
#include "game/patterns/StyleSlotControl.h"

namespace app {

void AddPatternComponents(ComponentRegistry& registry) {
    registry.Add<Tamber::PatternManager>("PatternManager");
    registry.Add<Tamber::PatternName>("PatternName");
    registry.Add<Tamber::StyleSlotControl>("StyleSlotControl");
}

}  // namespace app
