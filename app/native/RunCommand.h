#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/native/CommandLine.h"

namespace app {

/// What `tamber run` was asked to do.
struct RunOptions {
    std::string dataDir;         ///< empty: the default data folder
    std::string assetsDir;       ///< empty: found as DataFolder::AssetsFolder says
    double seconds = -1;         ///< game time to play; required
    float dt = 1.0f / 60.0f;     ///< the fixed frame step, at most FrameStep::MaxStep()
    int64_t frames = 0;          ///< frames in `seconds` at `dt`
    int64_t framesPerStatus = 0; ///< frames between status lines; 0: only the final one
    uint64_t seed = 1;           ///< seed of the runtime's random source
    double statusEvery = 0;      ///< game seconds between status lines; 0: only the final one
    bool verbose = false;        ///< also print the log's information lines
    std::string bot;             ///< empty: nobody plays; else a name of Bot::Names()
    std::string ads = "default"; ///< ad network profile: assets/services/ads/<name>.json
    bool offline = false;        ///< the device reports no network, whatever its interfaces say
    std::string consent;         ///< the consent answer: yes, no or error; empty: the profile's
    bool resetConsent = false;   ///< forget the consent decision of earlier runs first
    bool strict = false;         ///< exit 1 when the game watch found a stall or a broken invariant

    /// Reads the flags of `tamber run`; throws UsageError.
    static RunOptions Parse(const std::vector<std::string>& args);
};

/// `tamber run`: plays the game headless on the data folder's storage at a fixed step, as fast
/// as possible, printing status lines; returns the exit code.
int RunCommand(const std::vector<std::string>& args, CommandContext& context);

}  // namespace app
