#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/interface/UIManager.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// The floor-up panel: the up arrow (this object's button), the buy panel for the next floor
/// with its price and tutorial hint, and the down arrow's interactable state.
class FloorUp : public engine::Component {
public:
    GameManager* manager = nullptr;                              ///< found at creation
    GameData* data = nullptr;                                    ///< the game controller's record
    engine::Ref<engine::GameObject> FloorDownButton;             ///< down arrow, with a button
    engine::Ref<engine::GameObject> BuyButton;                   ///< the buy panel for the next floor
    engine::Ref<engine::GameObject> UpImage;                     ///< up arrow picture, with a button
    engine::Ref<engine::GameObject> TutorialClick;               ///< hint hand on the buy button
    engine::Ref<engine::Text> CostText;                          ///< price of the next floor
    std::vector<engine::Ref<engine::Button>> BuyButtonElements;  ///< the buy panel's buttons

    void Awake() override;
    void Start() override;

    /// Connects the buy buttons to BuyNextFloor and the arrows to the panel's floor moves
    /// (once, at start; the scene only names the widgets).
    void BindButtons();
    /// Buys the next floor when the money is strictly above its price.
    void BuyNextFloor();
    /// Arrows usable, buy panel shown or hidden.
    void CheckActivePassive();
    void CostUpdate();
    void CheckTutorialClick();

    /// Label of the price once every floor is owned.
    static constexpr const char* kSoldOutText = "MAX";

private:
    /// The next floor's price; false when there is nothing left to sell (all 20 floors owned,
    /// or the price list ends).
    bool NextFloorPrice(float& price) const;
    bool CanAfford() const;
    /// Sets the button of `obj` (none: nothing), kept in `button` once found: an object keeps
    /// its button for its whole life, and the panel is checked ten times a second.
    static void SetInteractable(engine::Ref<engine::Button>& button, engine::GameObject* obj, bool value);
    engine::Ref<engine::Button> panelButton_, downButton_, upButton_;  ///< see SetInteractable
    UIManager::ShownAmount shownCost_;  ///< what CostText last showed

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(FloorUp, FloorDownButton, BuyButton, UpImage, TutorialClick, CostText,
                        BuyButtonElements)
};

}  // namespace Tamber
