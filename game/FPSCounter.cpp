/*
 * Shows the frame rate as text: a countdown picks the frames on which the smoothed frame time is
 * sampled, and the label is rebuilt on every frame.
 */
#include "game/FPSCounter.h"

#include <cmath>

namespace Tamber {

void FPSCounter::Start() { m_Text = gameObject().GetComponent<engine::Text>(); }

void FPSCounter::Update() {
    float dt = runtime().time.smoothDeltaTime;
    if (timer > 0)
        timer -= dt;
    else
        timer = refresh;
    // A paused frame has no rate: keep the last one.
    if (timer <= 0 && dt > 0) avgFramerate = std::trunc(1.0f / dt);
    if (m_Text) m_Text->text = Label();
}

std::string FPSCounter::Label() const {
    std::string text = display;
    std::string digits = std::to_string(static_cast<long long>(avgFramerate));
    // The search resumes after the inserted digits, so each placeholder is replaced once: a rate
    // of 59 turns "{0} FPS" into "59 FPS".
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + digits.size()))
        text.replace(at, 3, digits);
    return text;
}

}  // namespace Tamber
