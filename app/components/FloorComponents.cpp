/*
 * Registers the floor, building, bonus and timer components under the names that scene and
 * template files use for them.
 */
#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/bonus/Bonus.h"
#include "game/bonus/Timer.h"
#include "game/floors/Building.h"
#include "game/floors/FloorManager.h"
#include "game/floors/FloorUp.h"
#include "game/floors/NewOffice.h"
#include "game/floors/OfficeFloor.h"
#include "game/floors/Skyscraper.h"
#include "game/floors/Stadium.h"

namespace app {

namespace {
using engine::json::Value;
}  // namespace

// No type here gets a field reader, so a field that needs special handling takes a lambda as
// second argument, as GameManager has in the roster registrations.
void AddFloorComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    registry.Add<FloorManager>("FloorManager");
    registry.Add<FloorUp>("FloorUp");
    registry.Add<Skyscraper>("Skyscraper");
    registry.Add<OfficeFloor>("OfficeFloor");
    registry.Add<Building>("Building");
    registry.Add<NewOffice>("NewOffice");
    registry.Add<Stadium>("Stadium");
    registry.Add<Bonus>("Bonus");
    registry.Add<Timer>("Timer");
}

}  // namespace app
