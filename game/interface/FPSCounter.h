#pragma once

#include <limits>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"

namespace Tamber {

/// Shows the frame rate, refreshed every `refresh` seconds from the smoothed frame time.
class FPSCounter : public engine::Component {
public:
    float timer = 0;                    ///< seconds until the next refresh
    float refresh = 0;                  ///< refresh interval; set in the scene
    float avgFramerate = 0;             ///< the rate shown
    std::string display = "{0} FPS";    ///< "{0}" is replaced by the rate
    engine::Ref<engine::Text> m_Text;   ///< taken from this object at start

    void Start() override;
    void Update() override;

    /// `display` with "{0}" replaced by the rate in plain digits.
    std::string Label() const;

private:
    /// Writes the label, whose text is made again only when the rate, the pattern or the label's
    /// text changed: it is written every frame and changes a few times a second at most.
    void Show(engine::Text& label);

    float shownRate_ = std::numeric_limits<float>::quiet_NaN();  ///< the rate last shown; none yet
    std::string shownDisplay_;                                   ///< the pattern last shown
    std::string shownText_;                                      ///< the text last written

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(FPSCounter, refresh, display)
};

}  // namespace Tamber
