#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/Assets.h"
#include "engine/Animator.h"
#include "engine/RuntimeApi.h"

namespace app {

// A clip file (clips/<Name>.json):
//   {"name": "JuggleKick", "length": 1.0, "loop": true,
//    "events": [{"time": 0.25, "method": "BounceEarnMoney"},
//               {"time": 0.1, "method": "ManAnimTrigger", "argument": "1Man1"}, ...]}
// "length" is seconds per cycle (> 0), each event "time" a point of the cycle in [0, 1).
// Whether a method exists is the animated object's business, not the file's.

/// Reads one clip; throws std::runtime_error naming `fileName` and the faulty entry.
engine::AnimationClip ParseClip(std::string_view text, std::string_view fileName);

/// Registers every clip listed in clips/index.json (a list of file names inside clips/).
/// Returns their names; throws std::runtime_error on a missing or faulty file.
std::vector<std::string> RegisterClips(engine::Runtime& runtime, const AssetSource& assets);

}  // namespace app
