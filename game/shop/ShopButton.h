#pragma once

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"

namespace Tamber {

/// The button that opens the shop; shows a hint hand until the shop has been opened once.
class ShopButton : public engine::Component {
public:
    engine::Ref<engine::GameObject> tutorialClick;  ///< the hint hand

    void Start() override;

    /// Shows the hint exactly while the shop has never been opened.
    void TutorialClickCheck();

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(ShopButton, tutorialClick)
};

}  // namespace Tamber
