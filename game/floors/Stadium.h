#pragma once

#include "engine/RuntimeApi.h"

namespace Tamber {

/// Marks the stadium scenery of bonus mode; the game controller shows and hides it.
class Stadium : public engine::Component {};

}  // namespace Tamber
