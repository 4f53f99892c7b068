#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/web/ViewWriter.h"
#include "engine/Input.h"

namespace platform {
class MemoryEventLog;
class StandInAdMediation;
class StandInAnalytics;
class StandInConsent;
class WebAppLifecycle;
class WebReachability;
class WebVibration;
}  // namespace platform

namespace app {

/// The game as the browser runs it: booted on the preloaded IndexedDB store and the assets
/// embedded in the module, with the browser's vibration and reachability and the stand-in
/// services (ads, consent, analytics, attribution) installed. The front end steps it once per
/// animation frame, reads the view it writes and draws the services' screens from it.
class WebBridge {
public:
    struct Options {
        uint64_t seed = 1;
        /// Name of the ad network's profile, assets/services/ads/<name>.json.
        std::string adProfile = "default";
    };

    /// Boots at once; throws what Game throws.
    explicit WebBridge(Options options);
    ~WebBridge();

    /// Runs one frame of `dt` seconds and writes the view; returns its header.
    const int32_t* Step(float dt);
    /// Queues a pointer event on the named object at a screen position (pixels, origin bottom left).
    void Pointer(engine::InputEvent::Type type, std::string target, engine::Vector2 at,
                 engine::Vector2 delta);
    /// Queues a click on the named widget.
    void Click(std::string widget);
    void Key(std::string key);
    /// The page was hidden or shown. Delivered at once with a frame of no time, because a
    /// hidden page gets no more animation frames.
    void Pause(bool paused);
    /// The page is going away: the components hear of it (and save) before it does.
    void Quit();
    void SetOnline(bool online);
    /// The developer console's switch: the game sees no connection while it is on.
    void ForceOffline(bool offline);
    /// Whether the page reads information lines (its developer console is open). Warnings and
    /// errors always cross; information lines only while someone reads them, since the SDK's
    /// timers write several a frame. The last ones are held meanwhile and cross when reading starts.
    void ReadInfoLog(bool read);

    /// The player's answer in the consent dialog; false when no form waits for one.
    bool AnswerConsent(bool agreed);
    /// The developer console's reset: the consent client forgets the decision, so the next
    /// start asks again.
    void ResetConsent();
    /// The ad overlay's close button and click-through; false when no ad is on screen.
    bool CloseAd();
    bool ClickAd();

    /// Test pages only: merges `json` ({"record": {...}, "prefs": {"Key": 1}}) over the restored
    /// record and the preference store before the game scene opens. Objects merge member by
    /// member; an object over a list patches the entries it names by index ({"1": {...}}).
    /// False, with the reason, when the text does not fit the record.
    bool SeedForTest(const std::string& json, std::string* error);

    /// Settings' "Export progress": {"code": "TAMBER-..."} or {"error": "..."}, as JSON. The
    /// game pauses and resumes first, so it stores what it stores only on a pause.
    std::string ExportSaveCode();
    /// Checks a save code completely: {"ok": true, and SaveContents::SummaryJson's figures} or
    /// {"ok": false, "error": "..."}, as JSON. Changes nothing.
    std::string CheckSaveCode(const std::string& text);
    /// Settings' "Import progress": puts the code's progress in place of the stored one, which
    /// is kept first in IndexedDB's "kept" store, in the same transaction. From then on the game
    /// is no longer stepped nor saved, so nothing writes the old progress back; the page starts
    /// again once the write has landed. {"ok": true, "kept": name} or {"ok": false, "error"}.
    std::string ImportSaveCode(const std::string& text);

    /// The page is about to put stored progress back itself (a kept copy): from now on the game
    /// is no longer stepped nor saved, as after ImportSaveCode.
    void HoldForReplacement() { replaced_ = true; }

    /// The assets folder embedded into the module.
    static AssetSource EmbeddedAssets();

private:
    void InstallServices(engine::Runtime& runtime, const AssetSource& assets);
    ServicesState ReadServices();
    void RunFrameUnseen();

    Options options_;
    std::vector<engine::LogLine> pendingLog_;  ///< lines since the last view, boot included
    bool readInfoLog_ = false;                 ///< information lines go to the page too
    std::deque<engine::LogLine> heldInfo_;     ///< the last information lines while nobody reads
    std::shared_ptr<platform::WebAppLifecycle> lifecycle_;
    bool closedSent_ = false;  ///< the view has been told that the app closed
    bool replaced_ = false;    ///< the stored progress is replaced under the game: it stops
    std::shared_ptr<platform::WebVibration> vibration_;
    std::shared_ptr<platform::WebReachability> reachability_;
    std::shared_ptr<platform::MemoryEventLog> events_;
    std::shared_ptr<platform::StandInAdMediation> ads_;
    std::shared_ptr<platform::StandInConsent> consent_;
    std::shared_ptr<platform::StandInAnalytics> analytics_;
    std::function<void(bool)> consentAnswer_;  ///< set while the consent form waits
    std::vector<std::string> remoteKeys_;      ///< the analytics profile's remote value keys
    std::unique_ptr<Game> game_;
    ViewWriter view_;
};

}  // namespace app
