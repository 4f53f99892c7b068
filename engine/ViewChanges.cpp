/*
 * Lists each changed slot once, growing the flags to cover its index.
 */
#include "engine/ViewChanges.h"

namespace engine {

void ViewChanges::List(uint32_t index) {
    if (index >= marked_.size()) marked_.resize(index + 1, 0);
    if (marked_[index]) return;
    marked_[index] = 1;
    list_.push_back(index);
}

}  // namespace engine
