/*
 * Looks up the bus's tables in the current runtime on each call.
 */
#include "game/state/EventManager.h"

#include "engine/Runtime.h"

namespace Tamber {

EventManager::EventTables& EventManager::Tables() { return engine::Runtime::Current()->Global<EventTables>(); }

}  // namespace Tamber
