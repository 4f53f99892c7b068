#pragma once

#include <cstdint>

namespace engine {

/// The frame clocks. Only Runtime::Step advances them.
struct Clock {
    float deltaTime = 0;            ///< scaled seconds of this frame; 0 while timeScale is 0
    float unscaledDeltaTime = 0;    ///< seconds of this frame as the host measured them
    float smoothDeltaTime = 0;      ///< deltaTime smoothed over recent frames
    double time = 0;                ///< scaled seconds since start-up
    double unscaledTime = 0;        ///< unscaled seconds since start-up
    double realtimeSinceStartup = 0;///< real seconds since start-up (sum of host frame times)
    int64_t frameCount = 0;         ///< frames stepped so far
    float timeScale = 1;            ///< game-time speed; 0 pauses game time
    int targetFrameRate = -1;       ///< frame rate the game asks of the host; -1 = host default
    float maximumDeltaTime = 1.0f / 3.0f;  ///< a long hitch counts as at most this much game time
};

}  // namespace engine
