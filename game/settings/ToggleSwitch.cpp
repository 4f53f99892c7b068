/*
 * Keeps one boolean state and draws it either at once (SetUI) or as a slide (AnimateUI). Both
 * drawing paths stop any running tweens first, since a leftover tween would go on overwriting the
 * position and colour just set.
 */
#include "game/settings/ToggleSwitch.h"

void ToggleSwitch::Awake() { SetUI(isToggled); }

void ToggleSwitch::OnPointerClick() { SetToggle(!isToggled); }

void ToggleSwitch::SetToggle(bool toggle, bool animate) {
    // Stored before the callback runs, so that code reading isToggled from inside OnToggle sees
    // the new state.
    isToggled = toggle;
    if (OnToggle) OnToggle(toggle);
    // The callback may have set the state again; show what holds now.
    UpdateUI(isToggled, animate);
}

void ToggleSwitch::UpdateUI(bool on, bool animate) {
    if (animate)
        AnimateUI(on);
    else
        SetUI(on);
}

void ToggleSwitch::AnimateUI(bool on) {
    StopAnimation();
    if (handle) {
        // The tween captures its own reference to the knob, not the switch, and tests it at each
        // step.
        engine::Ref<engine::RectTransform> knob = handle;
        // Starts from the knob's present x: a click while it passes 10 on its way to 30 sends it
        // from 10 to -30 without a jump.
        handleTween_ = engine::Tween::Value(handle->anchoredPosition.x, GetHandlePosX(on), kAnimationSeconds,
                                            [knob](float x) {
                                                if (knob) knob->anchoredPosition.x = x;
                                            })
                           .SetEase(engine::Ease::OutQuad);
    }
    if (backgroundImage)
        colorTween_ = engine::Tween::Color(*backgroundImage, GetBackgroundColor(on), kAnimationSeconds)
                          .SetEase(engine::Ease::OutQuad);
}

void ToggleSwitch::SetUI(bool on) {
    StopAnimation();
    if (handle) handle->anchoredPosition.x = GetHandlePosX(on);
    if (backgroundImage) backgroundImage->color = GetBackgroundColor(on);
}

float ToggleSwitch::GetHandlePosX(bool on) const { return on ? handleOnPosX : -handleOnPosX; }

engine::Color ToggleSwitch::GetBackgroundColor(bool on) const {
    return on ? backgroundOnColor : backgroundOffColor;
}

void ToggleSwitch::StopAnimation() {
    // A newer state wins over a slide still under way.
    handleTween_.Kill();
    colorTween_.Kill();
}
