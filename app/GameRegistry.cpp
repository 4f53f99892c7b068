#include "app/GameRegistry.h"

#include "app/components/Registrations.h"

namespace app {

ComponentRegistry GameRegistry() {
    ComponentRegistry registry = ComponentRegistry::Default();
    AddRosterComponents(registry);
    AddPatternComponents(registry);
    AddInterfaceComponents(registry);
    AddFloorComponents(registry);
    AddShopComponents(registry);
    AddCameraComponents(registry);
    AddSettingsComponents(registry);
    return registry;
}

}  // namespace app
