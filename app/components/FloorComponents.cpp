#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/floors/Bonus.h"
#include "game/floors/Building.h"
#include "game/floors/FloorManager.h"
#include "game/floors/FloorUp.h"
#include "game/floors/NewOffice.h"
#include "game/floors/OfficeFloor.h"
#include "game/floors/Skyscraper.h"
#include "game/floors/Stadium.h"
#include "game/floors/Timer.h"

namespace app {

namespace {
using engine::json::Value;
}  // namespace

void AddFloorComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    registry.Add<FloorManager>("FloorManager", [](FloorManager& c, const Value& f, RefResolver& r) {
        ReadRefList(f, "AllFloors", c.AllFloors, r);
        ReadRef(f, "ButtonFloorUp", c.ButtonFloorUp, r);
        ReadRef(f, "ButtonFloorDown", c.ButtonFloorDown, r);
    });
    registry.Add<FloorUp>("FloorUp", [](FloorUp& c, const Value& f, RefResolver& r) {
        ReadRef(f, "FloorDownButton", c.FloorDownButton, r);
        ReadRef(f, "BuyButton", c.BuyButton, r);
        ReadRef(f, "UpImage", c.UpImage, r);
        ReadRef(f, "TutorialClick", c.TutorialClick, r);
        ReadRef(f, "CostText", c.CostText, r);
        ReadRefList(f, "BuyButtonElements", c.BuyButtonElements, r);
    });
    registry.Add<Skyscraper>("Skyscraper", [](Skyscraper& c, const Value& f, RefResolver& r) {
        ReadStringList(f, "SpriteSort", c.SpriteSort, r);
        ReadRefList(f, "CompanySort", c.CompanySort, r);
        ReadString(f, "QuestionMartImage", c.QuestionMartImage, r);
        ReadRef(f, "SkyScraperSlider", c.SkyScraperSlider, r);
        ReadRef(f, "TopPart", c.TopPart, r);
    });
    registry.Add<OfficeFloor>("OfficeFloor", [](OfficeFloor& c, const Value& f, RefResolver& r) {
        ReadRefList(f, "particleSpawnPoints", c.particleSpawnPoints, r);
        ReadRefList(f, "allProps", c.allProps, r);
    });
    registry.Add<Building>("Building", [](Building& c, const Value& f, RefResolver& r) {
        ReadRefList(f, "AllFloors", c.AllFloors, r);
    });
    registry.Add<NewOffice>("NewOffice", [](NewOffice& c, const Value& f, RefResolver& r) {
        ReadRef(f, "LockImage", c.LockImage, r);
        ReadRef(f, "LockPassiveImage", c.LockPassiveImage, r);
        ReadRef(f, "MoneyImage", c.MoneyImage, r);
        ReadRef(f, "NextOfficeText", c.NextOfficeText, r);
        ReadRef(f, "CostText", c.CostText, r);
    });
    registry.Add<Stadium>("Stadium");
    registry.Add<Bonus>("Bonus", [](Bonus& c, const Value& f, RefResolver& r) {
        ReadRef(f, "FillImage", c.FillImage, r);
        ReadRef(f, "animationImage", c.animationImage, r);
        ReadRef(f, "TutorialClick", c.TutorialClick, r);
        ReadFloat(f, "normalFillTimeInSeconds", c.normalFillTimeInSeconds, r);
        ReadFloat(f, "firstTimeFillTimeInSeconds", c.firstTimeFillTimeInSeconds, r);
    });
    registry.Add<Timer>(
        "Timer", [](Timer& c, const Value& f, RefResolver& r) { ReadRef(f, "TimerText", c.TimerText, r); });
}

}  // namespace app
