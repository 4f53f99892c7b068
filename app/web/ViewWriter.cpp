#include "app/web/ViewWriter.h"

#include <cstring>

#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "platform/Utf16.h"

namespace app {

namespace {

// Money labels and log texts would grow the table without end; past this many entries it starts
// over and the front end drops its copy.
constexpr size_t kMaxStrings = 20000;

int32_t Bits(float value) {
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

int32_t Address(const void* data) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(data)); }

bool HasUi(const engine::GameObject& obj) {
    return obj.GetComponent<engine::RectTransform>() || obj.GetComponent<engine::Text>() ||
           obj.GetComponent<engine::Image>() || obj.GetComponent<engine::Button>() ||
           obj.GetComponent<engine::Slider>();
}

// A widget is an object with a UI component or one placed under the interface (a "Canvas"
// root or another widget), so plain panel containers are addressed by name too.
bool IsInterface(const engine::GameObject& obj) {
    for (const engine::GameObject* o = &obj; o; o = o->parent())
        if (o->name == "Canvas" || HasUi(*o)) return true;
    return false;
}

void AppendUnits(std::vector<uint16_t>& out, const std::u16string& units) {
    out.insert(out.end(), units.begin(), units.end());
}

}  // namespace

void ViewWriter::ResendAll() { sent_.clear(); }

int32_t ViewWriter::Intern(const std::string& text) {
    auto it = strings_.find(text);
    if (it != strings_.end()) return it->second;
    auto id = static_cast<int32_t>(strings_.size());
    strings_.emplace(text, id);
    std::u16string units = platform::Utf8ToUtf16(text);
    auto length = static_cast<uint32_t>(units.size());
    newStrings_.push_back(static_cast<uint16_t>(length & 0xFFFF));
    newStrings_.push_back(static_cast<uint16_t>(length >> 16));
    AppendUnits(newStrings_, units);
    newStringCount_++;
    return id;
}

int32_t ViewWriter::AppendText(const std::string& utf8) {
    auto offset = static_cast<int32_t>(text_.size());
    AppendUnits(text_, platform::Utf8ToUtf16(utf8));
    return offset;
}

void ViewWriter::Write(engine::Runtime& runtime, const std::vector<int32_t>& vibrations,
                       const std::vector<engine::LogLine>& logLines) {
    stringsReset_ = strings_.size() > kMaxStrings;
    if (stringsReset_) {
        strings_.clear();
        sent_.clear();  // their string ids belong to the old table
    }
    newStrings_.clear();
    newStringCount_ = 0;
    objects_.clear();
    widgets_.clear();
    text_.clear();
    for (engine::GameObject* obj : runtime.Objects())
        if (obj->activeInHierarchy() && !obj->IsDestroyed() && !IsInterface(*obj)) WriteObject(*obj);
    WriteWidgets(runtime);
    WriteSounds(runtime);
    haptics_ = vibrations;
    WriteLog(logLines);

    header_[kHeaderFrame] = static_cast<int32_t>(runtime.time.frameCount);
    header_[kHeaderStringsReset] = stringsReset_ ? 1 : 0;
    header_[kHeaderStringsPtr] = Address(newStrings_.data());
    header_[kHeaderStringsUnits] = static_cast<int32_t>(newStrings_.size());
    header_[kHeaderStringsCount] = newStringCount_;
    header_[kHeaderObjectsPtr] = Address(objects_.data());
    header_[kHeaderObjectCount] = static_cast<int32_t>(objects_.size() / kObjStride);
    header_[kHeaderObjectStride] = kObjStride;
    header_[kHeaderWidgetsPtr] = Address(widgets_.data());
    header_[kHeaderWidgetCount] = static_cast<int32_t>(widgets_.size() / kWidStride);
    header_[kHeaderWidgetStride] = kWidStride;
    header_[kHeaderTextPtr] = Address(text_.data());
    header_[kHeaderTextUnits] = static_cast<int32_t>(text_.size());
    header_[kHeaderSoundsPtr] = Address(sounds_.data());
    header_[kHeaderSoundCount] = static_cast<int32_t>(sounds_.size() / 2);
    header_[kHeaderHapticsPtr] = Address(haptics_.data());
    header_[kHeaderHapticCount] = static_cast<int32_t>(haptics_.size());
    header_[kHeaderLogPtr] = Address(log_.data());
    header_[kHeaderLogCount] = static_cast<int32_t>(log_.size() / 3);
    header_[kHeaderTime] = Bits(static_cast<float>(runtime.time.time));
    header_[kHeaderTimeScale] = Bits(runtime.time.timeScale);
    header_[kHeaderScene] = runtime.activeSceneBuildIndex();
}

