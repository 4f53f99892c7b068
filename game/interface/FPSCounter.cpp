#include "game/interface/FPSCounter.h"

#include <cmath>

namespace Tamber {

void FPSCounter::Start() { m_Text = gameObject().GetComponent<engine::Text>(); }

void FPSCounter::Update() {
    float dt = runtime().time.smoothDeltaTime;
    if (timer > 0)
        timer -= dt;
    else
        timer = refresh;
    // A paused frame has no rate: keep the last one. The small allowance keeps the smoothing's
    // rounding from showing a steady 60 FPS as 59.
    bool paused = runtime().time.deltaTime <= 0 || dt <= 0;
    if (timer <= 0 && !paused) avgFramerate = std::floor(1.0f / dt + 1e-3f);
    if (m_Text) Show(*m_Text);
}

void FPSCounter::Show(engine::Text& label) {
    // The rate is only ever looked at.
    if (runtime().unobserved) return;
    if (avgFramerate == shownRate_ && display == shownDisplay_ && label.text == shownText_) return;
    shownRate_ = avgFramerate;
    shownDisplay_ = display;
    shownText_ = Label();
    label.text = shownText_;
}

std::string FPSCounter::Label() const {
    std::string text = display;
    std::string digits = std::to_string(static_cast<long long>(avgFramerate));
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + digits.size()))
        text.replace(at, 3, digits);
    return text;
}

}  // namespace Tamber
