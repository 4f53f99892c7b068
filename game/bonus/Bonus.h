#pragma once

#include "engine/Animator.h"
#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"

namespace Tamber {

class GameManager;

/// The bonus meter on the bonus button: fills with play time, and once full makes the button
/// pressable and shows its ready decoration.
class Bonus : public engine::Component {
public:
    engine::Ref<engine::Image> FillImage;            ///< the meter (0..1)
    engine::Ref<engine::GameObject> animationImage;  ///< shown while the meter is full
    engine::Ref<engine::GameObject> TutorialClick;   ///< hint hand, only before the first bonus
    engine::Animator* anim = nullptr;                ///< the button's own animator, taken at start
    float normalFillTimeInSeconds = 1000;
    float firstTimeFillTimeInSeconds = 666.67f;
    float fillRate = 0;  ///< fill per second, recomputed every frame

    void OnEnable() override;
    void Start() override;
    void Update() override { Fill(); }
    void OnDisable() override;

    /// Advances the meter by one frame and refreshes the button's ready state.
    void Fill();
    /// Empties the stored meter as the bonus starts: the meter stops writing it while its button
    /// is hidden, and a restart during the bonus must not find it full.
    void OnBonus();

private:
    engine::Ref<engine::Button> button_;  ///< the object's button, found at the first fill
    engine::Ref<GameManager> manager_;    ///< the scene's controller, found at the first fill

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(Bonus, FillImage, animationImage, TutorialClick, normalFillTimeInSeconds,
                        firstTimeFillTimeInSeconds)
};

}  // namespace Tamber
