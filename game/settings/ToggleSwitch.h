#pragma once

#include <functional>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

/// An on/off switch: a knob that slides between ±handleOnPosX over a background coloured by
/// state. Clicks reach it through OnPointerClick; code sets it with SetToggle.
class ToggleSwitch : public engine::Component {
public:
    engine::Ref<engine::RectTransform> handle;               ///< the sliding knob
    float handleOnPosX = 30;                                 ///< knob's x when on; off is the negation
    engine::Ref<engine::RectTransform> backgroundTransform;  ///< the background's rectangle
    engine::Ref<engine::Image> backgroundImage;              ///< the background, coloured by state
    engine::Color backgroundOnColor{0.30f, 0.85f, 0.39f, 1};
    engine::Color backgroundOffColor{0.55f, 0.55f, 0.58f, 1};
    std::function<void(bool)> OnToggle;  ///< told the new state on every change
    bool isToggled = true;               ///< current state

    /// Seconds the knob and the colour take to change.
    static constexpr float kAnimationSeconds = 0.3f;

    /// Shows the state the switch was built with.
    void Awake() override;

    /// A click on the control: switches to the other state, animated.
    void OnPointerClick();
    /// Sets the state, tells OnToggle, then shows the state held after the callback.
    void SetToggle(bool toggle, bool animate = true);
    /// Shows a state without changing isToggled and without calling OnToggle.
    void UpdateUI(bool isToggled, bool animate);
    void AnimateUI(bool isToggled);
    void SetUI(bool isToggled);
    float GetHandlePosX(bool isToggled) const;
    engine::Color GetBackgroundColor(bool isToggled) const;

private:
    void StopAnimation();

    engine::TweenRef handleTween_;
    engine::TweenRef colorTween_;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(ToggleSwitch, handle, handleOnPosX, backgroundTransform, backgroundImage,
                        backgroundOnColor, backgroundOffColor, isToggled)
};
