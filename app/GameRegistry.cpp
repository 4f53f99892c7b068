#include "app/GameRegistry.h"

#include "app/components/Registrations.h"

namespace app {

ComponentRegistry GameRegistry() {
    ComponentRegistry registry = ComponentRegistry::Default();
    AddRosterComponents(registry);
    AddPatternComponents(registry);
    return registry;
}

}  // namespace app
