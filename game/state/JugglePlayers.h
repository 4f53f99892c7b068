#pragma once

#include "engine/Runtime.h"

namespace Tamber {

/// The two players of a juggler, as the game controller sees them when it puffs smoke over
/// every player. The roster's JuggleController is one, so the controller reaches the players
/// without knowing the roster.
class JugglePlayers : public engine::Component {
public:
    engine::Ref<engine::GameObject> Man1;  ///< first player (template)
    engine::Ref<engine::GameObject> Man2;  ///< second player (template)
};

}  // namespace Tamber
