/*
 * Builds the full component registry by starting from the default one and letting each component
 * group add its types to it.
 */
#include "app/GameRegistry.h"

#include "app/components/Registrations.h"
#include "app/components/SdkAdsPolicyRegistrations.h"
#include "app/components/SdkAdsRegistrations.h"
#include "app/components/SdkRegistrations.h"
#include "app/components/SdkStartupRegistrations.h"

namespace app {

ComponentRegistry GameRegistry() {
    ComponentRegistry registry = ComponentRegistry::Default();
    // Each call fills the same registry by reference. Types added through the Add template
    // overwrite an earlier entry of the same name, so for a repeated name the later call wins.
    AddRosterComponents(registry);
    AddPatternComponents(registry);
    AddInterfaceComponents(registry);
    AddFloorComponents(registry);
    AddShopComponents(registry);
    AddCameraComponents(registry);
    AddSettingsComponents(registry);
    AddSdkEventComponents(registry);
    AddSdkAdsPolicyComponents(registry);
    AddSdkStartupComponents(registry);
    AddSdkAdsComponents(registry);
    return registry;
}

}  // namespace app
