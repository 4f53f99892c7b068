#pragma once

#include <cstdint>
#include <vector>

namespace engine {

/// What may look different since a view last looked, kept by the runtime for a host that draws
/// its objects: the slots of objects whose own drawn state was given a new value (transform,
/// material, mesh, a component enabled or disabled), each listed once, and a count that moves on
/// whenever the tree changes shape (an object made or destroyed, re-parented, activated or
/// deactivated, a component added). Objects are marked only once a view watches, so a game that
/// nobody draws pays a test per changed value and keeps no list.
class ViewChanges {
public:
    /// From now on, changed objects are listed until the view takes them (Clear).
    void Watch() { watching_ = true; }
    /// Lists the object in slot `index` as changed, once until Clear.
    void Mark(uint32_t index) {
        if (!watching_) return;
        if (index >= marked_.size()) marked_.resize(index + 1, 0);
        if (marked_[index]) return;
        marked_[index] = 1;
        list_.push_back(index);
    }
    /// The tree changed shape: which objects are drawn, and what they are, may differ.
    void Reshape() { shape_++; }
    uint64_t shape() const { return shape_; }
    /// Slot indices marked since the last Clear, in the order of their first change. A slot may
    /// since have been emptied or taken by another object; the shape has moved on then.
    const std::vector<uint32_t>& marked() const { return list_; }
    void Clear() {
        for (uint32_t index : list_) marked_[index] = 0;
        list_.clear();
        clears_++;
    }
    /// How many times the list was taken: a view that did not take it last has missed marks.
    uint64_t clears() const { return clears_; }

private:
    bool watching_ = false;
    uint64_t shape_ = 0;
    uint64_t clears_ = 0;
    std::vector<uint8_t> marked_;  ///< by slot index: listed in list_
    std::vector<uint32_t> list_;
};

}  // namespace engine
