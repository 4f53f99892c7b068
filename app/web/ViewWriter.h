#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Ui.h"

namespace engine {
class GameObject;
class Runtime;
}  // namespace engine

namespace app {

/// Word offsets of the view header (int32 and float32 words read by web/src/core/View.ts).
enum ViewHeader : int32_t {
    kHeaderFrame,            ///< the runtime's frame count
    kHeaderStringsReset,     ///< 1 when the string table starts over this frame
    kHeaderStringsPtr,       ///< byte address of the new string entries (uint16 units)
    kHeaderStringsUnits,     ///< units of the new entries: per entry its length, then its units
    kHeaderStringsCount,     ///< new entries; their ids follow the ones handed over before
    kHeaderObjectsPtr,       ///< byte address of the object table
    kHeaderObjectCount,
    kHeaderObjectStride,     ///< words per object
    kHeaderWidgetsPtr,       ///< byte address of the widget diff
    kHeaderWidgetCount,
    kHeaderWidgetStride,     ///< words per widget
    kHeaderTextPtr,          ///< byte address of this frame's texts (widget texts, log lines)
    kHeaderTextUnits,
    kHeaderSoundsPtr,        ///< pairs: clip string id, volume (float)
    kHeaderSoundCount,
    kHeaderHapticsPtr,       ///< milliseconds of each vibration requested
    kHeaderHapticCount,
    kHeaderLogPtr,           ///< triples: severity, text offset, text length
    kHeaderLogCount,
    kHeaderTime,             ///< float: game time
    kHeaderTimeScale,        ///< float
    kHeaderScene,            ///< active scene build index
    kHeaderWords
};

/// Word offsets within one object record.
enum ViewObject : int32_t {
    kObjIndex,          ///< slot index: with the generation, a stable object id
    kObjGeneration,
    kObjParent,         ///< slot index of the parent, -1 for a root
    kObjName,           ///< string id
    kObjPosition,       ///< 3 floats, world space of the core (left-handed, y up)
    kObjRotation = kObjPosition + 3,  ///< 4 floats, world quaternion x y z w
    kObjScale = kObjRotation + 4,     ///< 3 floats, lossy world scale
    kObjMesh = kObjScale + 3,         ///< string id or -1
    kObjMaterial,       ///< string id or -1 (also -1 while the renderer is disabled)
    kObjState,          ///< animator state string id or -1
    kObjStateTime,      ///< float: normalised time within the cycle, 0..1
    kObjTriggers,       ///< animator trigger counter (low 31 bits)
    kObjLastTrigger,    ///< string id of the last trigger or -1
    kObjText,           ///< TextMesh string id or -1
    kObjFlags,          ///< ViewObjectFlag bits
    kObjEffect,         ///< float: particle start lifetime, or camera field of view
    kObjShake,          ///< float: virtual camera noise amplitude gain
    kObjSpeed,          ///< float: animator playback speed (its "speed" float times its factor)
    kObjPriority,       ///< virtual camera priority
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
    kWidName,           ///< string id
    kWidFlags,          ///< ViewWidgetFlag bits
    kWidTextOffset,     ///< units into this frame's texts
    kWidTextLength,
    kWidScale,          ///< 2 floats: local scale x y
    kWidFill = kWidScale + 2,  ///< float
    kWidColor,          ///< 4 floats: image colour, or text colour when there is no image
    kWidSprite = kWidColor + 4,  ///< string id or -1
    kWidSliderValue,    ///< float
    kWidAnchored,       ///< 2 floats: anchored position, or local position without a RectTransform
    kWidParent = kWidAnchored + 2,  ///< string id of the parent's name, -1 for a root
    kWidStride
};

enum ViewWidgetFlag : int32_t {
    kWidgetAlive = 1,       ///< 0: the widget is gone
    kWidgetActive = 2,      ///< active in hierarchy
    kWidgetHasText = 4,
    kWidgetHasImage = 8,
    kWidgetHasButton = 16,
    kWidgetInteractable = 32,
    kWidgetHasSlider = 64,
};

/// Writes what the browser draws after each frame into buffers in module memory: the header,
/// new string-table entries, the objects outside the interface, the changed widgets, the
/// frame's sounds, vibrations and log lines. Everything stays valid until the next Write.
class ViewWriter {
public:
    /// Fills the buffers from the runtime's current state, with the frame's vibrations (ms) and
    /// the log lines written since the last Write.
    void Write(engine::Runtime& runtime, const std::vector<int32_t>& vibrations,
               const std::vector<engine::LogLine>& logLines);
    const int32_t* header() const { return header_; }
    /// Forgets what the front end was sent, so the next Write sends every widget again.
    void ResendAll();

private:
    struct WidgetState {
        bool alive = false;
        bool active = false;
        bool hasText = false, hasImage = false, hasButton = false, interactable = false, hasSlider = false;
        std::string text, sprite, parent;
        float scaleX = 1, scaleY = 1, fill = 1, sliderValue = 0, x = 0, y = 0;
        engine::Color color;
        bool operator==(const WidgetState&) const = default;
    };

    int32_t Intern(const std::string& text);
    int32_t InternOrNone(const std::string& text) { return text.empty() ? -1 : Intern(text); }
    int32_t AppendText(const std::string& utf8);
    void WriteObject(engine::GameObject& obj);
    void WriteWidgets(engine::Runtime& runtime);
    void WriteWidget(const std::string& name, const WidgetState& state);
    void WriteSounds(engine::Runtime& runtime);
    void WriteLog(const std::vector<engine::LogLine>& lines);
    static WidgetState ReadWidget(const engine::GameObject& obj);

    int32_t header_[kHeaderWords] = {};
    std::unordered_map<std::string, int32_t> strings_;  ///< interned text -> id
    std::vector<uint16_t> newStrings_;
    int32_t newStringCount_ = 0;
    bool stringsReset_ = false;
    std::vector<int32_t> objects_;   ///< int32 and float words (floats stored bitwise)
    std::vector<int32_t> widgets_;
    std::vector<uint16_t> text_;
    std::vector<int32_t> sounds_;
    std::vector<int32_t> haptics_;
    std::vector<int32_t> log_;
    std::unordered_map<std::string, WidgetState> sent_;  ///< widget name -> last state sent
};

}  // namespace app
