/*
 * Links object slots to template names: Number turns a name into its index in names_, Record
 * stores that index with the object's generation, and Of follows both back to the name.
 */
#include "app/TemplateOrigins.h"

namespace app {

int32_t TemplateOrigins::Number(const std::string& templateName) {
    for (size_t i = 0; i < names_.size(); i++)
        if (names_[i] == templateName) return static_cast<int32_t>(i);
    names_.push_back(templateName);
    return static_cast<int32_t>(names_.size() - 1);
}

void TemplateOrigins::Record(engine::ObjectId id, int32_t number) {
    // Slots skipped by the growth keep number -1, so Of answers nullptr for them.
    if (id.index >= bySlot_.size()) bySlot_.resize(id.index + 1);
    bySlot_[id.index] = Entry{id.generation, number};
}

const std::string* TemplateOrigins::Of(engine::ObjectId id) const {
    if (id.index >= bySlot_.size()) return nullptr;
    const Entry& e = bySlot_[id.index];
    // A reused slot holds another object (with another generation) than the one recorded.
    if (e.generation != id.generation || e.number < 0) return nullptr;
    // The pointer leads into names_, so a later Number call that adds a name can invalidate it.
    return &names_[static_cast<size_t>(e.number)];
}

}  // namespace app
