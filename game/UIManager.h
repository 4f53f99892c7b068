#pragma once

#include "engine/Ui.h"
#include "game/InstanceManager.h"

namespace Tamber {

/// The heads-up display and upgrade panel. (The purchases and labels come with the interface.)
class UIManager : public InstanceManager<UIManager> {
public:
    engine::Ref<engine::Image> SpeedSlider;  ///< the speed meter; fill 0..1 shows the tap boost
};

}  // namespace Tamber
