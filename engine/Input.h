#pragma once

#include <string>
#include <unordered_set>

#include "engine/Math.h"

namespace engine {

/// A pointer event delivered to the components of the object under the pointer.
struct PointerEvent {
    Vector2 position;  ///< screen position in pixels, origin bottom left
    Vector2 delta;     ///< movement since the last event (drags)
};

/// One input event queued by the host, delivered at the start of the next frame.
struct InputEvent {
    enum class Type { PointerDown, PointerUp, Drag, Click, Key };
    Type type = Type::PointerDown;
    std::string target;     ///< object under the pointer, or the clicked widget's name
    PointerEvent pointer;
    std::string key;        ///< for Key events
};

/// Input state of the current frame.
struct InputState {
    Vector2 mousePosition;
    bool buttonHeld = false;      ///< primary button held
    bool buttonDown = false;      ///< pressed this frame
    bool buttonUp = false;        ///< released this frame
    std::unordered_set<std::string> keysDown;  ///< keys pressed this frame

    bool GetMouseButton(int button) const { return button == 0 && buttonHeld; }
    bool GetMouseButtonDown(int button) const { return button == 0 && buttonDown; }
    bool GetMouseButtonUp(int button) const { return button == 0 && buttonUp; }
    bool GetKeyDown(const std::string& key) const { return keysDown.count(key) != 0; }
};

}  // namespace engine
