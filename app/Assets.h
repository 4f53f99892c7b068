#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace app {

/// Reads a shipped asset by its path relative to the assets folder ("GameData.json"): its
/// text, or nothing when it is absent or unreadable. Each host supplies its own (a folder
/// natively, files preloaded by the front end in the browser).
using AssetSource = std::function<std::optional<std::string>(const std::string& relativePath)>;

/// An asset source over texts held in memory, keyed by relative path.
AssetSource MemoryAssets(std::map<std::string, std::string> files);

}  // namespace app
