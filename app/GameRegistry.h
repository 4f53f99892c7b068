#pragma once

#include "app/ComponentRegistry.h"

namespace app {

/// The registry of every component that the game's scene and template files may name.
ComponentRegistry GameRegistry();

}  // namespace app
