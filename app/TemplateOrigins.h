#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace app {

/// Which resource template each object built from one came from, kept per runtime (as its
/// Global) by the template builders, so the view can tell the page what an object is.
class TemplateOrigins {
public:
    /// The number of a template name, given on its first use.
    int32_t Number(const std::string& templateName);
    /// Notes that the object `id` was built from template `number`.
    void Record(engine::ObjectId id, int32_t number);
    /// The template the object `id` was built from, or nullptr for one built otherwise.
    const std::string* Of(engine::ObjectId id) const;

private:
    struct Entry {
        uint32_t generation = 0;  ///< of the object recorded in this slot
        int32_t number = -1;
    };
    std::vector<std::string> names_;
    std::vector<Entry> bySlot_;  ///< by object slot index
};

}  // namespace app
