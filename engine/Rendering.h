#pragma once

#include <string>
#include <tuple>

#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace engine {

// What these components show is read as fields and set through their setters, which tell the
// runtime's ViewChanges when a value differs (Component::SetViewed). A scene or template file sets
// the stored values under the same names.

/// Draws the object's mesh with a material; the host reads these facts each frame.
class Renderer : public Component {
public:
    const std::string& material = material_;  ///< material id, such as "Ball_Tiger"
    void SetMaterial(const std::string& value) { SetViewed(material_, value); }
    static constexpr auto SceneFields() {
        return std::make_tuple(json::Field("material", &Renderer::material_));
    }

private:
    std::string material_;
};

/// The mesh an object shows.
class MeshFilter : public Component {
public:
    const std::string& mesh = mesh_;  ///< mesh id, such as "Ball", "Man"
    void SetMesh(const std::string& value) { SetViewed(mesh_, value); }
    static constexpr auto SceneFields() { return std::make_tuple(json::Field("mesh", &MeshFilter::mesh_)); }

private:
    std::string mesh_;
};

/// A particle effect; its child objects may carry further effects.
class ParticleEffect : public Component {
public:
    const float& startLifetime = startLifetime_;  ///< seconds each particle lives; 0 emits nothing visible
    const bool& playing = playing_;
    void SetStartLifetime(float value) { SetViewed(startLifetime_, value); }
    void SetPlaying(bool value) { SetViewed(playing_, value); }
    static constexpr auto SceneFields() {
        return std::make_tuple(json::Field("startLifetime", &ParticleEffect::startLifetime_),
                               json::Field("playing", &ParticleEffect::playing_));
    }

private:
    float startLifetime_ = 1;
    bool playing_ = true;
};

/// Text drawn in the 3D scene.
class TextMesh : public Component {
public:
    const std::string& text = text_;
    void SetText(const std::string& value) { SetViewed(text_, value); }
    static constexpr auto SceneFields() { return std::make_tuple(json::Field("text", &TextMesh::text_)); }

private:
    std::string text_;
};

/// A camera of the rig; the active one with the highest priority drives the view.
class VirtualCamera : public Component {
public:
    const int& priority = priority_;
    const float& noiseAmplitudeGain = noiseAmplitudeGain_;  ///< camera shake strength
    const float& fieldOfView = fieldOfView_;
    void SetPriority(int value) { SetViewed(priority_, value); }
    void SetNoiseAmplitudeGain(float value) { SetViewed(noiseAmplitudeGain_, value); }
    void SetFieldOfView(float value) { SetViewed(fieldOfView_, value); }
    static constexpr auto SceneFields() {
        return std::make_tuple(json::Field("priority", &VirtualCamera::priority_),
                               json::Field("noiseAmplitudeGain", &VirtualCamera::noiseAmplitudeGain_),
                               json::Field("fieldOfView", &VirtualCamera::fieldOfView_));
    }

private:
    int priority_ = 10;
    float noiseAmplitudeGain_ = 0;
    float fieldOfView_ = 60;
};

/// The view camera. The one marked main is what `Runtime::MainCamera` returns.
class Camera : public Component {
public:
    const bool& isMain = isMain_;
    const float& fieldOfView = fieldOfView_;
    void SetMain(bool value) { SetViewed(isMain_, value); }
    void SetFieldOfView(float value) { SetViewed(fieldOfView_, value); }
    static constexpr auto SceneFields() {
        return std::make_tuple(json::Field("isMain", &Camera::isMain_),
                               json::Field("fieldOfView", &Camera::fieldOfView_));
    }

private:
    bool isMain_ = true;
    float fieldOfView_ = 60;
};

}  // namespace engine
