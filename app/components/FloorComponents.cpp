#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/Bonus.h"
#include "game/Building.h"
#include "game/FloorManager.h"
#include "game/FloorUp.h"
#include "game/NewOffice.h"
#include "game/OfficeFloor.h"
#include "game/Skyscraper.h"
#include "game/Stadium.h"
#include "game/Timer.h"

namespace app {

namespace {
using engine::json::Value;
}  // namespace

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
