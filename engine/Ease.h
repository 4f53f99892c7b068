#pragma once

#include <optional>
#include <string_view>

namespace engine {

/// Easing curves: `linear`, `spring`, `outExpo`, `outBack`, `inBack` and the usual Penner set.
enum class Ease {
    Linear,
    Spring,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

/// Progress of the curve at t in [0, 1]: 0 at 0, 1 at 1, possibly overshooting between.
float Evaluate(Ease ease, float t);
/// The curve of a name such as "outExpo" or "spring"; nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
