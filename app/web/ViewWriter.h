#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Ui.h"

namespace engine {
class Animator;
class Camera;
class GameObject;
class MeshFilter;
class ParticleEffect;
class Renderer;
class Runtime;
class TextMesh;
class VirtualCamera;
}  // namespace engine

namespace app {

/// Word offsets of the view header (int32 and float32 words read by web/src/core/View.ts).
enum ViewHeader : int32_t {
    kHeaderFrame,         ///< the runtime's frame count
    kHeaderStringsReset,  ///< 1 when the string table starts over this frame
    kHeaderStringsPtr,    ///< byte address of the new string entries (uint16 units)
    kHeaderStringsUnits,  ///< units of the new entries: per entry its length, then its units
    kHeaderStringsCount,  ///< new entries; their ids follow the ones handed over before
    kHeaderObjectsPtr,    ///< byte address of the object table
    kHeaderObjectCount,
    kHeaderObjectStride,  ///< words per object
    kHeaderWidgetsPtr,    ///< byte address of the widget diff
    kHeaderWidgetCount,
    kHeaderWidgetStride,  ///< words per widget
    kHeaderTextPtr,       ///< byte address of this frame's texts (widget texts, log lines)
    kHeaderTextUnits,
    kHeaderSoundsPtr,  ///< pairs: clip string id, volume (float)
    kHeaderSoundCount,
    kHeaderHapticsPtr,  ///< milliseconds of each vibration requested
    kHeaderHapticCount,
    kHeaderLogPtr,  ///< triples: severity, text offset, text length
    kHeaderLogCount,
    kHeaderTime,       ///< float: game time
    kHeaderTimeScale,  ///< float
    kHeaderScene,      ///< active scene build index
    kHeaderStepMs,     ///< float: milliseconds the game's frame took (the view excluded)
    kHeaderViewMs,     ///< float: milliseconds writing this view took
    kHeaderServicesPtr,  ///< byte address of the services record (ViewServices words)
    kHeaderWords
};

/// Word offsets within one object record.
enum ViewObject : int32_t {
    kObjIndex,  ///< slot index: with the generation, a stable object id
    kObjGeneration,
    kObjParent,                       ///< slot index of the parent, -1 for a root
    kObjName,                         ///< string id
    kObjPosition,                     ///< 3 floats, world space of the core (left-handed, y up)
    kObjRotation = kObjPosition + 3,  ///< 4 floats, world quaternion x y z w
    kObjScale = kObjRotation + 4,     ///< 3 floats, lossy world scale
    kObjMesh = kObjScale + 3,         ///< string id or -1
    kObjMaterial,                     ///< string id or -1 (also -1 while the renderer is disabled)
    kObjState,                        ///< animator state string id or -1
    kObjStateTime,                    ///< float: normalised time within the cycle, 0..1
    kObjTriggers,                     ///< animator trigger counter (low 31 bits)
    kObjLastTrigger,                  ///< string id of the last trigger or -1
    kObjText,                         ///< TextMesh string id or -1
    kObjFlags,                        ///< ViewObjectFlag bits
    kObjEffect,                       ///< float: particle start lifetime, or camera field of view
    kObjShake,                        ///< float: virtual camera noise amplitude gain
    kObjSpeed,                        ///< float: animator playback speed (its "speed" float times its factor)
    kObjPriority,                     ///< virtual camera priority
    kObjStride
};

enum ViewObjectFlag : int32_t {
    kFlagRenderer = 1,
    kFlagMesh = 2,
    kFlagParticle = 4,
    kFlagParticlePlaying = 8,
    kFlagTextMesh = 16,
    kFlagAnimator = 32,
    kFlagCamera = 64,
    kFlagVirtualCamera = 128,
};

/// Word offsets within one widget record of the diff.
enum ViewWidget : int32_t {
    kWidName,        ///< string id
    kWidFlags,       ///< ViewWidgetFlag bits
    kWidTextOffset,  ///< units into this frame's texts
    kWidTextLength,
    kWidScale,                   ///< 2 floats: local scale x y
    kWidFill = kWidScale + 2,    ///< float
    kWidColor,                   ///< 4 floats: image colour, or text colour when there is no image
    kWidSprite = kWidColor + 4,  ///< string id or -1
    kWidSliderValue,             ///< float
    kWidAnchored,                ///< 2 floats: anchored position, or local position without a RectTransform
    kWidParent = kWidAnchored + 2,  ///< string id of the parent's name, -1 for a root
    kWidStride
};

enum ViewWidgetFlag : int32_t {
    kWidgetAlive = 1,   ///< 0: the widget is gone
    kWidgetActive = 2,  ///< active in hierarchy
    kWidgetHasText = 4,
    kWidgetHasImage = 8,
    kWidgetHasButton = 16,
    kWidgetInteractable = 32,
    kWidgetHasSlider = 64,
    kWidgetHasAnimator = 128,
    kWidgetAnimatorActive = 256,  ///< its animator's bool "Active" (floor arrows show by it)
};

/// Word offsets within the services record: what the stand-in services' screens and the
/// developer console show. String ids are -1 when there is none.
enum ViewServices : int32_t {
    kSvcFlags,         ///< ViewServicesFlag bits
    kSvcAdFormat,      ///< the full-screen ad on screen: 0 interstitial, 1 rewarded; -1 none
    kSvcAdSecondsLeft, ///< float: real seconds until it closes by itself
    kSvcAdPlacement,   ///< string id
    kSvcAdNetwork,     ///< string id
    kSvcAdUnit,        ///< string id
    kSvcBannerNetwork, ///< string id of the banner on screen, -1 without one
    kSvcBannerTop,     ///< 1 when the banner sits at the top of the screen
    kSvcConsentStatus, ///< platform::ConsentStatus as a number, -1 without the service
    kSvcInterstitialShows,
    kSvcRewardedShows,
    kSvcBannerShows,
    kSvcAdClicks,
    kSvcAdRevenue,     ///< float: USD of every impression
    kSvcAdLoads,       ///< load attempts
    kSvcAdLoadFailures,
    kSvcAdProfile,     ///< string id of the ad network's profile name
    kSvcEventsPtr,     ///< pairs: text offset, text length (event log lines sent this frame)
    kSvcEventCount,
    kSvcRemotePtr,     ///< pairs: key string id, value string id (-1 while not delivered)
    kSvcRemoteCount,
    kSvcWords
};

enum ViewServicesFlag : int32_t {
    kSvcHasAds = 1,
    kSvcHasConsent = 2,
    kSvcHasAnalytics = 4,
    kSvcConsentForm = 8,     ///< the consent form waits for the player's answer
    kSvcReachable = 16,      ///< what the game's reachability says
    kSvcForcedOffline = 32,  ///< the developer console's offline switch is on
    kSvcAdsStarted = 64,
    kSvcRemoteReady = 128,
};

/// The services' state for one view, filled by the host.
struct ServicesState {
    int32_t flags = 0;
    int32_t adFormat = -1;
    float adSecondsLeft = 0;
    std::string adPlacement, adNetwork, adUnit;
    std::string bannerNetwork;  ///< empty: no banner on screen
    bool bannerTop = false;
    int32_t consentStatus = -1;
    int32_t interstitialShows = 0, rewardedShows = 0, bannerShows = 0, adClicks = 0;
    float adRevenue = 0;
    int32_t adLoads = 0, adLoadFailures = 0;
    std::string adProfile;
    std::vector<std::string> events;                        ///< new event log lines
    std::vector<std::pair<std::string, std::string>> remote;  ///< empty value: not delivered
};

/// Writes what the browser draws after each frame into buffers in module memory: the header,
/// new string-table entries, the drawn objects, the changed widgets, the frame's sounds,
/// vibrations and log lines, and the services' state. Everything stays valid until the next
/// Write. What it learns of an object (its components, its strings' ids, whether it belongs to
/// the interface) is kept per slot, so a frame costs little more than copying the transforms.
class ViewWriter {
public:
    /// Fills the buffers from the runtime's current state, with the frame's vibrations (ms) and
    /// the log lines written since the last Write.
    void Write(engine::Runtime& runtime, const std::vector<int32_t>& vibrations,
               const std::vector<engine::LogLine>& logLines, const ServicesState& services = {});
    const int32_t* header() const { return header_; }
    /// Forgets what the front end was sent, so the next Write sends every widget again.
    void ResendAll();
    /// Records the frame's timings in the header.
    void SetTimings(float stepMs, float viewMs);

private:
    /// A string as last seen in one place, with its id in the table.
    struct Cached {
        std::string text;
        int32_t id = -1;
        uint32_t epoch = 0;
    };
    /// What the writer knows of one object slot.
    struct Slot {
        uint32_t generation = UINT32_MAX;
        size_t componentCount = SIZE_MAX;
        engine::Renderer* renderer = nullptr;
        engine::MeshFilter* meshFilter = nullptr;
        engine::ParticleEffect* particle = nullptr;
        engine::TextMesh* textMesh = nullptr;
        engine::Animator* animator = nullptr;
        engine::Camera* camera = nullptr;
        engine::VirtualCamera* virtualCamera = nullptr;
        engine::RectTransform* rect = nullptr;
        engine::Text* text = nullptr;
        engine::Image* image = nullptr;
        engine::Button* button = nullptr;
        engine::Slider* slider = nullptr;
        bool hasComponents = false;
        uint32_t seenStamp = 0, worldStamp = 0, interfaceStamp = 0;
        bool isInterface = false;
        engine::Vector3 position, scale;
        engine::Quaternion rotation;
        Cached name, mesh, material, state, trigger, textMeshText, sprite;
    };
    struct WidgetState {
        int32_t flags = 0;
        std::string text;
        int32_t sprite = -1, parent = -1;
        float scaleX = 1, scaleY = 1, fill = 1, sliderValue = 0, x = 0, y = 0;
        engine::Color color;
        bool operator==(const WidgetState&) const = default;
    };

