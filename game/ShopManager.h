#pragma once

#include "game/GameData.h"
#include "game/InstanceManager.h"

namespace Tamber {

/// The ball skin shop. (Buying and equipping come with the interface.)
class ShopManager : public InstanceManager<ShopManager> {
public:
    BallType BallTypeEnum = BallType::NormalBall;  ///< the skin every ball shows
};

}  // namespace Tamber