void ViewWriter::WriteObject(engine::GameObject& obj) {
    size_t at = objects_.size();
    objects_.resize(at + kObjStride, -1);
    int32_t* w = objects_.data() + at;
    const engine::Transform& t = obj.transform();
    engine::Vector3 p = t.position();
    engine::Quaternion q = t.rotation();
    engine::Vector3 s = t.lossyScale();
    w[kObjIndex] = static_cast<int32_t>(obj.Id().index);
    w[kObjGeneration] = static_cast<int32_t>(obj.Id().generation);
    w[kObjParent] = obj.parent() ? static_cast<int32_t>(obj.parent()->Id().index) : -1;
    w[kObjName] = Intern(obj.name);
    const float floats[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
    for (int i = 0; i < 10; i++) w[kObjPosition + i] = Bits(floats[i]);
    int32_t flags = 0;
    w[kObjStateTime] = Bits(0);
    w[kObjTriggers] = 0;
    w[kObjEffect] = Bits(0);
    w[kObjShake] = Bits(0);
    w[kObjSpeed] = Bits(1);
    w[kObjPriority] = 0;
    if (auto* r = obj.GetComponent<engine::Renderer>()) {
        flags |= kFlagRenderer;
        if (r->enabled()) w[kObjMaterial] = InternOrNone(r->material);
    }
    if (auto* m = obj.GetComponent<engine::MeshFilter>()) {
        flags |= kFlagMesh;
        w[kObjMesh] = InternOrNone(m->mesh);
    }
    if (auto* fx = obj.GetComponent<engine::ParticleEffect>()) {
        flags |= kFlagParticle | (fx->playing && fx->enabled() ? kFlagParticlePlaying : 0);
        w[kObjEffect] = Bits(fx->startLifetime);
    }
    if (auto* text = obj.GetComponent<engine::TextMesh>(); text && text->enabled()) {
        flags |= kFlagTextMesh;
        w[kObjText] = Intern(text->text);
    }
    if (auto* a = obj.GetComponent<engine::Animator>()) {
        flags |= kFlagAnimator;
        w[kObjState] = InternOrNone(a->currentState());
        w[kObjStateTime] = Bits(a->normalizedTime());
        w[kObjTriggers] = static_cast<int32_t>(a->triggerCount() & 0x7FFFFFFF);
        w[kObjLastTrigger] = InternOrNone(a->lastTrigger());
        w[kObjSpeed] = Bits(a->enabled() ? a->speed * a->GetFloat("speed") : 0.0f);
    }
    if (auto* cam = obj.GetComponent<engine::Camera>(); cam && cam->enabled()) {
        flags |= cam->isMain ? kFlagCamera : 0;
        w[kObjEffect] = Bits(cam->fieldOfView);
    }
    if (auto* v = obj.GetComponent<engine::VirtualCamera>(); v && v->enabled()) {
        flags |= kFlagVirtualCamera;
        w[kObjEffect] = Bits(v->fieldOfView);
        w[kObjShake] = Bits(v->noiseAmplitudeGain);
        w[kObjPriority] = v->priority;
    }
    w[kObjFlags] = flags;
}

ViewWriter::WidgetState ViewWriter::ReadWidget(const engine::GameObject& obj) {
    WidgetState s;
    s.alive = true;
    s.active = obj.activeInHierarchy();
    const engine::Transform& t = obj.transform();
    s.scaleX = t.localScale.x;
    s.scaleY = t.localScale.y;
    s.x = t.localPosition.x;
    s.y = t.localPosition.y;
    if (auto* rect = obj.GetComponent<engine::RectTransform>()) {
        s.x = rect->anchoredPosition.x;
        s.y = rect->anchoredPosition.y;
    }
    if (auto* text = obj.GetComponent<engine::Text>()) {
        s.hasText = true;
        s.text = text->text;
        s.color = text->color;
    }
    if (auto* image = obj.GetComponent<engine::Image>()) {
        s.hasImage = true;
        s.sprite = image->sprite;
        s.color = image->color;
        s.fill = image->fillAmount;
    }
    if (auto* button = obj.GetComponent<engine::Button>()) {
        s.hasButton = true;
        s.interactable = button->interactable && button->enabled();
    }
    if (auto* slider = obj.GetComponent<engine::Slider>()) {
        s.hasSlider = true;
        float range = slider->maxValue - slider->minValue;
        s.sliderValue = range != 0 ? (slider->value - slider->minValue) / range : 0;
    }
    if (obj.parent()) s.parent = obj.parent()->name;
    return s;
}

void ViewWriter::WriteWidgets(engine::Runtime& runtime) {
    // By name, as Runtime::Find resolves a click: the first active one, else the first one.
    std::unordered_map<std::string, const engine::GameObject*> byName;
    std::vector<const std::string*> order;
    for (const engine::GameObject* obj : runtime.Objects()) {
        if (obj->IsDestroyed() || !IsInterface(*obj)) continue;
        auto [it, added] = byName.emplace(obj->name, obj);
        if (added) order.push_back(&it->first);
        else if (!it->second->activeInHierarchy() && obj->activeInHierarchy()) it->second = obj;
    }
    for (const std::string* name : order) {
        WidgetState state = ReadWidget(*byName[*name]);
        auto sent = sent_.find(*name);
        if (sent != sent_.end() && sent->second == state) continue;
        WriteWidget(*name, state);
        sent_[*name] = std::move(state);
    }
    for (auto it = sent_.begin(); it != sent_.end();) {
        if (byName.count(it->first)) {
            ++it;
            continue;
        }
        WriteWidget(it->first, WidgetState{});
        it = sent_.erase(it);
    }
}

void ViewWriter::WriteWidget(const std::string& name, const WidgetState& s) {
    size_t at = widgets_.size();
    widgets_.resize(at + kWidStride, 0);
    int32_t* w = widgets_.data() + at;
    w[kWidName] = Intern(name);
    w[kWidFlags] = (s.alive ? kWidgetAlive : 0) | (s.active ? kWidgetActive : 0) | (s.hasText ? kWidgetHasText : 0) |
                   (s.hasImage ? kWidgetHasImage : 0) | (s.hasButton ? kWidgetHasButton : 0) |
                   (s.interactable ? kWidgetInteractable : 0) | (s.hasSlider ? kWidgetHasSlider : 0);
    w[kWidTextOffset] = AppendText(s.text);
    w[kWidTextLength] = static_cast<int32_t>(text_.size()) - w[kWidTextOffset];
    w[kWidScale] = Bits(s.scaleX);
    w[kWidScale + 1] = Bits(s.scaleY);
    w[kWidFill] = Bits(s.fill);
    const float color[] = {s.color.r, s.color.g, s.color.b, s.color.a};
    for (int i = 0; i < 4; i++) w[kWidColor + i] = Bits(color[i]);
    w[kWidSprite] = InternOrNone(s.sprite);
    w[kWidSliderValue] = Bits(s.sliderValue);
    w[kWidAnchored] = Bits(s.x);
    w[kWidAnchored + 1] = Bits(s.y);
    w[kWidParent] = InternOrNone(s.parent);
}

void ViewWriter::WriteSounds(engine::Runtime& runtime) {
    sounds_.clear();
    for (const engine::SoundPlay& play : runtime.FrameSounds()) {
        sounds_.push_back(Intern(play.clip));
        sounds_.push_back(Bits(play.volume));
    }
}

void ViewWriter::WriteLog(const std::vector<engine::LogLine>& lines) {
    log_.clear();
    for (const engine::LogLine& line : lines) {
        int32_t offset = AppendText(line.text);
        log_.push_back(static_cast<int32_t>(line.severity));
        log_.push_back(offset);
        log_.push_back(static_cast<int32_t>(text_.size()) - offset);
    }
}

}  // namespace app
