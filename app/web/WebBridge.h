#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/web/ViewWriter.h"
#include "engine/Input.h"

namespace platform {
class WebReachability;
class WebVibration;
}  // namespace platform

namespace app {

/// The game as the browser runs it: booted on the preloaded IndexedDB store and the assets
/// embedded in the module, with the browser's vibration and reachability installed. The front
/// end steps it once per animation frame and reads the view it writes.
class WebBridge {
public:
    /// Boots at once; throws what Game throws.
    explicit WebBridge(uint64_t seed);
    ~WebBridge();

    /// Runs one frame of `dt` seconds and writes the view; returns its header.
    const int32_t* Step(float dt);
    /// Queues a pointer event on the named object at a screen position (pixels, origin bottom left).
    void Pointer(engine::InputEvent::Type type, std::string target, engine::Vector2 at, engine::Vector2 delta);
    /// Queues a click on the named widget.
    void Click(std::string widget);
    void Key(std::string key);
    /// The page was hidden or shown. Delivered at once with a frame of no time, because a
    /// hidden page gets no more animation frames.
    void Pause(bool paused);
    /// The page is going away: the components hear of it (and save) before it does.
    void Quit();
    void SetOnline(bool online);

    /// The assets folder embedded into the module.
    static AssetSource EmbeddedAssets();

private:
    void RunFrameUnseen();

    std::vector<engine::LogLine> pendingLog_;  ///< lines since the last view, boot included
    std::shared_ptr<platform::WebVibration> vibration_;
    std::shared_ptr<platform::WebReachability> reachability_;
    std::unique_ptr<Game> game_;
    ViewWriter view_;
};

}  // namespace app