    int32_t Intern(const std::string& text);
    int32_t Id(Cached& cached, const std::string& text);
    int32_t IdOrNone(Cached& cached, const std::string& text) { return text.empty() ? -1 : Id(cached, text); }
    int32_t AppendText(const std::string& utf8);
    Slot& SlotOf(const engine::GameObject& obj);
    bool IsInterface(const engine::GameObject& obj);
    void UpdateWorld(const engine::GameObject& obj, Slot& slot);
    void WriteObject(const engine::GameObject& obj, Slot& slot);
    void WriteWidgets();
    void ReadWidget(const engine::GameObject& obj, Slot& slot, WidgetState& out);
    void WriteWidget(int32_t name, const WidgetState& state);
    void WriteSounds(engine::Runtime& runtime);
    void WriteLog(const std::vector<engine::LogLine>& lines);
    void WriteServices(const ServicesState& services);

    int32_t header_[kHeaderWords] = {};
    std::unordered_map<std::string, int32_t> strings_;  ///< interned text -> id
    uint32_t epoch_ = 1;                                 ///< bumped when the table starts over
    std::vector<uint16_t> newStrings_;
    int32_t newStringCount_ = 0;
    std::vector<Slot> slots_;  ///< by object slot index
    uint32_t stamp_ = 0;       ///< this Write's number, for the per-slot memos
    std::vector<int32_t> objects_;  ///< int32 and float words (floats stored bitwise)
    size_t objectCount_ = 0;        ///< records written into objects_ this Write
    std::vector<int32_t> widgets_;
    std::vector<uint16_t> text_;
    std::vector<int32_t> sounds_;
    std::vector<int32_t> haptics_;
    std::vector<int32_t> log_;
    std::vector<int32_t> services_;
    std::vector<int32_t> serviceLists_;
    Cached adProfile_, adPlacement_, adNetwork_, adUnit_, bannerNetwork_;
    std::vector<Cached> remoteKeys_, remoteValues_;
    // Widgets by name id: the object drawn this Write (first active one, else first one).
    std::vector<const engine::GameObject*> widgetObject_;
    std::vector<uint32_t> widgetStamp_;
    std::vector<int32_t> widgetOrder_;
    std::vector<const engine::GameObject*> interface_;  ///< this Write's interface objects, in order
    WidgetState current_;
    std::unordered_map<int32_t, WidgetState> sent_;  ///< name id -> last state sent
};

}  // namespace app
