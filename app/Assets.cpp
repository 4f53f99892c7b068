/*
 * Serves asset texts from a map that the returned function owns, so the caller keeps nothing
 * alive.
 */
#include "app/Assets.h"

#include <utility>

namespace app {

AssetSource MemoryAssets(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::string& relativePath) -> std::optional<std::string> {
        auto it = files.find(relativePath);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace app
