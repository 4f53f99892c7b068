#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/Assets.h"
#include "app/ComponentRegistry.h"
#include "engine/Json.h"
#include "engine/RuntimeApi.h"

namespace app {

// An object entry of a template or scene file:
//   {"name": "Man1", "active": true, "position": [x, y, z], "rotation": [ex, ey, ez] (degrees),
//    "scale": [x, y, z], "components": [{"type": "Renderer", "material": "..."}, ...],
//    "children": [...object entries]}
// Every key is optional except a child's "name"; an unknown key is an error.

/// Builds `description` as a new object under `parent` (a root when null), inside a build: the
/// components wake only after every reference in the tree is set. Usable for scenes. Throws
/// std::runtime_error naming `assetName`, the object path and the field of the first fault
/// (the tree's shape is checked whole before any field is read); the half-built tree is then
/// destroyed without waking.
engine::GameObject& BuildObjectTree(engine::Runtime& runtime, const engine::json::Value& description,
                                    const ComponentRegistry& registry, engine::GameObject* parent = nullptr,
                                    std::string_view assetName = "scene");

/// Fills an existing object (the root that Instantiate made) from `description` and sets the
/// references; the caller holds the build open. The root keeps its own name.
void FillObjectTree(engine::GameObject& root, const engine::json::Value& description,
                    const ComponentRegistry& registry, std::string_view assetName);

/// Checks the shape of `description` and that its component types are registered, without
/// building anything (component fields are checked when the tree is built).
void ValidateObjectTree(const engine::json::Value& description, const ComponentRegistry& registry,
                        std::string_view assetName);

/// Registers the template in `text` (an object entry whose "name" is the template name) with the
/// runtime; a copy of `registry` builds it. The entry is checked and read once, here; each copy
/// is built from that reading, its component fields read and checked as it is built. Returns
/// the template name.
std::string RegisterTemplate(engine::Runtime& runtime, const ComponentRegistry& registry,
                             std::string_view text, std::string_view fileName);

/// Registers every template listed in templates/index.json (a list of file names inside
/// templates/). Returns their names; throws std::runtime_error on a missing or faulty file.
std::vector<std::string> RegisterTemplates(engine::Runtime& runtime, const ComponentRegistry& registry,
                                           const AssetSource& assets);

/// Parses asset text; throws std::runtime_error naming `fileName` when it is not JSON.
engine::json::Value ParseAsset(std::string_view text, std::string_view fileName);
/// Reads a list of file names (an index.json); throws std::runtime_error when it is missing or bad.
std::vector<std::string> ReadIndex(const AssetSource& assets, const std::string& indexPath);

}  // namespace app
