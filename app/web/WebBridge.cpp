#include "app/web/WebBridge.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/web/IndexedDbStorage.h"
#include "platform/web/WebReachability.h"
#include "platform/web/WebVibration.h"

namespace app {

namespace {
// Where cmake/TamberWeb.cmake embeds the assets folder in the module's file system.
constexpr const char* kAssetsRoot = "/assets/";
}  // namespace

AssetSource WebBridge::EmbeddedAssets() {
    return [](const std::string& relativePath) -> std::optional<std::string> {
        std::ifstream in(kAssetsRoot + relativePath, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}

WebBridge::WebBridge(uint64_t seed) : vibration_(std::make_shared<platform::WebVibration>()) {
    GameOptions options;
    options.seed = seed;
    options.logSink = [this](const engine::LogLine& line) { pendingLog_.push_back(line); };
    game_ = std::make_unique<Game>(std::make_shared<platform::IndexedDbStorage>(), EmbeddedAssets(), options);
    engine::Runtime& rt = game_->runtime();
    rt.SetService<platform::Vibration>(vibration_);
    reachability_ = std::make_shared<platform::WebReachability>(
        [&rt](std::function<void()> notification) { rt.Post(std::move(notification)); });
    rt.SetService<platform::Reachability>(reachability_);
}

WebBridge::~WebBridge() = default;

const int32_t* WebBridge::Step(float dt) {
    game_->Step(dt);
    view_.Write(game_->runtime(), vibration_->TakeRequests(), pendingLog_);
    pendingLog_.clear();
    return view_.header();
}

void WebBridge::Pointer(engine::InputEvent::Type type, std::string target, engine::Vector2 at,
                        engine::Vector2 delta) {
    engine::InputEvent e;
    e.type = type;
    e.target = std::move(target);
    e.pointer.position = at;
    e.pointer.delta = delta;
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Click(std::string widget) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Click;
    e.target = std::move(widget);
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Key(std::string key) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Key;
    e.key = std::move(key);
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Pause(bool paused) {
    game_->runtime().QueuePause(paused);
    RunFrameUnseen();
}

void WebBridge::Quit() {
    game_->runtime().QueueQuit();
    RunFrameUnseen();
}

void WebBridge::SetOnline(bool online) { reachability_->OnBrowserChanged(online); }

// The widget diff is kept against what the front end last saw, so skipping one view loses
// nothing but the frame's sounds.
void WebBridge::RunFrameUnseen() { game_->Step(0); }

}  // namespace app
