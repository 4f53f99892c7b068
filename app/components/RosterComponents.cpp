/*
 * Registers the two roster components, giving GameManager its record while it is being set up.
 */
#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "engine/RuntimeApi.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleManager.h"

namespace app {

void AddRosterComponents(ComponentRegistry& registry) {
    // The record is looked up through the component's own runtime, so the pointer matches
    // whichever runtime the component was added to.
    registry.Add<Tamber::GameManager>("GameManager",
                                      [](Tamber::GameManager& c, const engine::json::Value&, RefResolver&) {
                                          // The one shared record of the process.
                                          c.data = &c.runtime().Global<Tamber::GameData>();
                                      });
    registry.Add<Tamber::JuggleManager>("JuggleManager");
}

}  // namespace app
