#pragma once

#include "engine/Runtime.h"

namespace Tamber {

/// The button that opens the shop; shows a hint hand until the shop has been opened once.
class ShopButton : public engine::Component {
public:
    engine::Ref<engine::GameObject> tutorialClick;  ///< the hint hand

    void Start() override;

    /// Shows the hint exactly while the shop has never been opened.
    void TutorialClickCheck();
};

}  // namespace Tamber
