#include "game/state/EventManager.h"

#include "engine/RuntimeApi.h"

namespace Tamber {

// Named at namespace scope, as the list of per-runtime states can name it there.
struct EventManagerTables : EventManager::EventTables {};

EventManager::EventTables& EventManager::Tables() { return engine::Runtime::Current()->Global<EventManagerTables>(); }

}  // namespace Tamber
