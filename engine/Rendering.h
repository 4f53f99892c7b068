#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace engine {

/// Draws the object's mesh with a material; the host reads these facts each frame.
class Renderer : public Component {
public:
    std::string material;  ///< material id, such as "Ball_Tiger"
    ENGINE_SCENE_FIELDS(Renderer, material)
};

/// The mesh an object shows.
class MeshFilter : public Component {
public:
    std::string mesh;  ///< mesh id, such as "Ball", "Man"
    ENGINE_SCENE_FIELDS(MeshFilter, mesh)
};

/// A particle effect; its child objects may carry further effects.
class ParticleEffect : public Component {
public:
    float startLifetime = 1;  ///< seconds each particle lives; 0 emits nothing visible
    bool playing = true;
    ENGINE_SCENE_FIELDS(ParticleEffect, startLifetime, playing)
};

/// Text drawn in the 3D scene.
class TextMesh : public Component {
public:
    std::string text;
    ENGINE_SCENE_FIELDS(TextMesh, text)
};

/// A camera of the rig; the active one with the highest priority drives the view.
class VirtualCamera : public Component {
public:
    int priority = 10;
    float noiseAmplitudeGain = 0;  ///< camera shake strength
    float fieldOfView = 60;
    ENGINE_SCENE_FIELDS(VirtualCamera, priority, noiseAmplitudeGain, fieldOfView)
};

/// The view camera. The one marked main is what `Runtime::MainCamera` returns.
class Camera : public Component {
public:
    bool isMain = true;
    float fieldOfView = 60;
    ENGINE_SCENE_FIELDS(Camera, isMain, fieldOfView)
};

}  // namespace engine
