#pragma once

#include <cstdint>

namespace engine {

/// Identity of an object: slot index plus the generation of that slot, so a stale id is
/// detected and never dereferenced.
struct ObjectId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
};

}  // namespace engine
