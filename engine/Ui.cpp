#include "engine/Ui.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    auto listeners = onClick;  // a listener may change the list
    for (auto& fn : listeners) fn();
    return true;
}

}  // namespace engine
