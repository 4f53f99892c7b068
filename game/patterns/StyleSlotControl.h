#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// The kick-style slot bar: one button per unlocked kick style, stacked above the button that
/// buys a kick style. The chosen style's slot is tinted green; tapping another one chooses
/// that style and lays the pattern out again with it.
class StyleSlotControl : public engine::Component {
public:
    GameManager* manager = nullptr;  ///< found at creation
    GameData* data = nullptr;        ///< the game controller's record
    std::vector<engine::Ref<engine::GameObject>> AllSlots;        ///< one slot per kick style 0..4; set in the scene
    std::vector<engine::Ref<engine::GameObject>> AvailableSlots;  ///< the unlocked styles' slots
    engine::Ref<engine::GameObject> AddKickStyleButton;  ///< its local height is the column's foot; set in the scene

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    /// Shows the slots of the unlocked styles and stacks them above the add button.
    void SetSlotPosition();
    /// Tints the chosen style's slot green and the others white.
    void CheckActiveKickStyle();
    /// Slot `index` tapped: choose that kick style.
    void SetAnimTypeButton(int index);
    /// Makes each slot's button call SetAnimTypeButton with the slot's index (once).
    void BindSlotButtons();

    void OnAddKickStyle() { SetSlotPosition(); }
    void OnSetNewPattern();
    void OnPatternBegin();
    void OnReorganizePattern() {}

    /// Vertical distance between two slots, and from the add button to the first.
    static constexpr float kSlotSpacing = 130;

private:
    bool slotsBound_ = false;
    /// AvailableSlots' images in the same order, each kept once found on its slot (the same id):
    /// a slot keeps its image for its whole life, and the highlight is checked every 0.1 s.
    std::vector<engine::Ref<engine::Image>> slotImages_;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(StyleSlotControl, AllSlots, AddKickStyleButton)
};

}  // namespace Tamber
