#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace engine {

/// Layout of a UI widget; the widget is addressed by its object's name.
class RectTransform : public Component {
public:
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    ENGINE_SCENE_FIELDS(RectTransform, anchoredPosition, sizeDelta)
};

/// A UI text label.
class Text : public Component {
public:
    std::string text;
    Color color;
    ENGINE_SCENE_FIELDS(Text, text, color)
};

/// A UI image: a sprite tinted by a colour, optionally filled partly (meters, timers).
class Image : public Component {
public:
    std::string sprite;
    Color color;
    float fillAmount = 1;  ///< 0..1
    ENGINE_SCENE_FIELDS(Image, sprite, color, fillAmount)
};

/// A clickable widget; a click reaches onClick only while the button is interactable.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    ENGINE_SCENE_FIELDS(Button, interactable)
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    /// Runs the listeners as a click would (when interactable and active); false otherwise.
    bool Click();
};

/// A slider widget.
class Slider : public Component {
public:
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    ENGINE_SCENE_FIELDS(Slider, value, minValue, maxValue)
};

}  // namespace engine
