#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "engine/Runtime.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleManager.h"

namespace app {

void AddRosterComponents(ComponentRegistry& registry) {
    registry.Add<Tamber::GameManager>(
        "GameManager", [](Tamber::GameManager& c, const engine::json::Value& f, RefResolver& r) {
            // The one shared record of the process.
            c.data = &c.runtime().Global<Tamber::GameData>();
            ReadRef(f, "SpawnPoint", c.SpawnPoint, r);
            ReadRef(f, "Skyscraper", c.Skyscraper, r);
            ReadRef(f, "Stadium", c.Stadium, r);
        });
    registry.Add<Tamber::JuggleManager>(
        "JuggleManager", [](Tamber::JuggleManager& c, const engine::json::Value& f, RefResolver& r) {
            ReadInt(f, "loadIndex", c.loadIndex, r);
        });
}

}  // namespace app
